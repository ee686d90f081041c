// The scan of a real field: one pass from left to right through the states Lead, Integer,
// Fraction-start, Fraction, Exponent-letter, Exponent-sign and Exponent-digits, collecting the sign,
// the significant digits and the decimal exponent b that places the point (the value is 0.D x 10^b).
// No floating-point arithmetic happens here; real_convert.h turns the result into a single.
//
//   E10.3 |      1234|  -> D 1234, b 1        (no point: 4 integer digits, 3 implied decimals)
//   E10.3 | 1.234E+02|  -> D 1234, b 3
//   F6.2  |  15-1|      -> D 15,   b -3       (a sign after the digits starts the exponent)
//   F6.2  |   .05|      -> D 5,    b -1
//   E10.3 |   -INF   |  -> minus infinity     |  1.5.2   | -> invalid character at offset 5
//
// Fields of any length are scanned; digits after the tenth significant one only move b.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace recio {

struct RealScan {
  enum Kind : std::uint8_t {
    Number,         // 0.D x 10^b with the sign, to be converted
    Zero,           // no significant digit: +0.0 whatever sign was seen
    Infinity,       // INF, with the sign
    NotANumber,     // NAN, with the sign
    Invalid,        // a character the state table does not allow, at `offset`
    ExponentRange,  // an exponent value above kMaxExponent, at `offset`
  };
  static constexpr int kMaxDigits = 10;      // significant digits that take part in the value
  static constexpr int kMaxExponent = 4968;  // the largest exponent value a field may carry

  Kind kind = Zero;
  bool negative = false;
  int count = 0;                      // significant digits kept, 0 to kMaxDigits
  std::uint8_t digits[kMaxDigits]{};  // their values 0 to 9, most significant first
  std::int64_t b = 0;                 // decimal exponent, implied decimals and exponent applied
  int offset = 0;                     // Invalid, ExponentRange: the character's offset in the field
};

// Scans a field read with d digits after an implied decimal point (d applies only when the field
// holds no point). The common shapes (`[-]d.ddd`, `[-]d.dddE-dd`, with blanks around) take a short
// path; every field gets the result of the state table.
RealScan scan_real(std::string_view field, int d);

// The state table alone, for every field: what scan_real must equal (its tests compare the two).
RealScan scan_real_by_states(std::string_view field, int d);

// The short path's result, for a field that holds a number: the sign, the significant digits as the
// state table counts them (trailing zeros included), those without the trailing zeros as one integer
// (i and N of the conversion's steps 1 and 2), and b.
//
//   |    41.303|  -> count 5, kept 5, n 41303, b 2       | 1.346E-01|  -> count 4, kept 4, n 1346, b 0
//   |   -0.0500|  -> count 3, kept 1, n 5, b -1          |    1200  | (d 3) -> count 4, kept 2, n 12, b 1
struct ShortScan {
  bool negative = false;
  int count = 0;       // 1 to kMaxDigits
  int kept = 0;        // 1 to count
  std::int64_t n = 0;  // below 10^10
  std::int64_t b = 0;
};

namespace scan_detail {
// 16 zero bytes, then 16 of 0xFF: the 16 bytes from kLaneMask + 16 - t set exactly lanes t to 15.
alignas(32) inline constexpr unsigned char kLaneMask[32] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
}  // namespace scan_detail

