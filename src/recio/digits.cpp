// The digit procedure, step by step.
//
// Every operation below is one IEEE double operation rounded to nearest before the next one starts:
// the build compiles with -ffp-contract=off (no fused multiply-add), without fast-math, and with SSE2
// arithmetic (no x87 extended intermediates). Reordering or fusing any of these operations changes
// the digits of some values, and with them the output file.
#include "recio/digits.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "recio/digit_lanes.h"
#include "recio/fp_guard.h"

namespace recio {
using namespace digit_detail;  // the steps' constants

namespace {

int exponent_field(float x) { return static_cast<int>((std::bit_cast<std::uint32_t>(x) >> 23) & 0xFF); }

}  // namespace

double multiply_add(double a, double b, double c) { return a * b + c; }

namespace {

// Step 8's change once z truncated is 10: the last digit that is not 9 goes up by one and every digit
// after it becomes 0. When every digit was 9 the carry leaves the first digit, as in step 6: the
// digits become 1 followed by zeros one place of exponent up (a field showing one digit more, F, gets
// a zero for it).
void carry_fix(DigitString& ds) {
  int i = ds.n - 1;
  while (i >= 0 && ds.digit[i] == '9') ds.digit[i--] = '0';
  if (i >= 0) {
    ++ds.digit[i];
  } else {
    ds.digit[0] = '1';
    ds.e = ds.e + 1;
  }
}

}  // namespace

DigitString digits(float x, DigitEdit edit, int d, int k) {
  DigitString out;

  // Step 1: the binary exponent b. A subnormal (exponent field 0) is first scaled by 2^25 into the
  // normal range; 152 = 127 + 25 undoes both the bias and the scaling.
  int field = exponent_field(x);
  int b = field != 0 ? field - 127 : exponent_field(x * kTwoTo25) - 152;

  // Step 2: e = b x 0.301029995664, truncated toward zero (the conversion to int truncates).
  int e = static_cast<int>(static_cast<double>(b) * kLog10Of2);

  // Step 3: y = (P x Q) x |x|, with p = 56 - e and h = p div 14. P x Q is rounded first, then the
  // product with y; together they scale y by 10^-e.
  double y = static_cast<double>(x < 0 ? -x : x);  // exact
  int p = 56 - e;
  int h = p / 14;
  double pq = kPowers[p - 14 * h] * kScales[h];
  y = pq * y;

  // Step 4: at most twice, bring y below 1 by multiplying with the double nearest to 0.1.
  for (int i = 0; i < 2 && y >= 1.0; ++i) {
    y = y * 0.1;
    e = e + 1;
  }

  // Step 5: the number of digits, at most 9.
  int n = edit == DigitEdit::F ? e + d + k : (k >= 1 ? d + 1 : d + k);
  n = std::min(n, DigitString::kMaxDigits);

  // Step 6: add half a unit of the n-th digit. A carry out of the first digit takes one step of
  // exponent; an F field then shows one digit more, an E field the same number.
  if (n >= 0) {
    y = y + kHalves[n];
    if (y >= 1.0) {
      y = y * 0.1;
      e = e + 1;
      if (edit == DigitEdit::F) n = std::min(n + 1, DigitString::kMaxDigits);
    }
  }

  // Step 7: n digits, each the truncation of y x 10, with y keeping the remainder. For n of 0 or less
  // no digit is produced and e stays.
  n = std::max(n, 0);
  for (int i = 0; i < n; ++i) {
    y = y * 10.0;
    int digit = static_cast<int>(y);
    y = y - digit;
    out.digit[i] = static_cast<char>('0' + digit);
  }

  // Step 8: the carry fix. z = y x 10 rounded to single precision (ties to even); when z truncated
  // is 10, that is y x 10 >= 9.999999523162842 (the midpoint between 10 and the float below it,
  // 10 - 2^-20, which ties to the even 10), the last digit that is not 9 goes up by one and every
  // digit after it becomes 0. Without digits (n = 0) there is nothing to carry into.
  out.n = n;
  out.e = e;
  if (n > 0 && static_cast<int>(static_cast<float>(y * 10.0)) == 10) carry_fix(out);

  // Step 9 (missing digits are zeros) is the fields' part: they read digit i >= n as '0'.
  return out;
}

#if defined(__SSE2__)

// Step 8's fix for the values whose bit is set in `lanes`.
[[gnu::noinline]] void digit_detail::carry_fix_lanes(int lanes, DigitString* out) {
  for (int l = 0; l < 4; ++l) {
    if ((lanes >> l & 1) != 0) carry_fix(out[l]);
  }
}

namespace {

// Steps 1 to 8 for four values at a time (recio/digit_lanes.h), N the digit count of step 5.
template <int N>
void four_lanes(const float* x, DigitString* out) {
  store_four<N>(four_lanes_in_registers<N>(x), out);
}

#endif

}  // namespace

namespace {

#if !defined(__SSE2__)
// Without the two-double registers: value by value, the characters beyond the digits produced set as
// the four-lane path leaves them.
template <int N>
void four_lanes(const float* x, DigitString* out) {
  const int d = N - 1;  // an E field's digits depend on d and k only through n; 1P,Ew.d has n = d + 1
  for (int l = 0; l < 4; ++l) {
    out[l] = digits(x[l], DigitEdit::E, d, 1);
    for (int j = N; j < 8; ++j) out[l].digit[j] = '0';
  }
}
#endif

// The last one to three values, with copies of the last one in the lanes left over.
[[gnu::noinline]] void digits_e_rest(DigitsFour four, const float* x, int count, DigitString* out) {
  float rest[4];
  DigitString ds[4];
  for (int l = 0; l < 4; ++l) rest[l] = x[std::min(l, count - 1)];
  four(rest, ds);
  for (int l = 0; l < count; ++l) out[l] = ds[l];
}

}  // namespace

const DigitsFour kDigitsFour[DigitString::kMaxDigits + 1] = {
    nullptr,       four_lanes<1>, four_lanes<2>, four_lanes<3>, four_lanes<4>,
    four_lanes<5>, four_lanes<6>, four_lanes<7>, four_lanes<8>, four_lanes<9>};

void digits_e(const float* x, int count, int d, int k, DigitString* out) {
  // Step 5 gives every value of an E field the same digit count n, at least 1 for a field that shows a
  // digit (k > -d).
  const DigitsFour four = digits_e_four(d, k);
  int i = 0;
  for (; i + 4 <= count; i += 4) four(x + i, out + i);
  if (i < count) digits_e_rest(four, x + i, count - i, out + i);
}

}  // namespace recio
