// The site figures against hand-computed cases (each computation in the comment above its case).
#include "site/site.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "site/site_class.h"
#include "site/site_json.h"
#include "site/site_text.h"
#include "site/units_check.h"

namespace stackgen::sitecalc {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// h m, Vs km/s, density g/cm3; damping 0.
Model model(std::vector<std::array<double, 3>> layers, double hs_vs, double hs_density) {
  Model m;
  for (auto [h, vs, rho] : layers) m.layers.push_back({h, vs, rho, 0});
  m.halfspace_vs = hs_vs;
  m.halfspace_density = hs_density;
  return m;
}

// The shipped example, in double (as written) and in single precision (as the program reads it).
Model example(bool as_float) {
  auto v = [&](double x) { return as_float ? static_cast<double>(static_cast<float>(x)) : x; };
  return model({{v(4), v(0.18), v(1.8)}, {v(8), v(0.30), v(1.9)}, {v(12.5), v(0.52), v(2.0)}}, v(2.5),
               v(2.4));
}

// The shipped example: layers 4 m/0.18, 8 m/0.30, 12.5 m/0.52 km/s over 2.50 km/s.
//   H  = 4 + 8 + 12.5                                     = 24.5 m
//   t  = 4/180 + 8/300 + 12.5/520
//      = 0.0222222 + 0.0266667 + 0.0240385                = 0.0729274 s
//   Vs,avg = 24.5 / 0.0729274                             = 335.951 m/s
//   T0 = 4 t                                              = 0.291709 s
//   Vs30: 5.5 m of halfspace, 5.5/2500 = 0.0022 s; 30 / (0.0729274 + 0.0022) = 399.322 m/s
//   classes of 399.3: ASCE 7-16 C (360-760), ASCE 7-22 CD (305-442), EN 1998-1 B (360-800)
//   rho Vs: 1.8*180 = 324, 1.9*300 = 570, 2.0*520 = 1040, 2.4*2500 = 6000
//   ratios 570/324 = 1.7593, 1040/570 = 1.8246, 6000/1040 = 5.7692 (the halfspace's, the largest)
//   fmax: 180/16 = 11.25, 300/32 = 9.375, 520/50 = 10.4 Hz (layer 2 the lowest)
//   at 25 Hz: 25/11.25 = 2.2, 25/9.375 = 2.7, 25/10.4 = 2.4: 3 sub-layers each
TEST(SiteFigures, ShippedExampleInDoubleAndAsRead) {
  for (bool as_float : {false, true}) {
    SCOPED_TRACE(as_float ? "single precision" : "double");
    const double tol = as_float ? 1e-4 : 1e-9;  // relative; the float values differ in the 8th digit
    const SiteFigures f = site_figures(example(as_float), {}, 25.0);
    EXPECT_NEAR(f.depth.value, 24.5, 24.5 * tol);
    EXPECT_NEAR(f.travel_time.value, 4.0 / 180 + 8.0 / 300 + 12.5 / 520, 0.073 * tol);
    EXPECT_NEAR(f.vs_avg.value, 335.9507764, 336 * tol);
    EXPECT_NEAR(f.period.value, 0.2917094017, 0.3 * tol);
    EXPECT_NEAR(f.vs30.vs.value, 399.3219491, 400 * tol);
    EXPECT_DOUBLE_EQ(f.vs30.from_halfspace, 5.5);
    EXPECT_EQ(site_class(Standard::kAsce7_16, f.vs30.vs.value), SiteClass::kC);
    EXPECT_EQ(site_class(Standard::kAsce7_22, f.vs30.vs.value), SiteClass::kCD);
    EXPECT_EQ(site_class(Standard::kEc8, f.vs30.vs.value), SiteClass::kB);
    ASSERT_EQ(f.interfaces.size(), 3u);
    const double ratios[] = {570.0 / 324, 1040.0 / 570, 6000.0 / 1040};
    const double depths[] = {4, 12, 24.5};
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(f.interfaces[i].ratio.value, ratios[i], ratios[i] * tol);
      EXPECT_NEAR(f.interfaces[i].depth.value, depths[i], depths[i] * tol);
    }
    EXPECT_EQ(f.interfaces[2].lower, kHalfspace);
    EXPECT_EQ(f.strongest, 2);
    EXPECT_TRUE(f.inversions.empty());
    ASSERT_EQ(f.frequencies.size(), 3u);
    const double fmax[] = {11.25, 9.375, 10.4};
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(f.frequencies[i].fmax.value, fmax[i], fmax[i] * tol);
      EXPECT_TRUE(f.frequencies[i].too_thick);
      EXPECT_EQ(f.frequencies[i].sublayers, 3);
    }
    EXPECT_EQ(f.weakest, 1);
    EXPECT_EQ(f.too_thick, 3);
    EXPECT_FALSE(f.ec8_e.flagged);
    EXPECT_TRUE(f.issues.empty());
  }
}

