// Reading real fields: the real field editor on E10.3 fields as the model file holds them, against
// strtof on the same text, and the formatted READ of whole layer records from a file.
//
//   cmake -S . -B build-b -DSTACKGEN_BENCH=ON && cmake --build build-b --target input_bench
//   build-b/bench/input_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/values.h"
#include "program/formats.h"
#include "recio/input_edit.h"
#include "recio/statements.h"
#include "recio/units.h"

namespace {

using bench_values::fields;

void BM_ReadRealE10_3(benchmark::State& state) {
  const auto& f = fields();
  std::size_t i = 0;
  for (auto _ : state) {
    float v;
    recio::FieldResult r = recio::read_real(f[i], 3, v);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(v);
    i = (i + 1) & 1023;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ReadRealE10_3);

void BM_StrtofSameText(benchmark::State& state) {
  const auto& f = fields();  // std::string keeps a terminating zero for strtof
  std::size_t i = 0;
  for (auto _ : state) {
    char* end;
    float v = std::strtof(f[i].c_str(), &end);
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(end);
    i = (i + 1) & 1023;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_StrtofSameText);

// The formatted READ of one layer record, (66X,4(1X,E10.3)), from a file of 100000 such records:
// the record from the unit layer, the walk of the format and four real fields.
void BM_ReadLayerRecord(benchmark::State& state) {
  const recio::Site site{&stackgen::kMain, 185};
  const std::string path = "/tmp/stackgen-input-bench-" + std::to_string(::getpid());
  constexpr int kRecords = 100000;
  {
    const auto& f = fields();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int r = 0; r < kRecords; ++r) {
      out << std::string(66, 'x');
      for (int k = 0; k < 4; ++k) out << ' ' << f[static_cast<std::size_t>(r * 4 + k) & 1023];
      out << "\r\n";
    }
  }
  recio::Io io(recio::Console{-1, -1, -1});
  io.open(99, path, "unknown", site);
  int left = kRecords;
  float v[4];
  for (auto _ : state) {
    if (left-- == 0) {  // start the file again
      state.PauseTiming();
      io.close(99, site);
      io.open(99, path, "unknown", site);
      left = kRecords - 1;
      state.ResumeTiming();
    }
    recio::read(io, 99, stackgen::kLayerIn, site, v[0], v[1], v[2], v[3]);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  io.end_run();
  ::unlink(path.c_str());
}
BENCHMARK(BM_ReadLayerRecord);

}  // namespace

BENCHMARK_MAIN();
