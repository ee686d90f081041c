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
  int n;                   // digits produced, 0 to 9
  int e;                   // decimal exponent
};

// The digits of x (nonzero and finite) for an Fw.d or Ew.d field with scale factor k. For Ew.d, k must
// lie between -d + 1 and d + 1.
DigitString digits(float x, DigitEdit edit, int d, int k);

// The same for `count` values of one record under the same Ew.d and scale factor k (k > -d): out[i] is
// digits(x[i], DigitEdit::E, d, k), and digit[j] is '0' for j from n to 7 (the first eight are one
// 8-byte word). The values go through
// the steps four at a time, side by side in the processor's two-double registers: each value still
// goes through the procedure's own sequence of double operations, one lane of each packed operation
// (an E field's digit count does not depend on the value, so every value of a group takes the same
// steps).
void digits_e(const float* x, int count, int d, int k, DigitString* out);

// The procedure of digits_e for exactly four values, by the digit count n of step 5 (1 to 9; index 0
// is null): digits_e_four(d, k)(x, out) is digits_e(x, 4, d, k, out). A caller that edits several
// groups of one kind of field chooses it once.
using DigitsFour = void (*)(const float* x, DigitString* out);
extern const DigitsFour kDigitsFour[DigitString::kMaxDigits + 1];
inline DigitsFour digits_e_four(int d, int k) {
  const int n = k >= 1 ? d + 1 : d + k;
  return kDigitsFour[n < DigitString::kMaxDigits ? n : DigitString::kMaxDigits];
}

}  // namespace recio
