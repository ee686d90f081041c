// The class tables at every limit, exactly and 0.1 m/s either side (the printed precision).
#include "site/site_class.h"

#include <gtest/gtest.h>

#include <limits>
#include <span>

namespace stackgen::sitecalc {
namespace {

using C = SiteClass;

struct Limit {
  double vs30;
  C below, at, above;  // at vs30 - 0.1, at vs30, at vs30 + 0.1
};

// ASCE 7-16: A > 1500, B 760-1500, C 360-760, D 180-360, E < 180. A limit shared by two ranges
// belongs to the lower class (as 1500 does: A is "greater than"); 180 is D (E is "less than").
const Limit kAsce16[] = {
    {1500, C::kB, C::kB, C::kA},
    {760, C::kC, C::kC, C::kB},
    {360, C::kD, C::kD, C::kC},
    {180, C::kE, C::kD, C::kD},
};
// ASCE 7-22: "> x to y" throughout, E "<= 152": every limit belongs to the lower class.
const Limit kAsce22[] = {
    {1524, C::kB, C::kB, C::kA},  {914, C::kBC, C::kBC, C::kB}, {640, C::kC, C::kC, C::kBC},
    {442, C::kCD, C::kCD, C::kC}, {305, C::kD, C::kD, C::kCD},  {213, C::kDE, C::kDE, C::kD},
    {152, C::kE, C::kE, C::kDE},
};
// EN 1998-1: A > 800, B 360-800, C 180-360, D < 180: 800 is B, 360 is C, 180 is C.
const Limit kEc8[] = {
    {800, C::kB, C::kB, C::kA},
    {360, C::kC, C::kC, C::kB},
    {180, C::kD, C::kC, C::kC},
};

void check(Standard s, std::span<const Limit> limits) {
  for (const Limit& l : limits) {
    SCOPED_TRACE(testing::Message() << standard_name(s) << " at " << l.vs30);
    EXPECT_EQ(site_class(s, l.vs30 - 0.1), l.below);
    EXPECT_EQ(site_class(s, l.vs30), l.at);
    EXPECT_EQ(site_class(s, l.vs30 + 0.1), l.above);
  }
}

TEST(SiteClass, EveryLimitExactlyAndEitherSide) {
  check(Standard::kAsce7_16, kAsce16);
  check(Standard::kAsce7_22, kAsce22);
  check(Standard::kEc8, kEc8);
}

// The class follows the figure as printed: 360.04 shows as 360.0 and is taken as 360; 360.05 shows
// as 360.1. A Vs of 0.360 km/s read in single precision is 360.0000143 m/s.
TEST(SiteClass, TakenFromVs30AsPrinted) {
  EXPECT_EQ(site_class(Standard::kEc8, 360.04), C::kC);
  EXPECT_EQ(site_class(Standard::kEc8, 360.05), C::kB);
  EXPECT_EQ(site_class(Standard::kEc8, static_cast<float>(0.36) * 1000.0), C::kC);
  EXPECT_EQ(site_class(Standard::kAsce7_16, static_cast<float>(0.76) * 1000.0), C::kC);
}

TEST(SiteClass, ExtremesAndNoNumber) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (Standard s : {Standard::kAsce7_16, Standard::kAsce7_22, Standard::kEc8}) {
    EXPECT_EQ(site_class(s, nan), C::kNone);
    EXPECT_EQ(site_class(s, inf), C::kA);
    EXPECT_EQ(site_class(s, 0), s == Standard::kEc8 ? C::kD : C::kE);
  }
}

// ASCE 7 states ft/s: 1,200 ft/s = 365.76 m/s, 2,500 ft/s = 762 m/s, 3,000 ft/s = 914.4 m/s. Between
// the metric and the ft/s limit the two disagree; elsewhere they agree.
TEST(SiteClass, FeetLimitsDisagreeOnlyBetweenTheTwo) {
  struct {
    Standard s;
    double vs30;
    C metric, feet;
  } cases[] = {
      {Standard::kAsce7_16, 363.0, C::kC, C::kD},  {Standard::kAsce7_16, 366.0, C::kC, C::kC},
      {Standard::kAsce7_16, 761.0, C::kB, C::kC},  {Standard::kAsce7_16, 1510.0, C::kA, C::kB},
      {Standard::kAsce7_16, 181.0, C::kD, C::kE},  {Standard::kAsce7_16, 399.3, C::kC, C::kC},
      {Standard::kAsce7_22, 914.2, C::kB, C::kBC}, {Standard::kAsce7_22, 1524.0, C::kB, C::kB},
      {Standard::kAsce7_22, 152.3, C::kDE, C::kE}, {Standard::kAsce7_22, 441.9, C::kCD, C::kCD},
      {Standard::kEc8, 363.0, C::kB, C::kB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << standard_name(c.s) << " " << c.vs30);
    EXPECT_EQ(site_class(c.s, c.vs30), c.metric);
    EXPECT_EQ(feet_class(c.s, c.vs30), c.feet);
  }
}

TEST(SiteClass, NamesAndCodes) {
  EXPECT_EQ(class_code(C::kBC), "BC");
  EXPECT_EQ(class_code(C::kNone), "-");
  EXPECT_EQ(class_name(Standard::kAsce7_22, C::kCD), "dense sand or very stiff clay");
  EXPECT_EQ(class_name(Standard::kAsce7_16, C::kC), "very dense soil and soft rock");
  EXPECT_EQ(class_name(Standard::kEc8, C::kE), "");  // E is decided from the profile, not Vs30
  for (Standard s : {Standard::kAsce7_16, Standard::kAsce7_22, Standard::kEc8}) {
    EXPECT_FALSE(undecided_by_vs(s).empty());
  }
}

}  // namespace
}  // namespace stackgen::sitecalc
