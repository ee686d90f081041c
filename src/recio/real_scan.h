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
// in fields of at least 8 characters, in one pass that follows the state table's path for them step
// by step: leading zeros skipped, integer digits raising b, zeros between the point and the first
// significant digit lowering it, at most ten significant digits, an exponent of one to three digits
// after E or e and its sign. Anything else (a narrower field, a blank inside, a plus sign, another
// exponent letter, no digit, an eleventh significant digit, a fourth exponent digit, INF, an invalid
// character, a big-endian machine) returns false with `r` untouched, and the state table scans the
// field from its start. `r` must be as RealScan{} leaves it. Inline, so that the layer READ's loop
// calls it without a call.
//
// Blanks, leading zeros and runs of digits are found eight characters at a time: word(q) holds the
// characters from q on in its low bytes (the first in the lowest), zeros beyond the field's end
// (taken from the field's last eight characters when fewer than eight are left), and the length of a
// run is the number of low bytes before the first byte that differs.
inline bool scan_common(std::string_view field, int d, RealScan& r) {
  if constexpr (std::endian::native != std::endian::little) return false;
  if (field.size() < 8) return false;
  const char* p = field.data();
  const char* const end = p + field.size();
  auto word = [end](const char* q) -> std::uint64_t {
    const std::ptrdiff_t left = end - q;
    std::uint64_t w = 0;
    if (left >= 8) {
      std::memcpy(&w, q, 8);
    } else if (left > 0) {
      std::memcpy(&w, end - 8, 8);
      w >>= 8 * (8 - left);
    }
    return w;
  };
  // Bytes of w set where w differs from `byte` in every byte; the run of equal bytes, 0 to 8 long.
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  auto run = [](std::uint64_t other) { return other == 0 ? 8 : std::countr_zero(other) / 8; };
  // A byte not '0' to '9': its high half is not 3, or adding 6 carries into it (a low half above 9).
  auto not_digits = [](std::uint64_t w) {
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u;
    constexpr std::uint64_t kThrees = 0x3030303030303030u;
    return ((w & kHigh) ^ kThrees) | (((w + 0x0606060606060606u) & kHigh) ^ kThrees);
  };
  for (int n = 8; n == 8; p += n) n = run(word(p) ^ (kOnes * ' '));  // leading blanks
  const bool negative = p != end && *p == '-';
  p += negative;

  // Significant digits, at most ten: each run is stored eight bytes at a time (what lies beyond the
  // run is written over by the next run or cleared at the end).
  std::uint8_t digits[RealScan::kMaxDigits + 16] = {};
  int significant = 0;
  auto run_of_digits = [&] {
    for (int n = 8; n == 8;) {
      const std::uint64_t w = word(p);
      n = run(not_digits(w));
      if (significant + n > RealScan::kMaxDigits) return false;
      const std::uint64_t values = w - kOnes * '0';  // exact in the run's bytes: no borrow from them
      std::memcpy(digits + significant, &values, 8);
      significant += n;
      p += n;
    }
    return true;
  };
  const char* const first = p;
  for (int n = 8; n == 8; p += n) n = run(word(p) ^ (kOnes * '0'));  // Lead: zeros skipped
  const char* const integer = p;
  if (!run_of_digits()) return false;  // Integer: every digit raises b
  std::int64_t b = p - integer;
  bool point = false;
  if (p != end && *p == '.') {
    point = true;
    ++p;
    if (significant == 0) {  // Fraction-start: zeros before the first significant digit lower b
      const char* const zeros = p;
      for (int n = 8; n == 8; p += n) n = run(word(p) ^ (kOnes * '0'));
      b -= p - zeros;
    }
    if (!run_of_digits()) return false;  // Fraction
  }
  if (p - first == point) return false;  // no digit at all (only a point, or nothing)
  std::memset(digits + significant, 0, 8);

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
  r.count = significant;
  std::memcpy(r.digits, digits, RealScan::kMaxDigits);
  return true;
}

}  // namespace recio
