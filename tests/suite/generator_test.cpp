// The generator of a suite: Philox4x32-10 against the published known answers, the own logarithm and
// exponential against the C library's (an independent computation, within its last places), and the
// draws' distributions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "suite/draws.h"
#include "suite/ieee_math.h"
#include "suite/philox.h"

namespace {

using namespace stackgen::suite;

// The known-answer vectors of Philox4x32-10 published with the Random123 library (its
// tests/kat_vectors: "philox4x32 10 counter key  result").
TEST(Philox, KnownAnswers) {
  struct Case {
    const char* scenario;
    PhiloxCounter counter;
    PhiloxKey key;
    PhiloxCounter result;
  };
  const Case cases[] = {
      {"zeros", {0, 0, 0, 0}, {0, 0}, {0x6627e8d5, 0xe169c58d, 0xbc57ac4c, 0x9b00dbd8}},
      {"all ones",
       {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff},
       {0xffffffff, 0xffffffff},
       {0x408f276d, 0x41c83b0e, 0xa20bc7c6, 0x6d5451fd}},
      {"digits of pi",
       {0x243f6a88, 0x85a308d3, 0x13198a2e, 0x03707344},
       {0xa4093822, 0x299f31d0},
       {0xd16cfe09, 0x94fdcceb, 0x5001e420, 0x24126ea1}},
  };
  for (const Case& c : cases) EXPECT_EQ(philox4x32_10(c.counter, c.key), c.result) << c.scenario;
  static_assert(philox4x32_10({0, 0, 0, 0}, {0, 0})[0] == 0x6627e8d5, "computed at compile time too");
}

// Units in the last place between a and b (both finite, same sign).
double ulps(double a, double b) {
  if (a == b) return 0;
  return std::fabs(a - b) /
         (std::nextafter(std::fabs(b), std::numeric_limits<double>::infinity()) - std::fabs(b));
}

TEST(IeeeMath, WithinAFewUlpsOfTheLibrary) {
  // ln over 1e-300 to 1e300 (and subnormals), exp over -740 to 709, power at the model's own uses.
  double worst_ln = 0, worst_exp = 0, worst_pow = 0;
  for (double x = 1e-310; x < 1e300; x *= 1.0137) worst_ln = std::max(worst_ln, ulps(ln(x), std::log(x)));
  for (double x = 0.5; x < 2; x += 1.0 / 4099)
    worst_ln = std::max(worst_ln, x == 1 ? 0 : ulps(ln(x), std::log(x)));
  for (double x = -740; x < 709; x += 0.0913) worst_exp = std::max(worst_exp, ulps(exp_of(x), std::exp(x)));
  for (double x = -1; x < 1; x += 1.0 / 1031) worst_exp = std::max(worst_exp, ulps(exp_of(x), std::exp(x)));
  for (double z = 0; z < 1e5; z = z * 1.07 + 0.01)
    for (double y : {0.11, 1 / 0.11, 0.344, 0.744, 0.063})
      worst_pow = std::max(worst_pow, ulps(power(z + 10.86, y), std::pow(z + 10.86, y)) /
                                          (1 + std::fabs(y * std::log(z + 10.86))));
  // ln near 1 (s = (m - 1) / (m + 1) rounded twice): 3 ulps. power: exp(y ln x) carries the
  // rounding of y ln x, an ulp of it, into the result as |y ln x| ulps (up to 105 here): counted per
  // unit of 1 + |y ln x|.
  EXPECT_LE(worst_ln, 3);
  EXPECT_LE(worst_exp, 2);
  EXPECT_LE(worst_pow, 3);
}

TEST(IeeeMath, EdgesAndExactValues) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(ln(1), 0);
  EXPECT_EQ(ln(0), -inf);
  EXPECT_EQ(ln(inf), inf);
  EXPECT_TRUE(std::isnan(ln(-1)));
  EXPECT_EQ(ln(0.5), -ln(2));
  EXPECT_EQ(exp_of(0), 1);
  EXPECT_EQ(exp_of(-746), 0);
  EXPECT_EQ(exp_of(710), inf);
  EXPECT_EQ(power(2, 10), 1024);
  EXPECT_GT(exp_of(-745), 0);  // the least subnormal's neighbourhood
}

TEST(Draws, AFunctionOfSeedAndNumberAlone) {
  // The same draws whatever came before, and other draws for another seed, number or stream.
  Draws a(7, 51, Stream::Velocity);
  std::vector<double> first;
  for (int k = 0; k < 9; ++k) first.push_back(a.normal());
  for (std::uint64_t other = 1; other <= 50; ++other) {
    Draws b(7, other, Stream::Velocity);
    for (int k = 0; k < 9; ++k) b.normal();
  }
  Draws again(7, 51, Stream::Velocity);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(again.normal(), first[k]);
  EXPECT_NE(Draws(8, 51, Stream::Velocity).normal(), first[0]);
  EXPECT_NE(Draws(7, 52, Stream::Velocity).normal(), first[0]);
  EXPECT_NE(Draws(7, 51, Stream::Layering).normal(), first[0]);
  EXPECT_NE(Draws(7, 51 + (std::uint64_t{1} << 32), Stream::Velocity).normal(), first[0]);
  // Pinned: the first word of (seed 7, number 51, velocity) is Philox of {51, 0, 0, 2} keyed {7, 0}.
  EXPECT_EQ(Draws(7, 51, Stream::Velocity).word(), philox4x32_10({51, 0, 0, 2}, {7, 0})[0]);
}

TEST(Draws, Distributions) {
  // 200,000 draws of each: the sample mean of a uniform within 5 standard errors of 1/2 (se =
  // sqrt(1/12 / n) = 6.5e-4), of a unit exponential within 5 se of 1 (se = 1/sqrt(n) = 2.2e-3), the
  // normal's mean within 5 se of 0 and its variance within 5 se of 1 (se = sqrt(2/n) = 3.2e-3); the
  // share of normals beyond 1.96 within 5 se of 5 % (se = sqrt(0.05 0.95 / n) = 4.9e-4).
  constexpr int n = 200000;
  Draws d(1, 1, Stream::Velocity);
  double su = 0, se = 0, sz = 0, sz2 = 0, beyond = 0, lowest = 1, highest = 0, widest = 0;
  for (int k = 0; k < n; ++k) {
    const double u = d.uniform();
    lowest = std::min(lowest, u);
    highest = std::max(highest, u);
    su += u;
    se += d.exponential();
    const double z = d.normal();
    sz += z;
    sz2 += z * z;
    beyond += std::fabs(z) > 1.959963985 ? 1 : 0;
    widest = std::max(widest, std::fabs(d.normal(2.0)));
  }
  EXPECT_GT(lowest, 0);
  EXPECT_LT(highest, 1);
  EXPECT_NEAR(su / n, 0.5, 5 * 6.5e-4);
  EXPECT_NEAR(se / n, 1, 5 * 2.2e-3);
  EXPECT_NEAR(sz / n, 0, 5 * 2.2e-3);
  EXPECT_NEAR(sz2 / n - (sz / n) * (sz / n), 1, 5 * 3.2e-3);
  EXPECT_NEAR(beyond / n, 0.05, 5 * 4.9e-4);
  EXPECT_LE(widest, 2.0);  // --truncate 2: every draw within +-2
}

}  // namespace
