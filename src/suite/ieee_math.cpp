#include "suite/ieee_math.h"

#include <bit>
#include <cstdint>
#include <limits>

#include "recio/fp_guard.h"

namespace stackgen::suite {
namespace {

// ln 2 in two parts (Cody and Waite, "Software Manual for the Elementary Functions", 1980): the high
// part has its last 11 bits zero, so that k * kLn2Hi is exact for |k| < 2^11; the low part is the
// rest, ln 2 - kLn2Hi, to double precision. ln 2 = 0.693147180559945309417232121458...
constexpr double kLn2Hi = 6.93147180369123816490e-01;   // 0x3FE62E42FEE00000
constexpr double kLn2Lo = 1.90821492927058770002e-10;   // 0x3DEA39EF35793C76
constexpr double kInvLn2 = 1.44269504088896338700e+00;  // 1 / ln 2, rounded
constexpr double kSqrtHalf = 0.70710678118654752440;    // the interval [sqrt(1/2), sqrt(2)) of step 1

constexpr double kInf = std::numeric_limits<double>::infinity();

// 2^k as a double, for -1022 <= k <= 1023: its bits.
double two_to(int k) { return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52); }

}  // namespace

double ln(double x) {
  if (x != x || x < 0) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0) return -kInf;
  if (x == kInf) return kInf;
  // Step 1: x = m 2^e with m in [sqrt(1/2), sqrt(2)), from the bits (a subnormal first scaled by 2^54,
  // exactly).
  int e = 0;
  if (x < std::numeric_limits<double>::min()) {
    x = x * 18014398509481984.0;  // 2^54
    e = -54;
  }
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  e += static_cast<int>(bits >> 52) - 1023;
  double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);  // [1, 2)
  if (m >= 2 * kSqrtHalf) {
    m = m * 0.5;  // exact
    ++e;
  }
  // Step 2: ln m = 2 artanh(s), s = (m - 1) / (m + 1), |s| <= 3 - 2 sqrt(2) = 0.1716, by the series
  // 2 (s + s^3/3 + s^5/5 + ...) (Abramowitz and Stegun 4.1.27), summed by Horner's rule in s^2 up to
  // s^23/23: the first term left out is below s^25/25 = 3e-21 of s, far below half an ulp.
  const double s = (m - 1) / (m + 1);
  const double s2 = s * s;
  double sum = 1.0 / 23;
  for (int k = 21; k >= 1; k -= 2) sum = 1.0 / k + s2 * sum;
  const double ln_m = 2 * s * sum;
  // Step 3: ln x = e ln 2 + ln m, the exact e kLn2Hi added last.
  const double de = e;
  return de * kLn2Hi + (ln_m + de * kLn2Lo);
}

double exp_of(double x) {
  if (x != x) return x;
  // Beyond these e^x overflows, or lies below half the least subnormal (2^-1075 = e^-745.13).
  if (x > 709.782712893384) return kInf;
  if (x < -745.2) return 0;
  // Step 1: x = k ln 2 + r, k the nearest integer to x / ln 2, |r| <= ln 2 / 2 (a little more by the
  // rounding of x / ln 2), r = (x - k kLn2Hi) - k kLn2Lo (Cody and Waite's reduction).
  const double q = x * kInvLn2;
  const int k = static_cast<int>(q < 0 ? q - 0.5 : q + 0.5);
  const double dk = k;
  const double r = (x - dk * kLn2Hi) - dk * kLn2Lo;
  // Step 2: e^r by its Taylor series to r^17/17!, Horner's rule: |r| < 0.35 leaves 0.35^18 / 18! =
  // 9e-25 out, below 1e-8 of half an ulp.
  double p = 1.0;
  for (int n = 17; n >= 1; --n) p = 1.0 + p * r / n;
  // Step 3: e^x = e^r 2^k, the power of two in two factors where 2^k alone is out of range.
  if (k > 1023) return p * two_to(1023) * two_to(k - 1023);
  if (k < -1022) return p * two_to(k + 1000) * two_to(-1000);
  return p * two_to(k);
}

double power(double x, double y) { return exp_of(y * ln(x)); }

}  // namespace stackgen::suite
