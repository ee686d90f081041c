// The digit procedure: the decimal digits D and the decimal exponent e of a nonzero, finite
// single-precision value x, such that |x| is 0.D x 10^e rounded at the last digit the field shows.
//
// It is not a correctly rounded conversion: it follows a fixed sequence of IEEE double operations,
// each rounded before the next, and its rounding decides the characters of every real the system
// writes. For instance (digits and exponent):
//
//   F5.2   3.456    -> D "346",   e 1      F5.2   2.675  -> D "267", e 1 (2.67499...)
//   F5.2   0.015    -> D "2",     e -1     (0.01499999966, lifted by the carry fix)
//   F5.2   0.005    -> D "",      e -2     (no digit produced: the field shows 0.00)
//   1P E11.4  250.0 -> D "25000", e 3
//
// At most 9 digits are produced; a field that shows more gets zeros for the rest.
#pragma once

namespace recio {

enum class DigitEdit : unsigned char { F, E };

struct DigitString {
  static constexpr int kMaxDigits = 9;
  char digit[kMaxDigits];  // characters '0' to '9'; digit[0 .. n-1] are set
  int n = 0;               // digits produced, 0 to 9
  int e = 0;               // decimal exponent
};

// The digits of x (nonzero and finite) for an Fw.d or Ew.d field with scale factor k. For Ew.d, k must
// lie between -d + 1 and d + 1.
DigitString digits(float x, DigitEdit edit, int d, int k);

// The same for `count` values of one record under the same Ew.d and scale factor k: out[i] is exactly
// digits(x[i], DigitEdit::E, d, k). The values go through the steps together, four at a time, so that
// the digit chains of different values overlap in the processor; each value still goes through the
// procedure's own sequence of double operations (an E field's digit count does not depend on the
// value, so every value of a group takes the same steps).
void digits_e(const float* x, int count, int d, int k, DigitString* out);

}  // namespace recio
