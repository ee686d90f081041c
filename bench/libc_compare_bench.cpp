// The program's field editors side by side with the C and C++ libraries' conversions, on the values
// of output_bench.cpp and input_bench.cpp (the same generators, the same seeds):
//
//   writing  F8.2      edit_f           snprintf "%8.2f"    std::to_chars fixed, 2
//            1P,E11.4  edit_e           snprintf "%11.4E"   std::to_chars scientific, 4
//   reading  E10.3     read_real, d=3   strtof              std::from_chars (after the leading blank)
//
// Each benchmark takes the values in turn (4096 floats, 1024 fields). The counter `same` is the share
// of them on which the library's result equals the editor's (text for writing, value for reading),
// so that the table says how far the two sides do the same work. Under F8.2 they often do not: the
// negative values of -10000 and beyond need 9 characters, so the editor writes asterisks where
// snprintf writes a ninth character (6 % of the values), and the editor writes no minus sign where
// every digit shown is 0, `-0.00` (4 %). The `_same` benchmarks therefore repeat F8.2 on only those
// values that both sides write alike (89 %).
//
//   cmake -S . -B build -DSTACKGEN_BENCH=ON && cmake --build build --target libc_compare_bench
//   build/bench/libc_compare_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench/values.h"

// The only places that name the program's editors.
#include "recio/input_edit.h"
#include "recio/output_edit.h"