struct Case {
  const char* name;
  Model m;
  double h, t0, vs30, from_halfspace;  // m, s, m/s, m
  SiteClass asce16, asce22, ec8;
  bool type_e;
};

// Hand computations:
// uniform      30 m of 0.25 over 1.0: t = 30/250 = 0.12 s, T0 = 0.48 s, Vs30 = 250 m/s
// shallow      10 m of 0.20 over 0.9: 30 / (10/200 + 20/900) = 30 / 0.0722222 = 415.385 m/s;
//              T0 = 4 * 0.05 = 0.2 s; 10 m of Vs <= 360 over Vs > 800: type E
// shallow-800  the same over 0.8: 30 / (0.05 + 0.025) = 400 m/s; 800 is not above 800: no E
// inversion    5 m 0.30, 5 m 0.20, 20 m 0.40 over 1.2: t = 0.0166667 + 0.025 + 0.05 = 0.0916667 s,
//              Vs30 = 30 / 0.0916667 = 327.273 m/s, T0 = 0.366667 s
// travel-time  2 m 0.40, 8 m 0.72, 20 m 1.07 over 1.5: the arithmetic mean over 30 m is
//              (2*400 + 8*720 + 20*1070) / 30 = 27960 / 30 = 932 m/s (ASCE 7-22 B), the
//              travel-time mean 30 / (0.005 + 0.0111111 + 0.0186916) = 30 / 0.0348027 = 862.002 m/s
//              (ASCE 7-22 BC): the library gives the latter
// deep-stiff   8 m 0.15 over 12 m 0.9 over 1.5: 30 / (8/150 + 12/900 + 10/1500) = 30 / 0.0733333
//              = 409.091 m/s; 8 m soft over material above 800 m/s from 8 m: type E
// no-layers    the halfspace alone, 0.8: Vs30 = 800, H = 0, no period
const Case kCases[] = {
    {"uniform", model({{30, 0.25, 2.0}}, 1.0, 2.2), 30, 0.48, 250, 0, SiteClass::kD, SiteClass::kD,
     SiteClass::kC, false},
    {"shallow", model({{10, 0.20, 1.8}}, 0.9, 2.2), 10, 0.2, 30 / (0.05 + 20.0 / 900), 20, SiteClass::kC,
     SiteClass::kCD, SiteClass::kB, true},
    {"shallow-800", model({{10, 0.20, 1.8}}, 0.8, 2.2), 10, 0.2, 400, 20, SiteClass::kC, SiteClass::kCD,
     SiteClass::kB, false},
    {"inversion", model({{5, 0.30, 1.9}, {5, 0.20, 1.8}, {20, 0.40, 2.0}}, 1.2, 2.3), 30, 4 * 0.0916666667,
     327.2727273, 0, SiteClass::kD, SiteClass::kCD, SiteClass::kC, false},
    {"travel-time", model({{2, 0.40, 2.0}, {8, 0.72, 2.1}, {20, 1.07, 2.2}}, 1.5, 2.4), 30,
     4 * (2.0 / 400 + 8.0 / 720 + 20.0 / 1070), 862.0020886, 0, SiteClass::kB, SiteClass::kBC, SiteClass::kA,
     false},
    {"deep-stiff", model({{8, 0.15, 1.7}, {12, 0.9, 2.2}}, 1.5, 2.4), 20, 4 * (8.0 / 150 + 12.0 / 900),
     30 / (8.0 / 150 + 12.0 / 900 + 10.0 / 1500), 10, SiteClass::kC, SiteClass::kCD, SiteClass::kB, true},
};

