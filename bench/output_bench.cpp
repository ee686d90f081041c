// Nanoseconds per field: the F8.2 and 1P,E11.4 editors against the C library's snprintf with
// "%8.2f" and "%11.4E" on the same values.
//
//   cmake -S . -B build -DSTACKGEN_BENCH=ON && cmake --build build --target output_bench
//   build/bench/output_bench
//
// The values are 4096 floats spread evenly in logarithm over 0.001 to 99999 with both signs (the
// span of layer thicknesses, velocities, densities and damping), the same for every benchmark
// (bench/values.h). Under F8.2 the negatives of -10000 and beyond turn to asterisks (6 % of them);
// libc_compare_bench.cpp times the values both sides write alike apart.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/values.h"
#include "recio/output_edit.h"

namespace {

using bench_values::kValues;
using bench_values::values;

template <class Edit>
void run(benchmark::State& state, Edit edit) {
  const std::vector<float>& v = values();
  char buf[64];
  std::size_t i = 0;
  for (auto _ : state) {
    edit(buf, v[i++ & (kValues - 1)]);
    benchmark::DoNotOptimize(buf);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_F8_2_editor(benchmark::State& state) {
  run(state, [](char* out, float x) { recio::edit_f(out, 8, 2, 0, x); });
}
void BM_F8_2_snprintf(benchmark::State& state) {
  run(state, [](char* out, float x) { std::snprintf(out, 64, "%8.2f", static_cast<double>(x)); });
}
void BM_1PE11_4_editor(benchmark::State& state) {
  run(state, [](char* out, float x) { recio::edit_e(out, 11, 4, 1, x); });
}
void BM_E11_4_snprintf(benchmark::State& state) {
  run(state, [](char* out, float x) { std::snprintf(out, 64, "%11.4E", static_cast<double>(x)); });
}

BENCHMARK(BM_F8_2_editor);
BENCHMARK(BM_F8_2_snprintf);
BENCHMARK(BM_1PE11_4_editor);
BENCHMARK(BM_E11_4_snprintf);

}  // namespace

BENCHMARK_MAIN();
