// The conversion of scanned significant digits to single precision: N x 10^q formed with two
// double-precision multiplications, checked against the overflow and underflow bounds, then rounded
// to single precision (to nearest, ties to even). It is not correctly rounded by design: a value
// within double-precision error of a single-precision rounding midpoint may round either way.
//
//   D 1234, b 3            -> 123.4f
//   D 34028235, b 39       -> 3.40282347e38f (the largest single)
//   D 15, b -44            -> 1.4e-45f (the smallest subnormal)
//   D 1, b -45 (1.0E-46)   -> out of range         D 1, b 40 (1.0E39) -> out of range
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "recio/fp_guard.h"
#include "recio/real_scan.h"

namespace recio {

// Converts a scan of kind Number. True with the value in `out`; false when it is out of range (out
// untouched).
bool convert_real(const RealScan& scan, float& out);

namespace convert_detail {

// 10^0 to 10^13: each below 2^53, so each is an exact double.
inline constexpr double kExact[14] = {1e0, 1e1, 1e2, 1e3,  1e4,  1e5,  1e6,
                                      1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13};

// The doubles nearest to 10^(14h - 56) for h = 0 to 6 (a decimal literal is rounded to nearest).
inline constexpr double kCoarse[7] = {1e-56, 1e-42, 1e-28, 1e-14, 1e0, 1e14, 1e28};

// The two factors of step 3 for each q + 56 = 14h + r (0 to 94): 10^r and the double nearest to
// 10^(14h-56), looked up at once instead of dividing by 14.
struct Factors {
  double exact;
  double coarse;
};
inline constexpr auto kFactors = [] {
  std::array<Factors, 95> t{};
  for (int k = 0; k < 95; ++k) t[static_cast<std::size_t>(k)] = {kExact[k % 14], kCoarse[k / 14]};
  return t;
}();

// The midpoint between the largest single, (2 - 2^-23) x 2^127, and 2^128: 2^103 x (2^25 - 1), an
// exact double. A result above it would round to infinity. It is never met exactly: the ten-digit
// decimal nearest to it, 3.402823568E38, lies 2.0E29 above it, far beyond double-precision error,
// so a result not above the bound always rounds to a finite single.
inline constexpr double kOverflow = 3.4028235677973366e38;

// The underflow bound as the literal 1.4012984591045735e-45, which is the double 0x1.ffffffep-150,
// just below 2^-149: a result above it and below 2^-149 still rounds to the smallest subnormal.
inline constexpr double kUnderflow = 1.4012984591045735e-45;

}  // namespace convert_detail

// The conversion from step 1's range check on: `n` is N, the i significant digits left after step 1
// removed the trailing zeros, as an integer (1 to 10 digits, the first not 0); b as scanned. Inline,
// so that the layer READ converts without a call; convert_real and the short path both end here.
//
// The order of the operations below decides the result: the build keeps every product rounded to
// double before the next one (-ffp-contract=off, no fast-math, SSE2 arithmetic, never x87).
inline bool convert_digits(std::int64_t n, int i, std::int64_t b, bool negative, float& out) {
  using namespace convert_detail;
  // Step 1 (the rest): b outside -45 to 39 is out of range at once: 0.D x 10^40 is at least 10^39,
  // above the largest single, and 0.D x 10^-46 is below 10^-46, below half the smallest subnormal.
  if (b < -45 || b > 39) return false;

  // Step 2: N is exact in double precision (below 10^10 < 2^53), so converting the integer gives the
  // same double as forming it from the digits in double arithmetic.
  const double nd = static_cast<double>(n);

  // Step 3: the value is N x 10^q with q = b - i. With h = (q + 56) div 14 (q + 56 lies between 1
  // and 94, since b >= -45, i <= 10 and b <= 39, i >= 1), N is multiplied by the exact 10^(q+56-14h),
  // the product rounded to double, and that by the double nearest to 10^(14h-56), rounded again.
  const Factors& factors = kFactors[static_cast<std::size_t>(b - i + 56)];  // q + 56 = b - i + 56
  double y = nd * factors.exact;
  y = y * factors.coarse;

  // Step 4: the bounds.
  if (y > kOverflow) return false;
  if (y <= kUnderflow) return false;

  // Step 5: the sign, then rounding to single precision (to nearest, ties to even); results below
  // the smallest normal single become subnormals.
  if (negative) y = -y;
  out = static_cast<float>(y);
  return true;
}

}  // namespace recio