TEST(SiteFigures, HandComputedProfiles) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const SiteFigures f = site_figures(c.m);
    ASSERT_TRUE(f.depth.known && f.period.known && f.vs30.vs.known);
    EXPECT_NEAR(f.depth.value, c.h, 1e-9);
    EXPECT_NEAR(f.period.value, c.t0, 1e-9);
    EXPECT_NEAR(f.vs_avg.value, c.h / (c.t0 / 4), 1e-6);
    EXPECT_NEAR(f.vs30.vs.value, c.vs30, 1e-6);
    EXPECT_NEAR(f.vs30.from_halfspace, c.from_halfspace, 1e-12);
    EXPECT_EQ(site_class(Standard::kAsce7_16, f.vs30.vs.value), c.asce16);
    EXPECT_EQ(site_class(Standard::kAsce7_22, f.vs30.vs.value), c.asce22);
    EXPECT_EQ(site_class(Standard::kEc8, f.vs30.vs.value), c.ec8);
    EXPECT_EQ(f.ec8_e.flagged, c.type_e);
    EXPECT_TRUE(f.issues.empty());
  }
}

TEST(SiteFigures, ArithmeticMeanIsNotVs30) {
  // The travel-time case: 932 m/s would be class B of ASCE 7-22, the correct 862 m/s is BC.
  const SiteFigures f = site_figures(kCases[4].m);
  EXPECT_NEAR(f.vs30.vs.value, 862.0, 0.05);
  EXPECT_EQ(site_class(Standard::kAsce7_22, 932), SiteClass::kB);
  EXPECT_EQ(site_class(Standard::kAsce7_22, f.vs30.vs.value), SiteClass::kBC);
}

// The inversion case: rho Vs 1.9*300 = 570, 1.8*200 = 360, 2.0*400 = 800, 2.3*1200 = 2760; ratios
// 360/570 = 0.6316 (the inversion at 5 m), 800/360 = 2.2222, 2760/800 = 3.45 (the largest). A
// halfspace softer than the last layer is an inversion too.
TEST(SiteFigures, InversionsAndImpedanceRatios) {
  SiteFigures f = site_figures(kCases[3].m);
  ASSERT_EQ(f.interfaces.size(), 3u);
  EXPECT_NEAR(f.interfaces[0].ratio.value, 360.0 / 570, 1e-12);
  EXPECT_NEAR(f.interfaces[1].ratio.value, 800.0 / 360, 1e-12);
  EXPECT_NEAR(f.interfaces[2].ratio.value, 2760.0 / 800, 1e-12);
  EXPECT_EQ(f.strongest, 2);
  ASSERT_EQ(f.inversions.size(), 1u);
  EXPECT_EQ(f.inversions[0].upper, 1);
  EXPECT_EQ(f.inversions[0].lower, 2);
  EXPECT_DOUBLE_EQ(f.inversions[0].depth.value, 5);
  EXPECT_DOUBLE_EQ(f.inversions[0].vs_upper, 300);
  EXPECT_DOUBLE_EQ(f.inversions[0].vs_lower, 200);

  f = site_figures(model({{10, 0.5, 2.0}}, 0.4, 2.0));
  ASSERT_EQ(f.inversions.size(), 1u);
  EXPECT_EQ(f.inversions[0].lower, kHalfspace);
  EXPECT_DOUBLE_EQ(f.inversions[0].depth.value, 10);
}

// VsZ over the requested depths, for the example: Vs10 = 10 / (4/180 + 6/300) = 10 / 0.0422222 =
// 236.842; Vs4 = 180 exactly (the layer's own); Vs30.48 = 30.48 / (0.0729274 + 5.98/2500) = 404.72
// (5.98 m of halfspace).
TEST(SiteFigures, AverageOverRequestedDepths) {
  const double depths[] = {10, 4, 30.48};
  const SiteFigures f = site_figures(example(false), depths);
  ASSERT_EQ(f.at_depths.size(), 3u);
  EXPECT_NEAR(f.at_depths[0].vs.value, 10 / (4.0 / 180 + 6.0 / 300), 1e-9);
  EXPECT_EQ(f.at_depths[0].from_halfspace, 0);
  EXPECT_NEAR(f.at_depths[1].vs.value, 180, 1e-9);
  EXPECT_NEAR(f.at_depths[2].vs.value, 30.48 / (0.07292735042735043 + 5.98 / 2500), 1e-9);
  EXPECT_NEAR(f.at_depths[2].from_halfspace, 5.98, 1e-12);
}

