// The transfer function against closed forms (each derived in the comment above its test).
#include "site/transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "site/site.h"
#include "site/site_text.h"

namespace stackgen::sitecalc {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

Column one_layer(double h, double vs, double rho, double xi, double hs_vs, double hs_rho) {
  return Column{{{h, vs, rho, xi}}, hs_vs, hs_rho};
}

// The same column with every layer split into n equal sub-layers.
Column split(const Column& c, int n) {
  Column out = c;
  out.layers.clear();
  for (const SoilLayer& l : c.layers)
    for (int k = 0; k < n; ++k) out.layers.push_back({l.thickness / n, l.vs, l.density, l.xi});
  return out;
}

// One undamped layer over an elastic halfspace (Kramer 1996, eq. 7.39):
//   |F| = 1 / sqrt(cos^2(kH) + alpha^2 sin^2(kH)),  k = omega / Vs,  alpha = rho1 Vs1 / (rho2 Vs2),
// largest where cos(kH) = 0: kH = (2n - 1) pi / 2, f_n = (2n - 1) Vs / (4H), |F| = 1 / alpha.
// Within the halfspace (its top moves with A + B, the surface with 2A'): 1 / |cos(kH)|.
TEST(TransferFunction, UniformUndampedLayerPeaksAtOddQuarterWavelengths) {
  struct Case {
    const char* scenario;
    double h, vs, rho, hs_vs, hs_rho;
  };
  const Case cases[] = {
      {"20 m of 200 over 2000 m/s", 20, 200, 2.0, 2000, 2.0},
      {"10 m of 150 over 900 m/s, densities differ", 10, 150, 1.7, 900, 2.3},
      {"60 m of 400 over 1200 m/s", 60, 400, 2.0, 1200, 2.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    const Column col = one_layer(c.h, c.vs, c.rho, 0, c.hs_vs, c.hs_rho);
    const double alpha = c.rho * c.vs / (c.hs_rho * c.hs_vs);
    for (double hz : {0.37, 1.0, 2.2, 5.9, 13.1, 31.0}) {
      const double kh = 2 * kPi * hz * c.h / c.vs;
      const Response r = response(col, hz);
      const double sn = std::sin(kh), cs = std::cos(kh);
      EXPECT_NEAR(r.outcrop, 1 / std::sqrt(cs * cs + alpha * alpha * sn * sn), 1e-9 * r.outcrop);
      EXPECT_NEAR(r.within, 1 / std::fabs(cs), 1e-9 * r.within);
    }
    const Transfer t = transfer_function(col, 50);
    ASSERT_TRUE(t.computed);
    ASSERT_GE(t.peaks.size(), 2u);
    for (std::size_t n = 1; n <= t.peaks.size(); ++n) {
      const double fn = (2.0 * static_cast<double>(n) - 1) * c.vs / (4 * c.h);
      EXPECT_NEAR(t.peaks[n - 1].hz, fn, fn * (n <= 2 ? 1e-6 : 1e-3)) << "peak " << n;
      EXPECT_NEAR(t.peaks[n - 1].amplification, 1 / alpha, (n <= 2 ? 1e-9 : 1e-4) / alpha) << "peak " << n;
    }
    EXPECT_EQ(t.peaks.size(), static_cast<std::size_t>(std::floor((50 * 4 * c.h / c.vs + 1) / 2)));
  }
}

// One damped layer over an elastic halfspace, exactly (Kramer 1996, eq. 7.37 and after): with
// G* = G (1 + 2 i xi), v* = Vs sqrt(1 + 2 i xi), k* = omega / v* and alpha* = rho1 v* / (rho2 Vs2),
//   F = 1 / (cos(k* H) + i alpha* sin(k* H)),
// evaluated here with the library's complex cos and sin, not through the propagator.
// Over a rigid base (alpha* -> 0) with small xi, k* ~ k (1 - i xi) and
//   |cos(kH - i xi kH)|^2 = cos^2(kH) cosh^2(xi kH) + sin^2(kH) sinh^2(xi kH)
//                         = cos^2(kH) + sinh^2(xi kH) ~ cos^2(kH) + (xi kH)^2,
// Kramer's eq. 7.36, |F| ~ 1 / sqrt(cos^2(kH) + (xi kH)^2): at the n-th peak 2 / ((2n - 1) pi xi), to
// O(xi^2) relative.
TEST(TransferFunction, UniformDampedLayerFollowsTheClosedForms) {
  struct Case {
    const char* scenario;
    double h, vs, rho, xi, hs_vs, hs_rho;
  };
  const Case cases[] = {
      {"20 m of 200 over 2000 m/s, 5 %", 20, 200, 2.0, 0.05, 2000, 2.0},
      {"15 m of 120 over 800 m/s, 2 %", 15, 120, 1.8, 0.02, 800, 2.2},
      {"30 m of 300 over 600 m/s, 10 %", 30, 300, 2.0, 0.10, 600, 2.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    const Column col = one_layer(c.h, c.vs, c.rho, c.xi, c.hs_vs, c.hs_rho);
    const Complex v = c.vs * std::sqrt(Complex(1, 2 * c.xi));
    const Complex alpha = c.rho * v / (c.hs_rho * c.hs_vs);
    for (double hz : {0.2, 1.0, 2.5, 4.4, 7.5, 19.0, 45.0}) {
      const Complex kh = 2 * kPi * hz * c.h / v;
      const Complex f = 1.0 / (std::cos(kh) + Complex(0, 1) * alpha * std::sin(kh));
      const Response r = response(col, hz);
      EXPECT_NEAR(r.outcrop, std::abs(f), 1e-9 * std::abs(f)) << hz << " Hz";
      EXPECT_NEAR(r.within, 1 / std::abs(std::cos(kh)), 1e-9 * r.within) << hz << " Hz";
    }
  }
  // Nearly rigid base (alpha 1e-5), 2 %: the peaks of eq. 7.36 to within (xi pi / 2)^2 ~ 0.1 %.
  const double xi = 0.02;
  const Transfer t = transfer_function(one_layer(20, 200, 2.0, xi, 2e7, 2.0), 12);
  ASSERT_GE(t.peaks.size(), 2u);
  for (int n = 1; n <= 2; ++n) {
    const double expected = 2 / ((2 * n - 1) * kPi * xi);
    EXPECT_NEAR(t.peaks[n - 1].amplification, expected, expected * 3e-3 * n * n) << "peak " << n;
    EXPECT_NEAR(t.peaks[n - 1].hz, (2 * n - 1) * 2.5, (2 * n - 1) * 2.5 * 1e-3) << "peak " << n;
  }
}

// A layer split into equal sub-layers of its own material is the same column: the products of the
// sub-layers' propagators equal the layer's (cos and sin of a sum), to the rounding of each step.
TEST(TransferFunction, SplitLayersGiveTheSameFunction) {
  const Column col{{{4, 180, 1.8, 0.05}, {8, 300, 1.9, 1.0 / 30}, {12.5, 520, 2.0, 0.02}}, 2500, 2.4};
  const Transfer whole = transfer_function(col, 50);
  for (int n : {2, 5, 50}) {
    SCOPED_TRACE(n);
    const Column parts = split(col, n);
    for (const TransferPoint& p : whole.points) {
      const Response r = response(parts, p.hz);
      EXPECT_NEAR(r.outcrop, p.outcrop, 1e-9 * p.outcrop) << p.hz << " Hz";
      EXPECT_NEAR(r.within, p.within, 1e-9 * p.within) << p.hz << " Hz";
    }
    // A peak is flat at its top: its height agrees to 1e-9, its place to the search's 1e-7.
    const Transfer t = transfer_function(parts, 50);
    ASSERT_EQ(t.peaks.size(), whole.peaks.size());
    for (std::size_t i = 0; i < whole.peaks.size(); ++i) {
      EXPECT_NEAR(t.peaks[i].amplification, whole.peaks[i].amplification,
                  1e-9 * whole.peaks[i].amplification);
      EXPECT_NEAR(t.peaks[i].hz, whole.peaks[i].hz, 1e-7 * whole.peaks[i].hz);
    }
  }
}

// Two undamped layers (a1 = k1 h1, a2 = k2 h2, Z = rho Vs), by hand: at the interface u = cos a1,
// s = tau / omega = -Z1 sin a1; at the halfspace's top
//   u_b = cos a1 cos a2 - (Z1 / Z2) sin a1 sin a2,   s_b = -Z1 sin a1 cos a2 - Z2 cos a1 sin a2,
// and surface / outcrop = 1 / |u_b - i s_b / Z_b| = 1 / sqrt(u_b^2 + (s_b / Z_b)^2).
// Over a rigid base the first mode has u_b = 0: tan(a1) tan(a2) = Z2 / Z1. The guide's column, 10 m
// at 100 m/s over 10 m at 400 m/s (equal densities): tan(0.1 omega) tan(0.025 omega) = 4, omega =
// 14.745 rad/s, f0 = 2.3468 Hz (T0 = 4 sum(h / Vs) = 0.50 s says 2.00 Hz).
TEST(TransferFunction, TwoLayersAgainstTheHandDerivedCase) {
  const double h1 = 10, v1 = 100, r1 = 1.9, h2 = 10, v2 = 400, r2 = 2.1, vb = 1500, rb = 2.4;
  const Column col{{{h1, v1, r1, 0}, {h2, v2, r2, 0}}, vb, rb};
  const double z1 = r1 * v1, z2 = r2 * v2, zb = rb * vb;
  for (double hz : {0.5, 1.7, 2.3, 3.9, 8.8, 21.0}) {
    const double w = 2 * kPi * hz, a1 = w * h1 / v1, a2 = w * h2 / v2;
    const double ub = std::cos(a1) * std::cos(a2) - z1 / z2 * std::sin(a1) * std::sin(a2);
    const double sb = -z1 * std::sin(a1) * std::cos(a2) - z2 * std::cos(a1) * std::sin(a2);
    const Response r = response(col, hz);
    EXPECT_NEAR(r.outcrop, 1 / std::hypot(ub, sb / zb), 1e-9 * r.outcrop) << hz << " Hz";
    EXPECT_NEAR(r.within, 1 / std::fabs(ub), 1e-9 * r.within) << hz << " Hz";
  }
  // The rigid base: the root of tan(0.1 w) tan(0.025 w) = 4 below the first pole (0.1 w < pi / 2), by
  // bisection.
  double lo = 1, hi = kPi / 2 / 0.1 - 1e-9;
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    (std::tan(0.1 * mid) * std::tan(0.025 * mid) < 4 ? lo : hi) = mid;
  }
  const double f0 = lo / (2 * kPi);
  EXPECT_NEAR(f0, 2.3468, 1e-4);
  const Transfer t = transfer_function(Column{{{10, 100, 2, 0}, {10, 400, 2, 0}}, 4e7, 2}, 5);
  ASSERT_FALSE(t.peaks.empty());
  EXPECT_NEAR(t.peaks[0].hz, f0, f0 * 1e-6);
}

TEST(TransferFunction, GridPlacesEveryFrequencyWithinHalfAPercent) {
  const Transfer t = transfer_function(one_layer(20, 200, 2, 0.05, 2000, 2), 50);
  ASSERT_TRUE(t.computed);
  EXPECT_EQ(t.points.front().hz, 0.1);
  EXPECT_EQ(t.points.back().hz, 50);
  for (std::size_t i = 1; i < t.points.size(); ++i) {
    EXPECT_GT(t.points[i].hz, t.points[i - 1].hz);
    EXPECT_LE(t.points[i].hz / t.points[i - 1].hz, 1.0097);
  }
  // A flat function (the layer is of the halfspace's rock) has no peak; a deep soft column whose
  // first peak lies below 0.1 Hz says so.
  EXPECT_TRUE(transfer_function(one_layer(20, 2000, 2, 0, 2000, 2), 50).peaks.empty());
  const Transfer deep = transfer_function(one_layer(1000, 200, 2, 0.02, 2000, 2), 50);  // f0 0.05 Hz
  EXPECT_TRUE(deep.peak_below_low);
  // The CSV: a header and a line per point.
  const std::string csv = transfer_csv(t);
  EXPECT_TRUE(csv.starts_with("frequency_Hz,surface_outcrop,surface_within\r\n0.1,"));
  EXPECT_EQ(static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')), t.points.size() + 1);
}

// n layers drawn by the generator of bench/check_modes (Park and Miller's 16807, so every platform has
// the same column): thickness from `h_lo` to `h_hi` m, Vs 100 to 3500 m/s, density 1.5 to 2.9, damping
// ratio 0 to 10 %.
Column drawn(int n, double h_lo, double h_hi, std::uint64_t seed) {
  Column c{{}, 3200, 2.6};
  auto next = [&] {
    seed = seed * 16807 % 2147483647;
    return static_cast<double>(seed) / 2147483647;
  };
  for (int i = 0; i < n; ++i) {
    const double h = h_lo + (h_hi - h_lo) * next(), vs = 100 + 3400 * next(), rho = 1.5 + 1.4 * next();
    c.layers.push_back({h, vs, rho, 0.1 * next()});
  }
  return c;
}

// What the site figures take from the function (Extent::kFigures: the grid only up to the point that
// decides them) is what the whole function has, to the bit: f0, the second peak and their heights,
// peak_below_low, and whether it is computed; the lazy one keeps no points. The whole function that
// goes on from it is the whole function, point for point.
TEST(TransferFunction, FiguresOfTheLazyScanAreThoseOfTheWholeFunction) {
  enum Kind { kTwo, kOne, kNone, kBelow, kNotComputed };
  struct Case {
    const char* scenario;
    Column column;
    double top;
    Kind kind;  // what the figures say: two peaks, one, none up to the top, below the grid, nothing
  };
  const Column guide{{{4, 180, 1.8, 0.05}, {8, 300, 1.9, 1.0 / 30}, {12.5, 520, 2.0, 0.02}}, 2500, 2.4};
  const Column stiff_between{{{20, 200, 2, 0.05}, {10, 1e160, 2, 0}, {20, 300, 2, 0.02}}, 2000, 2};
  // clang-format off
  const Case cases[] = {
      {"20 m of 200 over 2000 m/s, undamped",  one_layer(20, 200, 2, 0, 2000, 2),           50,   kTwo},
      {"the same, 5 %",                        one_layer(20, 200, 2, 0.05, 2000, 2),        50,   kTwo},
      {"the guide's three layers",             guide,                                       50,   kTwo},
      {"the same split into 50 each",          split(guide, 50),                            50,   kTwo},
      {"300 thin drawn layers",                drawn(300, 0.05, 0.5, 20240611),             50,   kTwo},
      {"300 deep drawn layers",                drawn(300, 0.5, 100, 20240611),              50,   kBelow},
      {"1000 m of 200 m/s: f0 0.05 Hz",        one_layer(1000, 200, 2, 0.02, 2000, 2),      50,   kBelow},
      {"f0 0.1005 Hz, the grid's bottom",      one_layer(497.5, 200, 2, 0, 2000, 2),        50,   kTwo},
      {"f0 0.0995 Hz, just below it",          one_layer(502.5, 200, 2, 0, 2000, 2),        50,   kBelow},
      {"the halfspace's own rock: flat",       one_layer(20, 2000, 2, 0, 2000, 2),          50,   kNone},
      {"f0 2.5 Hz above a top of 2 Hz",        one_layer(20, 200, 2, 0.05, 2000, 2),        2,    kNone},
      {"one peak below a top of 5 Hz",         one_layer(20, 200, 2, 0.05, 2000, 2),        5,    kOne},
      {"a top of 0.1 Hz",                      one_layer(20, 200, 2, 0.05, 2000, 2),        0.1,  kNone},
      {"a top of 1000 Hz, 2 m of 900 m/s",     one_layer(2, 900, 2, 0.02, 2500, 2.2),       1000, kTwo},
      {"a layer of 1e160 m/s between",         stiff_between,                               50,   kTwo},
      {"1e-300 m/s, density 1e300",            one_layer(20, 1e-300, 1e300, 0.05, 2000, 2), 50,   kNone},
      {"a Vs of 1e-40 m/s: noise",             one_layer(20, 1e-40, 2, 0, 2000, 2),         50,   kBelow},
      {"Vs and density 1e300: overflow",       one_layer(20, 1e300, 1e300, 0, 2000, 2),     50,   kNotComputed},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    const Transfer whole = transfer_function(c.column, c.top, Extent::kWhole);
    const Transfer lazy = transfer_function(c.column, c.top, Extent::kFigures);
    EXPECT_TRUE(lazy.points.empty());
    EXPECT_FALSE(lazy.whole);
    EXPECT_EQ(lazy.high_hz, whole.high_hz);
    ASSERT_EQ(lazy.computed, whole.computed);
    EXPECT_EQ(lazy.peak_below_low, whole.peak_below_low);
    const Kind kind = !whole.computed           ? kNotComputed
                      : whole.peak_below_low    ? kBelow
                      : whole.peaks.empty()     ? kNone
                      : whole.peaks.size() == 1 ? kOne
                                                : kTwo;
    EXPECT_EQ(kind, c.kind);
    // The whole function going on from the figures' part is the whole function.
    const Transfer resumed = transfer_function(c.column, c.top, Extent::kWhole, &lazy);
    ASSERT_EQ(resumed.computed, whole.computed);
    ASSERT_EQ(resumed.points.size(), whole.points.size());
    for (std::size_t i = 0; i < whole.points.size(); ++i) {
      EXPECT_EQ(resumed.points[i].hz, whole.points[i].hz);
      EXPECT_EQ(resumed.points[i].outcrop, whole.points[i].outcrop);
      EXPECT_EQ(resumed.points[i].within, whole.points[i].within);
    }
    ASSERT_EQ(resumed.peaks.size(), whole.peaks.size());
    for (std::size_t i = 0; i < whole.peaks.size(); ++i) EXPECT_EQ(resumed.peaks[i].hz, whole.peaks[i].hz);
    if (kind == kBelow || kind == kNotComputed) continue;  // no peak of these is a figure
    ASSERT_EQ(lazy.peaks.size(), std::min<std::size_t>(2, whole.peaks.size()));
    for (std::size_t i = 0; i < lazy.peaks.size(); ++i) {
      EXPECT_EQ(lazy.peaks[i].hz, whole.peaks[i].hz) << "peak " << i + 1;
      EXPECT_EQ(lazy.peaks[i].amplification, whole.peaks[i].amplification) << "peak " << i + 1;
    }
  }
}

// The damping as the other program takes it: above 1.0 a Q, else 1/Q; xi = 1/(2Q).
TEST(TransferFunction, DampingRatioFromQOrInverseQ) {
  EXPECT_DOUBLE_EQ(damping_ratio(10), 0.05);
  EXPECT_DOUBLE_EQ(damping_ratio(0.1), 0.05);
  EXPECT_DOUBLE_EQ(damping_ratio(1.0), 0.5);
  EXPECT_DOUBLE_EQ(damping_ratio(0), 0);
}

// In the site figures: the issue's 20 m of 200 m/s over 2000 m/s, f0 2.50 Hz and 7.50 Hz; a damping
// below 0 stops the function with an issue at its place.
TEST(TransferFunction, InTheSiteFigures) {
  Model m;
  m.layers.push_back({20, 0.2, 2.0, 0});
  m.halfspace_vs = 2.0;
  m.halfspace_density = 2.0;
  SiteFigures f = site_figures(m);
  ASSERT_TRUE(f.f0.known);
  EXPECT_EQ(format_hertz(f.f0.value), "2.50");
  EXPECT_EQ(format_hertz(f.second_peak.value), "7.50");
  EXPECT_EQ(format_ratio(f.f0_amplification.value), "10.00");
  EXPECT_NE(site_block(f, {}).find(
                "  f0, 1-D SH transfer function    2.50 Hz (1/f0 = 0.400 s), amplification 10.00"),
            std::string::npos);
  m.layers[0].damping = -0.05;
  m.layers[0].damping_place = 7;
  f = site_figures(m);
  ASSERT_FALSE(f.f0.known);
  ASSERT_GE(f.f0.issue, 0);
  EXPECT_EQ(f.issues[f.f0.issue].fault, Fault::kDampingNegative);
  EXPECT_EQ(f.issues[f.f0.issue].place, 7);
  // --f0 without an f0: said, with why.
  EXPECT_EQ(
      measured_f0_text(f, 2.5, 0.2),
      "the measured f0 2.5 Hz (--f0) is not compared: the profile has no f0, since layer 1: damping -0.05 "
      "is below 0; no transfer function");
  m.layers[0] = {20, 2.0, 2.0, 0};  // the halfspace's own rock: flat, no peak
  EXPECT_NE(measured_f0_text(site_figures(m), 2.5, 0.2).find("has no peak up to 50 Hz"), std::string::npos);
  m.layers[0] = {1000, 0.2, 2.0, 0.05};  // f0 0.05 Hz
  EXPECT_NE(measured_f0_text(site_figures(m), 0.05, 0.2).find("its first peak lies below 0.1 Hz"),
            std::string::npos);
}

// The site figures keep only their part of the function; whole_transfer gives the rest, the function of
// the layers with thickness (Vs in m/s, the damping as a ratio), f0 its first peak. A value that is not
// finite only above what decides the figures (here a = omega h / Vs overflows from 2.9 Hz: 1e300 m at
// 1e-7 m/s) leaves the figures to the values they use, and no whole function.
TEST(TransferFunction, TheWholeFunctionOnlyWhereAskedFor) {
  Model m;
  m.layers = {{4, 0.18, 1.8, 20}, {0, 0.25, 1.9, 0.1}, {8, 0.30, 1.9, 0.05}, {12.5, 0.52, 2.0, 0}};
  m.halfspace_vs = 2.5;
  m.halfspace_density = 2.4;
  const SiteFigures f = site_figures(m, {}, 25.0);
  EXPECT_TRUE(f.transfer.points.empty());
  const Transfer whole = whole_transfer(m, f);
  const Transfer by_hand = transfer_function(
      Column{{{4, 180, 1.8, 0.025}, {8, 300, 1.9, 0.025}, {12.5, 520, 2.0, 0}}, 2500, 2.4}, 25);
  ASSERT_TRUE(whole.computed);
  ASSERT_EQ(whole.points.size(), by_hand.points.size());
  for (std::size_t i = 0; i < whole.points.size(); ++i) {
    EXPECT_EQ(whole.points[i].hz, by_hand.points[i].hz);
    EXPECT_EQ(whole.points[i].outcrop, by_hand.points[i].outcrop);
  }
  ASSERT_TRUE(f.f0.known);
  EXPECT_EQ(f.f0.value, whole.peaks[0].hz);
  EXPECT_EQ(f.second_amplification.value, whole.peaks[1].amplification);

  m.layers = {{1e300, 1e-10, 2.0, 0}};
  m.halfspace_vs = 2.0;
  const SiteFigures deep = site_figures(m);
  EXPECT_EQ(deep.no_peak, SiteFigures::NoPeak::kBelowGrid);
  EXPECT_NE(site_block(deep, {}).find("below 0.1 Hz: the amplification falls from there on"),
            std::string::npos);
  EXPECT_FALSE(whole_transfer(m, deep).computed);
  // Not computed for the figures: not for the whole function either.
  m.layers = {{20, 1e297, 1e300, 0}};
  const SiteFigures over = site_figures(m);
  EXPECT_FALSE(over.f0.known);
  EXPECT_EQ(over.issues[over.f0.issue].fault, Fault::kOutOfRange);
  EXPECT_FALSE(whole_transfer(m, over).computed);
}

TEST(TransferFunction, MeasuredF0AgainstTheProfile) {
  struct Case {
    const char* scenario;
    double f0, measured, tolerance;
    const char* says;  // "" when it agrees
  };
  const Case cases[] = {
      {"equal", 2.5, 2.5, 0.2, ""},
      {"within 20 %", 2.5, 2.1, 0.2, ""},
      {"twice", 2.5, 1.25, 0.2, "the profile's f0 2.50 Hz is 2.00 times the measured f0 1.25 Hz"},
      {"Vs in ft/s / 1000", 6.56, 2.0, 0.2, "about 3.28, feet to metres"},
      {"thickness in ft", 0.61, 2.0, 0.2, "about 0.305, metres to feet"},
      {"Vs in m/s", 2500, 2.5, 0.2, "about 1000: a unit of Vs"},
      {"otherwise, low", 1.5, 2.5, 0.2, "resonates low: check the depth to the halfspace"},
      {"a tolerance of 5 %", 2.5, 2.3, 0.05, "tolerance 5 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    const std::string s = f0_mismatch(c.f0, c.measured, c.tolerance);
    if (*c.says == '\0')
      EXPECT_EQ(s, "");
    else
      EXPECT_NE(s.find(c.says), std::string::npos) << s;
  }
}

}  // namespace
}  // namespace stackgen::sitecalc
