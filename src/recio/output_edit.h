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

#include <bit>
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
void edit_i_any(char* out, int w, std::int32_t v);  // any value in any width

namespace edit_detail {
// "00", "01", ... "99": two digits of an integer at a time.
struct TwoDigits {
  char c[200];
};
constexpr TwoDigits make_two_digits() {
  TwoDigits t{};
  for (int i = 0; i < 100; ++i) {
    t.c[2 * i] = static_cast<char>('0' + i / 10);
    t.c[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return t;
}
inline constexpr TwoDigits kTwoDigits = make_two_digits();
}  // namespace edit_detail

// Iw. 0 to 9999 in 4 to 8 positions (a count or a number of the layer, I4 or I5), inline: the four
// characters "0000" to "9999" from two 2-digit texts, the leading zeros but the last turned to
// blanks, as one 4-byte word at the end of the field, after one 4-byte store of blanks at its start:
//
//   I5  25 -> "0025" -> "  25", blanks at 0 to 3, then the word at 1 to 4: |   25|
//
// Every other value and width, edit_i_any.
inline void edit_i(char* out, int w, std::int32_t v) {
  if (static_cast<std::uint32_t>(v) < 10000 && w >= 4 && w <= 8 &&
      std::endian::native == std::endian::little) {
    const std::uint32_t mag = static_cast<std::uint32_t>(v);
    std::uint16_t high;
    std::uint16_t low;
    std::memcpy(&high, edit_detail::kTwoDigits.c + 2 * (mag / 100), 2);
    std::memcpy(&low, edit_detail::kTwoDigits.c + 2 * (mag % 100), 2);
    // The first character at the lowest address; the leading zeros but the last (0 to 3) become blanks:
    // the bytes below the lowest that is not '0', with byte 3 counted as not '0' (its bit 24 set).
    const std::uint32_t digits = high | std::uint32_t{low} << 16;
    const int zeros = std::countr_zero((digits ^ 0x30303030u) | 0x01000000u) >> 3;
    const std::uint32_t blanked = (std::uint32_t{1} << (8 * zeros)) - 1;
    const std::uint32_t word = (digits & ~blanked) | (0x20202020u & blanked);
    std::memcpy(out, "    ", 4);
    std::memcpy(out + w - 4, &word, 4);
    return;
  }
  edit_i_any(out, w, v);
}
void edit_f(char* out, int w, int d, int k, float x);
void edit_e(char* out, int w, int d, int k, float x);

// Ew.d for several values of one record at once: field i at out[i] is exactly what
// edit_e(out[i], w, d, k, x[i]) writes; their digits are produced together (recio/digits.h).
void edit_e_many(char* const* out, int count, int w, int d, int k, const float* x);

}  // namespace recio
