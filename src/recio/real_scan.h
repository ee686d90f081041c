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

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// The common shapes, `[-]ddd.ddd` and `[-]d.dddE+dd` after leading blanks and before trailing ones,
// in one pass that follows the state table's path for them step by step: leading zeros skipped,
// integer digits raising b, zeros between the point and the first significant digit lowering it, the
// first ten significant digits kept, an exponent of one to three digits after E or e and its sign.
// Anything else (a blank inside, a plus sign, another exponent letter, no digit, a fourth exponent
// digit, INF, an invalid character) returns false with `r` untouched, and the state table scans the
// field from its start. `r` must be as RealScan{} leaves it. Inline, so that the layer READ's loop
// calls it without a call.
inline bool scan_common(std::string_view field, int d, RealScan& r) {
  const char* p = field.data();
  const char* const end = p + field.size();
  // Leading blanks, eight at a time: the first byte that is not a blank is the lowest set byte of the
  // word exclusive-or eight blanks (on a little-endian machine; elsewhere byte by byte).
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      const std::uint64_t other = word ^ 0x2020202020202020u;
      if (other != 0) {
        p += std::countr_zero(other) / 8;
        break;
      }
      p += 8;
    }
  }
  while (p != end && *p == ' ') ++p;
  const bool negative = p != end && *p == '-';
  p += negative;

  // Significant digits: the first ten kept, later ones counted (index 10 takes what is dropped).
  std::uint8_t digits[RealScan::kMaxDigits + 1] = {};
  int significant = 0;  // at most the field's length, far below any overflow
  auto run_of_digits = [&] {
    for (; p != end; ++p) {
      const unsigned v = static_cast<unsigned char>(*p) - unsigned{'0'};
      if (v > 9) break;
      digits[significant < RealScan::kMaxDigits ? significant : RealScan::kMaxDigits] = static_cast<std::uint8_t>(v);
      ++significant;
    }
  };
  const char* const first = p;
  while (p != end && *p == '0') ++p;  // Lead: zeros before the first significant digit
  const char* const integer = p;
  run_of_digits();  // Integer: every digit raises b
  std::int64_t b = p - integer;
  bool point = false;
  if (p != end && *p == '.') {
    point = true;
    ++p;
    if (significant == 0) {  // Fraction-start: zeros before the first significant digit lower b
      const char* const zeros = p;
      while (p != end && *p == '0') ++p;
      b -= p - zeros;
    }
    run_of_digits();  // Fraction
  }
  if (p - first == point) return false;  // no digit at all (only a point, or nothing)

  int exponent = 0;
  bool exp_negative = false;
  if (p != end && (*p == 'E' || *p == 'e')) {
    ++p;
    if (p == end || (*p != '+' && *p != '-')) return false;
    exp_negative = *p == '-';
    ++p;
    const char* const exp_digits = p;
    for (; p != end; ++p) {
      const unsigned v = static_cast<unsigned char>(*p) - unsigned{'0'};
      if (v > 9) break;
      exponent = exponent * 10 + static_cast<int>(v);
      if (p - exp_digits == 3) return false;  // a fourth digit: the state table decides
    }
    if (p == exp_digits) return false;
  }
  while (p != end && *p == ' ') ++p;
  if (p != end) return false;

  // The end of the field, as in scan(): implied decimals, the exponent, no significant digit.
  if (!point) b -= d;
  b += exp_negative ? -exponent : exponent;
  r.b = b;
  if (significant == 0) {
    r.kind = RealScan::Zero;
    return true;
  }
  r.kind = RealScan::Number;
  r.negative = negative;
  r.count = significant < RealScan::kMaxDigits ? significant : RealScan::kMaxDigits;
  std::memcpy(r.digits, digits, RealScan::kMaxDigits);
  return true;
}

}  // namespace recio
