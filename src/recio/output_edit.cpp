// The numeric field editors Iw, Fw.d and Ew.d. Each first decides how many positions its characters
// need; a field that cannot hold them is w asterisks, otherwise the characters are placed
// right-justified after blanks (Inf and NaN alone start at the first position).
#include "recio/output_edit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "recio/digit_lanes.h"
#include "recio/digits.h"
#include "recio/edit_e_lanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace recio {
namespace {

using edit_e_detail::edit_e1_words;
using edit_e_detail::edit_e_gathered;
using edit_e_detail::kExponentTexts;
using edit_e_detail::lead_blanks;
using edit_e_detail::ordinary_four;

void fill(char* out, int count, char c) {
  if (count > 0) std::memset(out, c, static_cast<std::size_t>(count));
}

// "Inf" or "NaN", after a minus sign when the sign bit is set, from the first position on.
void edit_special(char* out, int w, float x) {
  bool minus = std::signbit(x);
  if (3 + minus > w) return fill(out, w, '*');
  fill(out, w, ' ');
  if (minus) *out++ = '-';
  std::memcpy(out, std::isinf(x) ? "Inf" : "NaN", 3);
}

// Digit i of the value, the digits beyond those produced being zeros.
char digit_at(const DigitString& ds, int i) { return i < ds.n ? ds.digit[i] : '0'; }

// A zero: "0." (or "." alone when only d + 1 positions are there) and d zeros, in `room` positions.
// Returns the characters written, or -1 when they do not fit.
int edit_zero(char* out, int room, int d) {
  if (room < d + 1) return -1;
  int lead = room >= d + 2 ? 1 : 0;
  fill(out, room - d - 1 - lead, ' ');
  char* p = out + room - d - 1 - lead;
  if (lead) *p++ = '0';
  *p++ = '.';
  fill(p, d, '0');
  return room;
}

}  // namespace

namespace {

using edit_detail::kTwoDigits;

// w bytes from `from` to `to`, 4 <= w <= 16, as two stores that overlap where w is not 8 or 4.
void copy_4_to_16(char* to, const char* from, int w) {
  if (w >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + w - 8, from + w - 8, 8);
  } else {
    std::memcpy(to, from, 4);
    std::memcpy(to + w - 4, from + w - 4, 4);
  }
}

}  // namespace

// Any integer in any width: the characters right-aligned at the end of 16 blanks, two digits at a time
// (4294967295 has 10 digits, 11 characters with the sign), then the field's w positions.
void edit_i_any(char* out, int w, std::int32_t v) {
  // The magnitude as unsigned, so that -2147483648 has its ten digits.
  std::uint32_t mag = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  char buf[16];
  std::memcpy(buf, "        ", 8);
  std::memcpy(buf + 8, "        ", 8);
  char* p = buf + 16;
  while (mag >= 100) {
    const std::uint32_t two = mag % 100;
    mag /= 100;
    p -= 2;
    std::memcpy(p, kTwoDigits.c + 2 * two, 2);
  }
  if (mag >= 10) {
    p -= 2;
    std::memcpy(p, kTwoDigits.c + 2 * mag, 2);
  } else {
    *--p = static_cast<char>('0' + mag);
  }
  if (v < 0) *--p = '-';
  const int need = static_cast<int>(buf + 16 - p);
  if (need > w) return fill(out, w, '*');
  if (w >= 4 && w <= 16) return copy_4_to_16(out, buf + 16 - w, w);
  // Narrower or wider fields: the blanks, then the characters.
  const int blanks = w - need;
  fill(out, blanks, ' ');
  std::memcpy(out + blanks, p, static_cast<std::size_t>(need));
}

void edit_f(char* out, int w, int d, int k, float x) {
  if (!std::isfinite(x)) return edit_special(out, w, x);
  if (x == 0.0f) {
    if (edit_zero(out, w, d) < 0) fill(out, w, '*');
    return;
  }
  DigitString ds = digits(x, DigitEdit::F, d, k);
  int m = ds.e + k;  // digits before the decimal point

  // The digits shown: m + d of them when m >= 1; otherwise -m zeros (at most d) after the point and
  // then d + m digits. A negative value shows its sign unless each of them is 0.
  int lead_zeros = m >= 1 ? 0 : std::min(-m, d);
  int shown = m >= 1 ? m + d : d - lead_zeros;
  bool all_zero = true;
  for (int i = 0; i < shown && i < ds.n && all_zero; ++i) all_zero = ds.digit[i] == '0';
  bool minus = x < 0 && !all_zero;

  int need = minus + (m >= 1 ? m : 0) + 1 + d;
  if (need > w) return fill(out, w, '*');
  bool zero_digit = m <= 0 && need < w;  // a zero before the point when a position is free
  need += zero_digit;
  lead_blanks(out, w - need, w);
  char* p = out + w - need;
  if (minus) *p++ = '-';
  int i = 0;
  if (m >= 1) {
    for (; i < m; ++i) *p++ = digit_at(ds, i);
  } else if (zero_digit) {
    *p++ = '0';
  }
  *p++ = '.';
  fill(p, lead_zeros, '0');
  p += lead_zeros;
  for (int j = 0; j < d - lead_zeros; ++j) *p++ = digit_at(ds, i++);
}

