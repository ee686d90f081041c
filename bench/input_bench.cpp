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

#include "driver/formats.h"
#include "recio/input_edit.h"
#include "recio/statements.h"
#include "recio/units.h"

namespace {

// E10.3 fields |-d.dddE+dd| with random digits, signs and exponents from -37 to 37: text that the
// editor and strtof read alike (strtof skips the leading blank of a positive value).
std::vector<std::string> e10_3_fields(std::size_t n) {
  std::vector<std::string> out;
  std::uint64_t s = 12345;
  auto next = [&](int m) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((s >> 33) % static_cast<std::uint64_t>(m));
  };
  for (std::size_t i = 0; i < n; ++i) {
    std::string f;
    f += next(2) ? '-' : ' ';
    f += static_cast<char>('1' + next(9));
    f += '.';
    for (int k = 0; k < 3; ++k) f += static_cast<char>('0' + next(10));
    const int e = next(75) - 37;
    f += 'E';
    f += e < 0 ? '-' : '+';
    f += static_cast<char>('0' + (e < 0 ? -e : e) / 10);
    f += static_cast<char>('0' + (e < 0 ? -e : e) % 10);
    out.push_back(f);
  }
  return out;
}

const std::vector<std::string>& fields() {
  static const std::vector<std::string> f = e10_3_fields(1024);
  return f;
}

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
