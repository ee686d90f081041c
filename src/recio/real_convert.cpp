#include "recio/real_convert.h"

#include "recio/fp_guard.h"

namespace recio {
namespace {

// 10^0 to 10^13: each below 2^53, so each is an exact double.
constexpr double kExact[14] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13};

// The doubles nearest to 10^(14h - 56) for h = 0 to 6 (a decimal literal is rounded to nearest).
constexpr double kCoarse[7] = {1e-56, 1e-42, 1e-28, 1e-14, 1e0, 1e14, 1e28};

// The midpoint between the largest single, (2 - 2^-23) x 2^127, and 2^128: 2^103 x (2^25 - 1), an
// exact double. A result above it would round to infinity. It is never met exactly: the ten-digit
// decimal nearest to it, 3.402823568E38, lies 2.0E29 above it, far beyond double-precision error,
// so a result not above the bound always rounds to a finite single.
constexpr double kOverflow = 3.4028235677973366e38;

// The underflow bound as the literal 1.4012984591045735e-45, which is the double 0x1.ffffffep-150,
// just below 2^-149: a result above it and below 2^-149 still rounds to the smallest subnormal.
constexpr double kUnderflow = 1.4012984591045735e-45;

}  // namespace

// The order of the operations below decides the result: the build keeps every product rounded to
// double before the next one (-ffp-contract=off, no fast-math, SSE2 arithmetic, never x87).
bool convert_real(const RealScan& scan, float& out) {
  // Step 1: trailing zero digits are removed; i digits remain (1 to 10: the scan kept at least one
  // significant digit, and the first is never 0). b outside -45 to 39 is out of range at once:
  // 0.D x 10^40 is at least 10^39, above the largest single, and 0.D x 10^-46 is below 10^-46,
  // below half the smallest subnormal.
  int i = scan.count;
  while (i > 1 && scan.digits[i - 1] == 0) --i;
  if (scan.b < -45 || scan.b > 39) return false;

  // Step 2: N formed exactly: the first nine digits as an integer (below 10^9), then x 10 plus the
  // tenth digit (below 10^10 < 2^53, exact).
  std::int64_t first = 0;
  for (int k = 0; k < i && k < 9; ++k) first = first * 10 + scan.digits[k];
  double n = static_cast<double>(first);
  if (i == 10) n = n * 10.0 + scan.digits[9];

  // Step 3: the value is N x 10^q with q = b - i. With h = (q + 56) div 14 (q + 56 lies between 1
  // and 94, since b >= -45, i <= 10 and b <= 39, i >= 1), N is multiplied by the exact 10^(q+56-14h),
  // the product rounded to double, and that by the double nearest to 10^(14h-56), rounded again.
  const int q = static_cast<int>(scan.b) - i;
  const int h = (q + 56) / 14;
  double y = n * kExact[q + 56 - 14 * h];
  y = y * kCoarse[h];

  // Step 4: the bounds.
  if (y > kOverflow) return false;
  if (y <= kUnderflow) return false;

  // Step 5: the sign, then rounding to single precision (to nearest, ties to even); results below
  // the smallest normal single become subnormals.
  if (scan.negative) y = -y;
  out = static_cast<float>(y);
  return true;
}

}  // namespace recio