namespace {

// The characters of a nonzero finite value under Ew.d (room for the mantissa part, k between -d + 1
// and d + 1) from its digits.
void place_e(char* out, int w, int d, int k, float x, const DigitString& ds) {
  const int room = w - 4;
  // Scale factor k >= 1: k digits, the point and d - k + 1 digits, exponent e - k. Scale factor
  // k <= 0: (a zero digit when a position is free) the point, -k zeros and d + k digits, exponent e - k.
  int exponent = ds.e - k;
  bool minus = x < 0;
  int need = minus + (k >= 1 ? d + 2 : d + 1);
  if (need > room) return fill(out, w, '*');
  int mag = exponent < 0 ? -exponent : exponent;
  if (mag > 999) return fill(out, w, '*');
  char sign = exponent < 0 ? '-' : '+';

  bool zero_digit = k <= 0 && need < room;
  need += zero_digit;
  fill(out, room - need, ' ');
  char* p = out + room - need;
  if (minus) *p++ = '-';
  int i = 0;
  if (k >= 1) {
    for (; i < k; ++i) *p++ = digit_at(ds, i);
  } else if (zero_digit) {
    *p++ = '0';
  }
  *p++ = '.';
  if (k < 0) {
    fill(p, -k, '0');
    p += -k;
  }
  for (int j = 0; j < d - (k >= 1 ? k - 1 : -k); ++j) *p++ = digit_at(ds, i++);

  // The exponent part: E, sign and two digits up to 99; for three digits the letter gives way.
  if (mag <= 99) {
    *p++ = 'E';
    *p++ = sign;
  } else {
    *p++ = sign;
    *p++ = static_cast<char>('0' + mag / 100);
  }
  *p++ = static_cast<char>('0' + mag / 10 % 10);
  *p = static_cast<char>('0' + mag % 10);
}

// The common case of place_e, scale factor 1 with every digit shown produced (d + 1 <= 9): when the
// exponent has two digits and the characters fit, they are written from the right (the exponent part,
// the d digits after the point, the point, the first digit, the sign, then the blanks before them) and
// the result is true. The same characters as place_e. D is d, known to the compiler.
template <int D>
bool place_e_scale_1(char* out, int w, float x, const DigitString& ds) {
  const int exponent = ds.e - 1;
  const int mag = exponent < 0 ? -exponent : exponent;
  const bool minus = x < 0;
  const int need = minus + D + 2;
  const int room = w - 4;
  if (mag > 99 || need > room) return false;
  lead_blanks(out, room - need, w);
  char* q = out + w;
  *--q = static_cast<char>('0' + mag % 10);
  *--q = static_cast<char>('0' + mag / 10);
  *--q = exponent < 0 ? '-' : '+';
  *--q = 'E';
  for (int j = D; j >= 1; --j) *--q = ds.digit[j];
  *--q = '.';
  *--q = ds.digit[0];
  if (minus) *--q = '-';
  return true;
}

// Four fields of scale factor 1 from their digits, D = d known to the compiler.
template <int D>
void place_four_scale_1(char* const* out, int w, int, int, const float* x, const DigitString* ds) {
  for (int j = 0; j < 4; ++j) {
    if (!place_e_scale_1<D>(out[j], w, x[j], ds[j])) place_e(out[j], w, D, 1, x[j], ds[j]);
  }
}

using PlaceFour = void (*)(char* const*, int, int, int, const float*, const DigitString*);
constexpr PlaceFour kPlaceFourScale1[9] = {
    place_four_scale_1<0>, place_four_scale_1<1>, place_four_scale_1<2>,
    place_four_scale_1<3>, place_four_scale_1<4>, place_four_scale_1<5>,
    place_four_scale_1<6>, place_four_scale_1<7>, place_four_scale_1<8>};

// Four fields of any scale factor.
void place_four(char* const* out, int w, int d, int k, const float* x, const DigitString* ds) {
  for (int j = 0; j < 4; ++j) place_e(out[j], w, d, k, x[j], ds[j]);
}

using EditWords = void (*)(char* const*, int, int, const float*);
constexpr EditWords kEditE1Words[6] = {nullptr,          edit_e1_words<1>, edit_e1_words<2>,
                                       edit_e1_words<3>, edit_e1_words<4>, edit_e1_words<5>};

using PlaceE = bool (*)(char*, int, float, const DigitString&);
constexpr PlaceE kPlaceScale1[9] = {place_e_scale_1<0>, place_e_scale_1<1>, place_e_scale_1<2>,
                                    place_e_scale_1<3>, place_e_scale_1<4>, place_e_scale_1<5>,
                                    place_e_scale_1<6>, place_e_scale_1<7>, place_e_scale_1<8>};

// True when the value needs no digit: Inf, NaN, zero, or a field that cannot show one; the field is
// then written.
bool edit_e_without_digits(char* out, int w, int d, int k, float x) {
  if (!std::isfinite(x)) {
    edit_special(out, w, x);
    return true;
  }
  int room = w - 4;  // the mantissa part; the exponent part takes the last four positions
  if (x == 0.0f) {
    if (room < 0 || edit_zero(out, room, d) < 0) {
      fill(out, w, '*');
    } else {
      std::memcpy(out + room, "E+00", 4);
    }
    return true;
  }
  // With k <= -d no digit would be left to show, with k > d + 1 none after the point.
  if (room < 0 || k <= -d || k > d + 1) {
    fill(out, w, '*');
    return true;
  }
  return false;
}

}  // namespace