// fmax of 4 m at 0.18 km/s is 11.25 Hz: a target of exactly that is carried; above it, n sub-layers
// carry n * 11.25 Hz, so 22.5 Hz needs 2 and 22.51 Hz 3. 30 m at 0.25: 250/120 = 2.0833 Hz, 25 Hz
// needs exactly 12 (12 * 2.0833 = 25.000000000000004 in double, 11 give 22.9).
TEST(SiteFigures, SubLayersForTargetFrequency) {
  struct {
    Model m;
    double target;
    bool too_thick;
    std::int64_t sublayers;
  } cases[] = {
      {model({{4, 0.18, 1.8}}, 1, 2), 11.25, false, 1},
      {model({{4, 0.18, 1.8}}, 1, 2), 11.26, true, 2},
      {model({{4, 0.18, 1.8}}, 1, 2), 22.5, true, 2},
      {model({{4, 0.18, 1.8}}, 1, 2), 22.51, true, 3},
      {model({{4, static_cast<float>(0.18), 1.8}}, 1, 2), 11.25, false, 1},  // 11.2500004 as read
      {model({{30, 0.25, 2.0}}, 1, 2), 25, true, 12},
      {model({{1e6, 0.001, 2.0}}, 1, 2), 1000, true, 0},    // 4e9 sub-layers: above kMaxSublayers
      {model({{1, 1e-290, 2.0}}, 1, 2), 25, true, 0},       // fmax 2.5e-288 Hz: no endless count
      {model({{1, 1e-290, 2.0}}, 1, 2), 1e-300, false, 1},  // a target of 0.00 Hz as printed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const SiteFigures f = site_figures(c.m, {}, c.target);
    ASSERT_EQ(f.frequencies.size(), 1u);
    EXPECT_EQ(f.frequencies[0].too_thick, c.too_thick);
    EXPECT_EQ(f.frequencies[0].sublayers, c.sublayers);
    EXPECT_EQ(f.too_thick, c.too_thick ? 1 : 0);
  }
}

// Values that cannot be used: what is computed, what not, and the issue that says why.
struct Bad {
  const char* name;
  Model m;
  bool h, t0, vs10, vs30;  // known
  std::vector<Fault> faults;
  double vs30_value;  // when known
};

// zero-middle: 10 m 0.2, 0 m, 20 m 0.4: Vs30 = 30 / (0.05 + 0.05) = 300; the 0 m layer left out
const Bad kBad[] = {
    {"no-layers", model({}, 0.8, 2.0), true, false, true, true, {}, 800},
    {"zero-middle",
     model({{10, 0.2, 1.8}, {0, 5, 2}, {20, 0.4, 2.0}}, 1, 2),
     true,
     true,
     true,
     true,
     {Fault::kThicknessZero},
     300},
    {"negative-thickness",
     model({{10, 0.2, 1.8}, {-3, 0.3, 1.9}, {20, 0.4, 2.0}}, 1, 2),
     false,
     false,
     true,
     false,
     {Fault::kThicknessNegative},
     0},
    {"infinite-thickness",
     model({{kInf, 0.2, 1.8}}, 1, 2),
     false,
     false,
     false,
     false,
     {Fault::kThicknessNotFinite},
     0},
    {"nan-thickness",
     model({{kNaN, 0.2, 1.8}}, 1, 2),
     false,
     false,
     false,
     false,
     {Fault::kThicknessNotFinite},
     0},
    {"zero-vs",
     model({{10, 0.2, 1.8}, {3, 0, 1.9}, {20, 0.4, 2.0}}, 1, 2),
     true,
     false,
     true,
     false,
     {Fault::kVsNotPositive},
     0},
    {"nan-vs",
     model({{10, 0.2, 1.8}, {3, kNaN, 1.9}}, 1, 2),
     true,
     false,
     true,
     false,
     {Fault::kVsNotFinite},
     0},
    {"halfspace-vs-0", model({{10, 0.2, 1.8}}, 0, 2), true, true, true, false, {Fault::kVsNotPositive}, 0},
    {"density-0",
     model({{10, 0.2, 0}}, 1, kNaN),
     true,
     true,
     true,
     true,
     {Fault::kDensityNotPositive, Fault::kDensityNotFinite},
     30 / (0.05 + 20.0 / 1000)},
    {"depth-overflow",
     model({{1e308, 0.2, 1.8}, {1e308, 0.2, 1.8}}, 1, 2),
     false,
     false,
     true,
     true,
     {Fault::kOutOfRange},
     200},
    {"vs-overflow",
     model({{10, 1e306, 1.8}, {20, 1e306, 1.8}}, 1e306, 2),
     true,
     false,
     false,
     false,
     {Fault::kOutOfRange},
     0},
};

