#pragma once
// Powers of ten the same on every platform. A platform's std::pow(10.0, k) may be a few units in the
// last place off (seen: k = -2 ... -12 under one C runtime), and std::log10 likewise near a power of
// ten, so a figure, a tick or a tolerance computed with them could differ between builds.
//
//   pow10(3)              1000.0    exact
//   pow10(-2)             0.01      the double nearest to 10^-2
//   decimal_exponent(999) 2         the largest k with pow10(k) <= x
//
// For |k| <= 22, 10^k is a double exactly (10^22 = 2^22 * 5^22 and 5^22 < 2^53), so 1.0 / 10^k is the
// correctly rounded quotient, the double nearest to 10^-k. Beyond, the result is a product or quotient
// of those by basic IEEE operations: not always the nearest double, but the same bytes everywhere.
#include <cmath>

namespace stackgen::sitecalc {

inline constexpr int kExactPow10 = 22;

// k beyond +-400 is taken as +-400 (0 or infinity either way).
constexpr double pow10(long k) {
  if (k > 400) k = 400;
  if (k < -400) k = -400;
  constexpr double kPositive[kExactPow10 + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  double scale = 1.0;
  long n = k < 0 ? -k : k;
  while (n > kExactPow10) {
    scale *= kPositive[kExactPow10];
    n -= kExactPow10;
  }
  scale *= kPositive[n];
  return k < 0 ? 1.0 / scale : scale;
}

// The largest k with pow10(k) <= x, for a finite x > 0 (0 for any other x).
inline int decimal_exponent(double x) {
  if (!(x > 0) || !std::isfinite(x)) return 0;
  int k = 0;
  while (k < 308 && pow10(k + 1) <= x) ++k;
  while (k > -330 && pow10(k) > x) --k;
  return k;
}

}  // namespace stackgen::sitecalc
