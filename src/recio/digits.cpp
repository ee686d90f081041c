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

#include "recio/fp_guard.h"

namespace recio {
namespace {

// The double nearest to 0.301029995664, the twelve-digit decimal the procedure names. It is not the
// double nearest to log10(2) = 0.30102999566398120; they differ by 1.9e-14, so b x 0.301029995664
// is off by at most 2.8e-12 for |b| <= 149, while the nearest approach of b log10(2) to an integer
// for such b is 0.0042 (b = -93): both constants give the same e for every float.
constexpr double kLog10Of2 = 0.301029995664;

// P = 10^(p - 14h) for p - 14h = 0 .. 13: every one is an integer below 2^53, hence exact.
constexpr double kPowers[14] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13};

// Q = the double nearest to 10^(14h - 56) for h = p div 14. With e between -44 and 38 (b between -149
// and 127), p = 56 - e lies between 18 and 100, so h is 1 to 7; index 0 is never used.
constexpr double kScales[8] = {0.0, 1e-42, 1e-28, 1e-14, 1e0, 1e14, 1e28, 1e42};

// H = the double nearest to 0.5 x 10^-n, half a unit of the n-th digit, for n = 0 .. 9.
constexpr double kHalves[10] = {0.5, 0.05, 0.005, 0.0005, 0.00005, 5e-6, 5e-7, 5e-8, 5e-9, 5e-10};

// 2^25: a subnormal float times 2^25 is exact and normal (the smallest subnormal, 2^-149, becomes
// 2^-124 >= 2^-126).
constexpr float kTwoTo25 = 33554432.0f;

int exponent_field(float x) { return static_cast<int>((std::bit_cast<std::uint32_t>(x) >> 23) & 0xFF); }

}  // namespace

double multiply_add(double a, double b, double c) { return a * b + c; }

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
  if (n > 0) {
    float z = static_cast<float>(y * 10.0);
    if (static_cast<int>(z) == 10) {
      int i = n - 1;
      while (i >= 0 && out.digit[i] == '9') out.digit[i--] = '0';
      if (i >= 0) {
        ++out.digit[i];
      } else {
        // Every digit was 9: the carry leaves the first digit, as in step 6. The digits become
        // 1 followed by zeros one place of exponent up; a field showing one digit more (F) gets a
        // zero for it.
        out.digit[0] = '1';
        e = e + 1;
      }
    }
  }

  // Step 9 (missing digits are zeros) is the fields' part: they read digit i >= n as '0'.
  out.n = n;
  out.e = e;
  return out;
}

// Each loop over the values is unrolled, so that the values' y and e stay in registers side by side.
#if defined(__GNUC__) && !defined(__clang__)
#define GCC_UNROLL_LANES _Pragma("GCC unroll 4")
#else
#define GCC_UNROLL_LANES
#endif

// Step by step as in digits() above, for N values at a time: every loop over l runs one step for each
// value, and no value's operations mix with another's. Step 5 for Ew.d gives every value the same n,
// and the carry of step 6 changes only e for an E field.
namespace {

// Fixed, when not 0, is the digit count n of step 5 known to the compiler (the loops of step 7 then
// have constant bounds).
template <int N, int Fixed = 0>
void digits_e_lanes(const float* x, int d, int k, DigitString* out) {
  double y[N];
  int e[N];
  GCC_UNROLL_LANES
  for (int l = 0; l < N; ++l) {
    // Steps 1 and 2.
    const int field = exponent_field(x[l]);
    const int b = field != 0 ? field - 127 : exponent_field(x[l] * kTwoTo25) - 152;
    e[l] = static_cast<int>(static_cast<double>(b) * kLog10Of2);
    // Step 3.
    const int p = 56 - e[l];
    const int h = p / 14;
    const double pq = kPowers[p - 14 * h] * kScales[h];
    y[l] = pq * static_cast<double>(x[l] < 0 ? -x[l] : x[l]);
  }
  // Step 4, at most twice.
  for (int i = 0; i < 2; ++i) {
    GCC_UNROLL_LANES
    for (int l = 0; l < N; ++l) {
      if (y[l] >= 1.0) {
        y[l] = y[l] * 0.1;
        e[l] = e[l] + 1;
      }
    }
  }
  // Step 5.
  const int n0 = std::min(k >= 1 ? d + 1 : d + k, DigitString::kMaxDigits);
  // Step 6.
  if (n0 >= 0) {
    GCC_UNROLL_LANES
    for (int l = 0; l < N; ++l) {
      y[l] = y[l] + kHalves[n0];
      if (y[l] >= 1.0) {
        y[l] = y[l] * 0.1;
        e[l] = e[l] + 1;
      }
    }
  }
  // Step 7: the digit chains side by side.
  const int n = Fixed > 0 ? Fixed : std::max(n0, 0);
  for (int i = 0; i < n; ++i) {
    GCC_UNROLL_LANES
    for (int l = 0; l < N; ++l) {
      y[l] = y[l] * 10.0;
      const int digit = static_cast<int>(y[l]);
      y[l] = y[l] - digit;
      out[l].digit[i] = static_cast<char>('0' + digit);
    }
  }
  // Step 8, value by value (it rarely changes anything).
  GCC_UNROLL_LANES
  for (int l = 0; l < N; ++l) {
    if (n > 0 && static_cast<int>(static_cast<float>(y[l] * 10.0)) == 10) {
      int i = n - 1;
      while (i >= 0 && out[l].digit[i] == '9') out[l].digit[i--] = '0';
      if (i >= 0) {
        ++out[l].digit[i];
      } else {
        out[l].digit[0] = '1';
        e[l] = e[l] + 1;
      }
    }
    out[l].n = n;
    out[l].e = e[l];
  }
}

}  // namespace

void digits_e(const float* x, int count, int d, int k, DigitString* out) {
  int i = 0;
  // A group of four with 1 to 9 digits (every E field with k >= 1 and d < 9, the layer line's
  // 1P,E11.4 among them): the digit count as a constant.
  using Lanes = void (*)(const float*, int, int, DigitString*);
  static constexpr Lanes kFixed[10] = {digits_e_lanes<4>,    digits_e_lanes<4, 1>, digits_e_lanes<4, 2>,
                                       digits_e_lanes<4, 3>, digits_e_lanes<4, 4>, digits_e_lanes<4, 5>,
                                       digits_e_lanes<4, 6>, digits_e_lanes<4, 7>, digits_e_lanes<4, 8>,
                                       digits_e_lanes<4, 9>};
  const int n = std::min(k >= 1 ? d + 1 : d + k, DigitString::kMaxDigits);
  const Lanes four = n >= 1 ? kFixed[n] : digits_e_lanes<4>;
  for (; i + 4 <= count; i += 4) four(x + i, d, k, out + i);
  if (i + 2 <= count) {
    digits_e_lanes<2>(x + i, d, k, out + i);
    i += 2;
  }
  if (i < count) digits_e_lanes<1>(x + i, d, k, out + i);
}

}  // namespace recio