TEST(SiteFigures, UnusableValuesAreReportedNotDividedBy) {
  for (const Bad& c : kBad) {
    SCOPED_TRACE(c.name);
    const double depths[] = {10};
    const SiteFigures f = site_figures(c.m, depths, 25.0);
    EXPECT_EQ(f.depth.known, c.h);
    EXPECT_EQ(f.period.known, c.t0);
    EXPECT_EQ(f.at_depths[0].vs.known, c.vs10);
    EXPECT_EQ(f.vs30.vs.known, c.vs30);
    if (c.vs30) {
      EXPECT_NEAR(f.vs30.vs.value, c.vs30_value, 1e-9);
    }
    std::vector<Fault> faults;
    for (const Issue& i : f.issues) faults.push_back(i.fault);
    EXPECT_EQ(faults, c.faults);
    // Every figure is finite, and every unknown one names an issue unless there is no column.
    for (const Figure* x : {&f.depth, &f.travel_time, &f.vs_avg, &f.period, &f.vs30.vs, &f.at_depths[0].vs}) {
      EXPECT_TRUE(std::isfinite(x->value));
      if (!x->known && !(f.depth.known && f.depth.value == 0)) {
        EXPECT_GE(x->issue, 0);
        EXPECT_LT(x->issue, static_cast<int>(f.issues.size()));
      }
    }
    for (const Interface& x : f.interfaces) EXPECT_TRUE(std::isfinite(x.ratio.value));
    for (const LayerFrequency& lf : f.frequencies) EXPECT_TRUE(std::isfinite(lf.fmax.value));
  }
}

TEST(SiteFigures, NoLayersHasNoPeriodButAVs30) {
  const SiteFigures f = site_figures(model({}, 0.8, 2.0));
  EXPECT_EQ(f.depth.value, 0);
  EXPECT_FALSE(f.vs_avg.known);
  EXPECT_EQ(f.vs_avg.issue, -1);  // no issue: there is simply no column
  EXPECT_DOUBLE_EQ(f.vs30.from_halfspace, 30);
  EXPECT_TRUE(f.interfaces.empty());
  EXPECT_TRUE(f.frequencies.empty());
}

TEST(SiteFigures, BadRequestsAreIssues) {
  const double depths[] = {0, -5, kNaN, 10};
  const SiteFigures f = site_figures(example(false), depths, 0.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(f.at_depths[i].vs.known);
    EXPECT_EQ(f.issues[f.at_depths[i].vs.issue].fault, Fault::kDepthNotPositive);
  }
  EXPECT_TRUE(f.at_depths[3].vs.known);
  EXPECT_FALSE(f.target.has_value());
  int target_issues = 0;
  for (const Issue& i : f.issues) target_issues += i.fault == Fault::kTargetNotPositive;
  EXPECT_EQ(target_issues, 1);
  for (const LayerFrequency& lf : f.frequencies) EXPECT_FALSE(lf.too_thick);
}

// The places of the values at fault are carried through to the issues.
TEST(SiteFigures, IssuesCarryThePlaceOfTheValue) {
  Model m = model({{10, 0.2, 1.8}, {-3, 0.3, 1.9}}, 0, 2);
  m.layers[1].thickness_place = 17;
  m.halfspace_vs_place = 3;
  const SiteFigures f = site_figures(m);
  ASSERT_EQ(f.issues.size(), 2u);
  EXPECT_EQ(f.issues[0].layer, 2);
  EXPECT_EQ(f.issues[0].place, 17);
  EXPECT_EQ(f.issues[1].layer, kHalfspace);
  EXPECT_EQ(f.issues[1].place, 3);
}

