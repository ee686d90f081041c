// The floating-point assumptions of the numeric code, checked in the arithmetic it is built with.
#include "recio/fp_guard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace recio {
namespace {

// A build that fuses multiply and add (-ffp-contract=fast on a machine with fused multiply-add)
// keeps the 2^-60 of the exact product that rounding it first loses.
TEST(FloatingPoint, MultiplyAddIsRoundedTwice) {
  const double a = 1.0 + std::ldexp(1.0, -30);
  const double c = -(1.0 + std::ldexp(1.0, -29));
  EXPECT_EQ(multiply_add(a, a, c), 0.0)
      << "the numeric code is built with contraction into fused multiply-add";
}

}  // namespace
}  // namespace recio