// The common shapes in one pass with no loop: blanks, then a sign, digits with at most one point, then
// E or e, a sign or none and one to three exponent digits, then blanks, with at least one significant
// digit and at most ten up to the last non-zero one. `end` is one past the field's last character
// (`width` of them, 1 to 16: the caller checks) and the 32 bytes before it must be readable; those
// before the field count as blanks whatever they hold. Anything else (a wider field, a blank inside,
// another exponent letter, a fourth exponent digit, no significant digit, an eleventh, INF, an invalid
// character, a machine without SSE2) returns false, and the state table scans the field. For what it
// accepts, the result is the state table's (tests/recio/real_scan_paths_test.cpp).
//
// The 16 bytes before `end` are lanes 0 to 15, the field lanes 16 - width to 15. Each character class
// is a 16-bit mask of lanes; the shape is a few tests on the masks, and each state's work on it is a
// count of lanes between f (the first non-zero digit), p (the point) and l (the last non-zero digit):
//
//   Lead          sign and leading zeros: the lanes before f
//   Integer       b = p - f when f is before the point (every lane between is a digit)
//   Fraction      b = -(f - p - 1) when f is after it: the zeros between the point and f
//   no point      b = the digits from f on, less d (as if the point stood after them)
//   ExpDigits     the value of the one to three digits before the trailing blanks
//
// N, the digits f to l, is read from 16 bytes loaded again so that lane l is their last lane: those
// before f are cleared, the lanes before the point move up by one over it (a shift by one lane and a
// blend), and the 16 digit values are combined in pairs, fours and eights by three multiply-adds
// (pmaddwd: the pairs are at most 99 and the fours at most 9999, so no 16-bit lane overflows).
[[gnu::always_inline]] inline bool scan_short(const char* end, int width, int d, ShortScan& s) {
#if defined(__SSE2__)
  const char* const base = end - 16;
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base));
  // Lane k's bit is set when lane k holds c.
  auto lanes = [v](char c) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
  };
  auto top = [](unsigned x) { return 31 ^ std::countl_zero(x); };  // the highest set bit (x not 0)
  // The field's characters that are not blanks (kLaneMask + width: lanes 16 - width to 15).
  const __m128i field = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scan_detail::kLaneMask + width));
  const unsigned used = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), field)));
  // Digits: v - '0' is 0 to 9 (unsigned) exactly in the digit lanes.
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i values = _mm_sub_epi8(v, _mm_set1_epi8('0'));
  const unsigned digit =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(values, nine), nine))) & used;
  const unsigned point = lanes('.') & used;
  const unsigned low = used & (0u - used);  // the first character's lane (0 for a blank field)

  // The shape: no blank among the characters (adding the lowest lane to a run of lanes clears it), at
  // most one point; every other character a digit but for a sign first, and the exponent letter with
  // a sign after it, after the point.
  unsigned bad = ((used + low) & used) | (point & (point - 1));
  unsigned mantissa = digit;
  const unsigned other = used & ~(digit | point);
  bool negative = false;
  int exponent = 0;
  if (other != 0) {
    const unsigned minus = lanes('-') & used;
    const unsigned sign = (lanes('+') & used) | minus;
    // E or e: a byte with bit 5 (0x20) set is 'e' (0x65) only when it was 'E' (0x45) or 'e'.
    const unsigned letter = static_cast<unsigned>(_mm_movemask_epi8(
                                _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('e')))) &
                            used;
    bad |= (other & ~(sign | letter)) | (letter & (letter - 1)) | (sign & ~(low | (letter << 1))) |
           static_cast<unsigned>(point > letter - 1);  // no letter: letter - 1 is all ones
    negative = (minus & low) != 0;
    if (letter != 0) {
      mantissa = digit & (letter - 1);
      // One to three digits after the letter and its sign, up to the last character: a run of lanes
      // (no blank, nothing else there) no longer than three times its lowest lane.
      const unsigned digits = digit & ~(letter - 1);
      if (mantissa == 0 || digits == 0 || digits > (digits & (0u - digits)) * 7) return false;
      // The four bytes ending at the last digit, those not exponent digits cleared, less '0': c0 c1
      // c2 in bytes 1 to 3 (0 where there are fewer than three).
      const int last = top(digits);  // at least 2: a mantissa digit, the letter, a digit
      std::uint32_t e;
      std::memcpy(&e, base + last - 3, 4);
      const unsigned four = ((digits << 1) >> (last - 2)) & 0xF;                // lanes last - 3 to last
      const std::uint32_t kept = ((four * 0x00204081u) & 0x01010101u) * 0xFFu;  // bit k to byte k
      e = (e & kept) - (0x30303030u & kept);
      exponent = static_cast<int>((((e >> 8) & 0xFF) * 10 + ((e >> 16) & 0xFF)) * 10 + (e >> 24));
      if (minus & (letter << 1)) exponent = -exponent;
    }
  }
  const unsigned significant = mantissa & ~lanes('0');
  // Not the shape, or no significant digit (a blank field, zeros only): the state table's.
  if (bad != 0 || significant == 0) return false;

  // Lane numbers as unsigned: zero-extended for free where they index memory.
  const unsigned f = static_cast<unsigned>(std::countr_zero(significant));
  const unsigned l = static_cast<unsigned>(top(significant));
  const unsigned digits_end = static_cast<unsigned>(top(mantissa)) + 1;  // one past the last digit
  const unsigned first_significant = significant & (0u - significant);
  // Lanes f to l are the significant digits up to the last non-zero one and perhaps the point; at
  // most ten digits, so that the state table's first ten hold them all (the zeros after them that it
  // may drop change nothing).
  int kept = static_cast<int>(l - f) + 1;
  int b = exponent;
  int count;
  // The lane masks for N below: lanes from 15 - (l - f) on (f's lane in the 16 bytes loaded there),
  // and the lanes that keep their own value, from lane p + 16 - l on when the point lies before l,
  // every lane when not.
  const unsigned char* const from_f = scan_detail::kLaneMask + 1 + (l - f);
  const unsigned char* own = scan_detail::kLaneMask + 16;
  if (point != 0) {
    const unsigned p = static_cast<unsigned>(std::countr_zero(point));
    b += static_cast<int>(p - f) + static_cast<int>(point < first_significant);  // f > p: -(zeros after p)
    count = static_cast<int>(digits_end - f) - static_cast<int>(point > first_significant && p < digits_end);
    if (point < significant) {  // p < l
      own = scan_detail::kLaneMask + (l - p);
      kept -= static_cast<int>(point > first_significant);  // f < p < l
    }
  } else {
    b += static_cast<int>(digits_end - f) - d;
    count = static_cast<int>(digits_end - f);
  }
  if (kept > RealScan::kMaxDigits) return false;
  s.count = std::min(count, int{RealScan::kMaxDigits});
  s.b = b;
  s.kept = kept;
  s.negative = negative;

  // N. The 16 bytes ending at lane l (lanes l - 15 to l, within the 32 readable bytes), those before
  // f cleared; the point, if it lies before l, is at lane p + 15 - l, and the lanes up to it take
  // their left neighbour's value.
  auto load = [](const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); };
  const __m128i w = _mm_and_si128(_mm_sub_epi8(load(base - 15 + l), _mm_set1_epi8('0')), load(from_f));
  const __m128i keep = load(own);
  const __m128i n16 = _mm_or_si128(_mm_and_si128(keep, w), _mm_andnot_si128(keep, _mm_slli_si128(w, 1)));
  const __m128i zero = _mm_setzero_si128();
  const __m128i ten_one = _mm_set1_epi32(0x0001000A);  // 16-bit lanes 10, 1
  const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(n16, zero), ten_one),
                                        _mm_madd_epi16(_mm_unpackhi_epi8(n16, zero), ten_one));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));  // 100, 1
  const __m128i eights =
      _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(0x00012710));  // 10^4, 1
  const auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(eights));
  s.n = static_cast<std::int64_t>(both & 0xFFFFFFFFu) * 100000000 + static_cast<std::int64_t>(both >> 32);
  return true;