void edit_e(char* out, int w, int d, int k, float x) {
  if (edit_e_without_digits(out, w, d, k, x)) return;
  place_e(out, w, d, k, x, digits(x, DigitEdit::E, d, k));
}

// The values of edit_e_many after its groups of four ordinary ones: each ordinary value gathered into
// a group of up to four for the digit procedure, the others edited one by one.
[[gnu::noinline]] void edit_e_detail::edit_e_gathered(char* const* out, int count, int w, int d, int k,
                                                      const float* x) {
  constexpr int kGroup = 4;
  const bool shows_digits = w >= 4 && k > -d && k <= d + 1;
  const PlaceE common = k == 1 && d >= 0 && d + 1 <= DigitString::kMaxDigits ? kPlaceScale1[d] : nullptr;
  DigitString ds[kGroup];
  float values[kGroup];
  char* outs[kGroup];
  int m = 0;
  auto flush = [&] {
    digits_e(values, m, d, k, ds);
    for (int j = 0; j < m; ++j) {
      if (common != nullptr && common(outs[j], w, values[j], ds[j])) continue;
      place_e(outs[j], w, d, k, values[j], ds[j]);
    }
    m = 0;
  };
  for (int i = 0; i < count; ++i) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x[i]);
    const bool ordinary = (bits & 0x7F800000u) != 0x7F800000u && (bits & 0x7FFFFFFFu) != 0;
    if (!ordinary || !shows_digits) {
      edit_e_without_digits(out[i], w, d, k, x[i]);
      continue;
    }
    values[m] = x[i];
    outs[m++] = out[i];
    if (m == kGroup) flush();
  }
  if (m > 0) flush();
}

namespace {

// Groups of four ordinary values in a row under any Ew.d and scale factor that show digits: their
// digits together, then each field. Returns the values edited, as edit_e1_words.
[[gnu::noinline]] int edit_e_groups(char* const* out, int count, int w, int d, int k, const float* x) {
  const DigitsFour four = digits_e_four(d, k);
  const PlaceFour place = k == 1 && d + 1 <= DigitString::kMaxDigits ? kPlaceFourScale1[d] : place_four;
  DigitString ds[4];
  int i = 0;
  for (; i + 4 <= count && ordinary_four(x + i); i += 4) {
    four(x + i, ds);
    place(out + i, w, d, k, x + i, ds);
  }
  return i;
}

}  // namespace

void edit_e_many(char* const* out, int count, int w, int d, int k, const float* x) {
  // Groups of four ordinary values (finite and not zero) in a row, in a field that shows digits, go
  // straight through the digit procedure together and into their fields; from the first group that
  // holds another value on, edit_e_gathered.
  if (k == 1 && d >= 1 && d <= 5 && w >= d + 7 && std::endian::native == std::endian::little)
    return kEditE1Words[d](out, count, w, x);  // the values after the groups too
  int i = 0;
  if (w >= 4 && k > -d && k <= d + 1) i = edit_e_groups(out, count, w, d, k, x);
  if (i < count) edit_e_gathered(out + i, count - i, w, d, k, x + i);
}

}  // namespace recio
