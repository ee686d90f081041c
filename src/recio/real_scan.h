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

#include <cstdint>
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

}  // namespace recio