namespace {

void editor_f8_2(char* out, float x) { recio::edit_f(out, 8, 2, 0, x); }
void editor_1pe11_4(char* out, float x) { recio::edit_e(out, 11, 4, 1, x); }
bool editor_read_e10_3(std::string_view field, float& v) { return recio::read_real(field, 3, v).code == 0; }

// ---- The values -------------------------------------------------------------------------------------

using bench_values::fields;
using bench_values::kFields;
using bench_values::kValues;
using bench_values::values;

// ---- The library sides ------------------------------------------------------------------------------

// Each writes exactly `w` characters at out (right-justified), as the editors do.
void snprintf_f8_2(char* out, float x) {
  char b[64];
  std::snprintf(b, sizeof b, "%8.2f", static_cast<double>(x));
  std::memcpy(out, b, 8);
}
void snprintf_e11_4(char* out, float x) {
  char b[64];
  std::snprintf(b, sizeof b, "%11.4E", static_cast<double>(x));
  std::memcpy(out, b, 11);
}
void to_chars_right(char* out, int w, float x, std::chars_format f, int precision) {
  char b[64];
  char* end = std::to_chars(b, b + sizeof b, x, f, precision).ptr;
  const int n = static_cast<int>(end - b);
  if (n > w) {
    std::memset(out, '*', static_cast<std::size_t>(w));
    return;
  }
  std::memset(out, ' ', static_cast<std::size_t>(w - n));
  std::memcpy(out + (w - n), b, static_cast<std::size_t>(n));
}
void to_chars_f8_2(char* out, float x) { to_chars_right(out, 8, x, std::chars_format::fixed, 2); }
void to_chars_e11_4(char* out, float x) {
  // to_chars writes 2.5000e+02: the letter in upper case, as %E and the editor.
  to_chars_right(out, 11, x, std::chars_format::scientific, 4);
  for (int i = 0; i < 11; ++i)
    if (out[i] == 'e') out[i] = 'E';
}

bool strtof_read(const std::string& field, float& v) {
  char* end;
  v = std::strtof(field.c_str(), &end);  // skips the leading blank of a positive value
  return end == field.c_str() + field.size();
}
bool from_chars_read(const std::string& field, float& v) {
  const char* p = field.data();
  const char* end = p + field.size();
  if (*p == ' ') ++p;  // from_chars takes no blank
  return std::from_chars(p, end, v).ptr == end;
}

// ---- The share of values on which both sides agree ---------------------------------------------------

template <class Lib, class Edit>
double same_text(int w, Lib lib, Edit edit, const std::vector<float>& v = values()) {
  std::size_t same = 0;
  for (float x : v) {
    char a[64], b[64];
    edit(a, x);
    lib(b, x);
    same += std::memcmp(a, b, static_cast<std::size_t>(w)) == 0;
  }
  return static_cast<double>(same) / static_cast<double>(v.size());
}

template <class Lib>
double same_value(Lib lib) {
  std::size_t same = 0;
  for (const std::string& f : fields()) {
    float a = 0, b = 0;
    bool ok_a = editor_read_e10_3(f, a);
    bool ok_b = lib(f, b);
    same += ok_a && ok_b && std::memcmp(&a, &b, sizeof a) == 0;
  }
  return static_cast<double>(same) / static_cast<double>(kFields);
}

// ---- Benchmarks ---------------------------------------------------------------------------------------

// The values that the F8.2 editor and snprintf write to the same 8 characters.
const std::vector<float>& f8_2_same_values() {
  static const std::vector<float> out = [] {
    std::vector<float> v;
    for (float x : values()) {
      char a[64], b[64];
      editor_f8_2(a, x);
      std::snprintf(b, sizeof b, "%8.2f", static_cast<double>(x));
      if (std::strlen(b) == 8 && std::memcmp(a, b, 8) == 0) v.push_back(x);
    }
    return v;
  }();
  return out;
}

template <class Edit>
void write_loop(benchmark::State& state, Edit edit, double same, const std::vector<float>& v = values()) {
  const std::size_t n = v.size();
  char buf[64];
  std::size_t i = 0;
  for (auto _ : state) {
    edit(buf, v[i]);
    if (++i == n) i = 0;
    benchmark::DoNotOptimize(buf);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["same"] = same;
}

template <class Read>
void read_loop(benchmark::State& state, Read read, double same) {
  const std::vector<std::string>& f = fields();
  std::size_t i = 0;
  for (auto _ : state) {
    float v;
    bool ok = read(f[i], v);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(v);
    i = (i + 1) & (kFields - 1);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["same"] = same;
}

void BM_F8_2_editor(benchmark::State& s) { write_loop(s, editor_f8_2, 1.0); }
void BM_F8_2_snprintf(benchmark::State& s) {
  write_loop(s, snprintf_f8_2, same_text(8, snprintf_f8_2, editor_f8_2));
}
void BM_F8_2_to_chars(benchmark::State& s) {
  write_loop(s, to_chars_f8_2, same_text(8, to_chars_f8_2, editor_f8_2));
}
void BM_F8_2_editor_same(benchmark::State& s) {
  write_loop(s, editor_f8_2, 1.0, f8_2_same_values());
  s.counters["values"] = static_cast<double>(f8_2_same_values().size());
}
void BM_F8_2_snprintf_same(benchmark::State& s) {
  write_loop(s, snprintf_f8_2, 1.0, f8_2_same_values());
  s.counters["values"] = static_cast<double>(f8_2_same_values().size());
}
void BM_F8_2_to_chars_same(benchmark::State& s) {
  write_loop(s, to_chars_f8_2, same_text(8, to_chars_f8_2, editor_f8_2, f8_2_same_values()),
             f8_2_same_values());
  s.counters["values"] = static_cast<double>(f8_2_same_values().size());
}
void BM_1PE11_4_editor(benchmark::State& s) { write_loop(s, editor_1pe11_4, 1.0); }
void BM_E11_4_snprintf(benchmark::State& s) {
  write_loop(s, snprintf_e11_4, same_text(11, snprintf_e11_4, editor_1pe11_4));
}
void BM_E11_4_to_chars(benchmark::State& s) {
  write_loop(s, to_chars_e11_4, same_text(11, to_chars_e11_4, editor_1pe11_4));
}
void BM_E10_3_read_real(benchmark::State& s) {
  read_loop(
      s, [](const std::string& f, float& v) { return editor_read_e10_3(f, v); }, 1.0);
}
void BM_E10_3_strtof(benchmark::State& s) { read_loop(s, strtof_read, same_value(strtof_read)); }
void BM_E10_3_from_chars(benchmark::State& s) { read_loop(s, from_chars_read, same_value(from_chars_read)); }

BENCHMARK(BM_F8_2_editor);
BENCHMARK(BM_F8_2_snprintf);
BENCHMARK(BM_F8_2_to_chars);
BENCHMARK(BM_F8_2_editor_same);
BENCHMARK(BM_F8_2_snprintf_same);
BENCHMARK(BM_F8_2_to_chars_same);
BENCHMARK(BM_1PE11_4_editor);
BENCHMARK(BM_E11_4_snprintf);
BENCHMARK(BM_E11_4_to_chars);
BENCHMARK(BM_E10_3_read_real);
BENCHMARK(BM_E10_3_strtof);
BENCHMARK(BM_E10_3_from_chars);

}  // namespace

BENCHMARK_MAIN();