// Ground type E: the cover over the material above 800 m/s, 5 to 20 m inclusive, as printed.
TEST(SiteFigures, Ec8GroundTypeEAtItsLimits) {
  struct {
    double cover, soft_vs, hs_vs;
    bool flagged;
  } cases[] = {
      {5, 0.2, 0.9, true},
      {20, 0.2, 0.9, true},
      {4.99, 0.2, 0.9, false},
      {20.01, 0.2, 0.9, false},
      {10, 0.36, 0.9, true},
      {10, 0.3601, 0.9, false},
      {10, 0.2, 0.8, false},
      {10, 0.2, 0.8001, true},
      {10, 0.2, 0.80001,
       false},  // 800.01 m/s is 800.0 as printed     {10, static_cast<float>(0.36), 0.9, true},
      {10, 0.2, static_cast<float>(0.8), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cover << " m of " << c.soft_vs << " over " << c.hs_vs);
    const SiteFigures f = site_figures(model({{c.cover, c.soft_vs, 1.8}}, c.hs_vs, 2.2));
    EXPECT_EQ(f.ec8_e.flagged, c.flagged);
  }
  // A stiff layer over a softer halfspace is no base; one that reaches the halfspace is.
  EXPECT_FALSE(site_figures(model({{10, 0.2, 1.8}, {10, 0.9, 2}}, 0.5, 2.2)).ec8_e.flagged);
  const SiteFigures f = site_figures(model({{10, 0.2, 1.8}, {10, 0.9, 2}, {10, 1.2, 2}}, 1.5, 2.2));
  EXPECT_TRUE(f.ec8_e.flagged);
  EXPECT_DOUBLE_EQ(f.ec8_e.cover, 10);
  // An unusable value: not decided.
  EXPECT_FALSE(site_figures(model({{10, kNaN, 1.8}}, 1.5, 2.2)).ec8_e.decided);
}

// Random models drawn from values at the edges (0, negatives, NaN, infinities, the extremes of double,
// class limits): no crash, no figure that is not finite, every issue index in range, and the text,
// the summary and the JSON are written (under the sanitizers in ./test).
TEST(SiteFigures, EdgeValuesNeverCrash) {
  const double pool[] = {
      0,    -1,   kNaN, kInf, -kInf, 1e-300, 1e300, 1e308, 5e-324, 0.2,
      0.36, 0.76, 5,    30,   4,     12.5,   0.8,   2.5,   -0.0,   static_cast<float>(0.36)};
  std::mt19937 rng(19);
  auto pick = [&] { return pool[rng() % std::size(pool)]; };
  for (int n = 0; n < 3000; ++n) {
    Model m;
    const int layers = static_cast<int>(rng() % 7);
    for (int i = 0; i < layers; ++i) m.layers.push_back({pick(), pick(), pick(), pick(), i, i, i, i});
    m.halfspace_vs = pick();
    m.halfspace_density = pick();
    const double depths[] = {pick(), pick()};
    const std::optional<double> target = rng() % 2 ? std::optional<double>(pick()) : std::nullopt;
    const SiteFigures f = site_figures(m, depths, target);
    const int issues = static_cast<int>(f.issues.size());
    auto ok = [&](const Figure& x) {
      EXPECT_TRUE(std::isfinite(x.value));
      EXPECT_TRUE(x.issue >= -1 && x.issue < issues);
      if (x.known) {
        EXPECT_EQ(x.issue, -1);
      }
    };
    for (const Figure* x : {&f.depth, &f.travel_time, &f.vs_avg, &f.period, &f.vs30.vs}) ok(*x);
    for (const DepthAverage& a : f.at_depths) ok(a.vs);
    for (const Interface& x : f.interfaces) {
      ok(x.ratio);
      ok(x.depth);
    }
    for (const LayerFrequency& l : f.frequencies) {
      ok(l.fmax);
      ok(l.top);
      EXPECT_GE(l.sublayers, 0);
    }
    EXPECT_TRUE(f.strongest >= -1 && f.strongest < static_cast<int>(f.interfaces.size()));
    EXPECT_TRUE(f.weakest >= -1 && f.weakest < static_cast<int>(f.frequencies.size()));
    const std::string_view titles[] = {"ft", "m/s"};
    const UnitsVerdict u = units_plausibility(m, titles);
    EXPECT_FALSE(site_block(f, u, [](Place p) { return std::to_string(p); }).empty());
    EXPECT_FALSE(summary_line("x.ctl", f, u, 0, 0).empty());
    JsonWriter w;
    write_site_json(w, f, u, [](JsonWriter& j, Place p) { j.integer(p); });
    EXPECT_EQ(w.text().find('\n'), std::string::npos);
    if (HasFailure()) {
      ADD_FAILURE() << "model " << n;
      break;
    }
  }
}

}  // namespace
}  // namespace stackgen::sitecalc
