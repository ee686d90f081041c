// Powers of ten the same on every platform: the nearest doubles, as the decimal literals give them.
#include "site/powers_of_ten.h"

#include <gtest/gtest.h>

namespace stackgen::sitecalc {
namespace {

TEST(PowersOfTen, NearestDoubleWhereExact) {
  // The compiler rounds each literal correctly: the reference that needs no pow.
  const double literal[] = {
      1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8,
      1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,  1e7,
      1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21, 1e22};
  for (int k = -22; k <= 22; ++k) EXPECT_EQ(pow10(k), literal[k + 22]) << k;
}

TEST(PowersOfTen, BeyondTheExactRangeAndTheEnds) {
  EXPECT_NEAR(pow10(30) / 1e30, 1.0, 1e-15);
  EXPECT_NEAR(pow10(-30) / 1e-30, 1.0, 1e-15);
  EXPECT_EQ(pow10(1000000), pow10(400));  // clamped: infinity, no long loop
  EXPECT_EQ(pow10(-1000000), 0.0);
}

TEST(PowersOfTen, DecimalExponent) {
  struct {
    double x;
    int k;
  } cases[] = {
      {1.0, 0},   {9.999, 0}, {10.0, 1},      {0.1, -1}, {0.0999, -2},
      {0.01, -2}, {123e5, 7}, {1e-300, -300}, {0.0, 0},  {-5.0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(decimal_exponent(c.x), c.k) << c.x;
}

}  // namespace
}  // namespace stackgen::sitecalc