#else
  (void)end, (void)width, (void)d, (void)s;
  return false;
#endif
}

// The short path for a field anywhere (scan_short needs the 32 bytes before the field's end): a field
// of up to 16 characters is copied to the end of 32 blanks first.
[[gnu::always_inline]] inline bool scan_short(std::string_view field, int d, ShortScan& s) {
  const std::size_t n = field.size();
  if (n == 0 || n > 16) return false;  // width 1 to 16, as scan_short needs
  char buffer[32];
  std::memset(buffer, ' ', sizeof buffer);
  // The copy in fixed sizes that the compiler does inline: the first and the last eight (or four)
  // bytes, overlapping when there are fewer than twice as many; one to three bytes one by one.
  char* const to = buffer + 32 - n;
  const char* const from = field.data();
  if (n >= 8) {
    char head[8], tail[8];
    std::memcpy(head, from, 8);
    std::memcpy(tail, from + n - 8, 8);
    std::memcpy(to, head, 8);
    std::memcpy(to + n - 8, tail, 8);
  } else if (n >= 4) {
    char head[4], tail[4];
    std::memcpy(head, from, 4);
    std::memcpy(tail, from + n - 4, 4);
    std::memcpy(to, head, 4);
    std::memcpy(to + n - 4, tail, 4);
  } else {
    for (std::size_t k = 0; k < n; ++k) to[k] = from[k];
  }
  return scan_short(buffer + 32, static_cast<int>(n), d, s);
}

}  // namespace recio
