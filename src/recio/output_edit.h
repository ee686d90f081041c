// Output editing: the field editors Iw, Fw.d and Ew.d (scale factor 0 and 1). The WRITE statement
// that places their fields in a record is in recio/statements.h.
//
// Each numeric editor writes exactly w characters: right-justified, blank-filled on the left, and w
// asterisks when the value does not fit.
//
//   F8.2   3.5        -> |    3.50|      F5.2  2.675 -> | 2.67|     F5.2  100.0 -> |*****|
//   1P E11.4  250.0   -> | 2.5000E+02|   E11.4 12.34 -> | 0.1234E+02|
//   I5     123456     -> |*****|    F8.2  -Inf -> |-Inf    |     F5.2  0.015 -> | 0.02|
//
// A field is never longer than its w (at most 9999, the largest width a format takes); among the
// program's formats the longest is E11.4. An A field is as long as its text item.
#pragma once

#include <cstdint>
#include <cstring>

namespace recio {

// n blanks (n >= 0) at p: the few before or between fields in at most three stores, more by memset.
inline void put_blanks(char* p, int n) {
  if (n >= 8) {
    std::memset(p, ' ', static_cast<std::size_t>(n));
    return;
  }
  if (n & 4) {
    std::memcpy(p, "    ", 4);
    p += 4;
  }
  if (n & 2) {
    std::memcpy(p, "  ", 2);
    p += 2;
  }
  if (n & 1) *p = ' ';
}

// Field editors: each writes exactly w characters at out.
void edit_i(char* out, int w, std::int32_t v);
void edit_f(char* out, int w, int d, int k, float x);
void edit_e(char* out, int w, int d, int k, float x);

// Ew.d for several values of one record at once: field i at out[i] is exactly what
// edit_e(out[i], w, d, k, x[i]) writes; their digits are produced together (recio/digits.h).
void edit_e_many(char* const* out, int count, int w, int d, int k, const float* x);

}  // namespace recio
