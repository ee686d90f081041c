// Nanoseconds per field: the F8.2 and 1P,E11.4 editors against the C library's snprintf with
// "%8.2f" and "%11.4E" on the same values.
//
//   cmake -S . -B build -DSTACKGEN_BENCH=ON && cmake --build build --target output_bench
//   build/bench/output_bench
//
// The values are 4096 floats spread evenly in logarithm over 0.001 to 99999 with both signs (the
// span of layer thicknesses, velocities, densities and damping), the same for every benchmark, so
// that F8.2 never turns to asterisks and both sides write fields of the same width.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "recio/output_edit.h"

namespace {

constexpr std::size_t kValues = 4096;  // a power of two: the index wraps with a mask

const std::vector<float>& values() {
  static const std::vector<float> v = [] {
    std::vector<float> out(kValues);
    std::uint64_t s = 0x9E3779B97F4A7C15ull;  // xorshift64 state, any nonzero seed
    for (float& x : out) {
      s ^= s << 13;
      s ^= s >> 7;
      s ^= s << 17;
      double u = static_cast<double>(s >> 11) / 9007199254740992.0;  // 2^53: uniform in [0, 1)
      x = static_cast<float>(std::pow(10.0, -3.0 + 8.0 * u));        // 10^-3 .. 10^5
      if (x >= 99999.0f) x = 99999.0f;
      if (s & 1) x = -x;
    }
    return out;
  }();
  return v;
}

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
