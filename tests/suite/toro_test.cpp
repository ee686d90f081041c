// The model of the layering and the velocities: its statistics over 20,000 realisations against the
// published formulas (computed here again with the C library's pow and exp: an independent
// computation), its choices of model, and its refusals. In-process, no files: well under a second.
#include "suite/toro.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "site/site.h"

namespace {

using namespace stackgen::suite;

// A 30-layer base over 150 m: ten layers of 2 m, ten of 4 m, ten of 9 m, Vs rising from 150 to 730 m/s.
Base thirty_layers() {
  Base b;
  for (int k = 0; k < 30; ++k)
    b.layers.push_back({k < 10 ? 2.0 : k < 20 ? 4.0 : 9.0, 0.15 + 0.02 * k, 1.8 + 0.01 * k, 0.05});
  b.halfspace_vs = 2.5;
  return b;
}

constexpr int kRealisations = 20000;

// Vs30 of realised layers (none: the base's own) over the base's halfspace, by src/site/.
double vs30_of(const Base& base, const std::vector<RealLayer>& layers) {
  stackgen::sitecalc::Model m;
  m.halfspace_vs = base.halfspace_vs;
  if (layers.empty())
    for (const BaseLayer& l : base.layers) m.layers.push_back({l.thickness, l.vs, l.density, l.damping});
  for (const RealLayer& l : layers) m.layers.push_back({l.thickness, l.vs, l.density, l.damping});
  return stackgen::sitecalc::site_figures(m).vs30.vs.value;
}
constexpr std::uint64_t kSeed = 20270104;

// Toro's rho_i again, from the formula (the test's own computation).
double rho_of(const VelocityModel& m, double mid_above, double mid) {
  const double h = (mid + mid_above) / 2, t = mid - mid_above;
  const double rho_d = h <= 200 ? m.rho200 * std::pow((h + m.z0) / (200 + m.z0), m.b) : m.rho200;
  return (1 - rho_d) * m.rho0 * std::exp(-t / m.delta) + rho_d;
}

double lambda_of(double z) { return 1.98 / 0.11 * (std::pow(z + 10.86, 0.11) - std::pow(10.86, 0.11)); }

TEST(ToroModel, KeptLayersVaryBySigmaWithTheLayersCorrelation) {
  // --layering keep, USGS C (sigma 0.31), no limits. For n = 20,000 normal values the sample
  // standard deviation's standard error is sigma / sqrt(2 (n - 1)) = 0.5 % of sigma: 3 % is 6 of
  // them, for each of the 30 layers. A sample correlation's standard error is (1 - rho^2) / sqrt(n):
  // these layers' rho lie from 0.66 to 0.88, so it is at most 0.0040, and 0.02 is 5 of them for each
  // of the 29 pairs (the fixed seed makes the outcome the same on every run).
  const Base base = thirty_layers();
  Options o;
  o.model = velocity_model("usgs-c").model;
  o.toro_layering = false;
  const std::size_t n = base.layers.size();
  std::vector<double> sum(n, 0), sum2(n, 0), cross(n, 0);
  for (int r = 1; r <= kRealisations; ++r) {
    const Realisation real = realise(base, o, kSeed, r);
    ASSERT_EQ(real.error, "");
    ASSERT_EQ(real.layers.size(), n);
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(real.layers[i].thickness, base.layers[i].thickness);
      x[i] = std::log(real.layers[i].vs / base.layers[i].vs);
      sum[i] += x[i];
      sum2[i] += x[i] * x[i];
      if (i > 0) cross[i] += x[i] * x[i - 1];
    }
  }
  const double m = kRealisations;
  auto mean = [&](std::size_t i) { return sum[i] / m; };
  auto sd = [&](std::size_t i) { return std::sqrt((sum2[i] - m * mean(i) * mean(i)) / (m - 1)); };
  double top = 0;
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_NEAR(sd(i), 0.31, 0.03 * 0.31) << "layer " << i + 1;
    if (i > 0) {
      const double cov = (cross[i] - m * mean(i) * mean(i - 1)) / (m - 1);
      const double mid = top + base.layers[i].thickness / 2,
                   mid_above = top - base.layers[i - 1].thickness / 2;
      EXPECT_NEAR(cov / (sd(i) * sd(i - 1)), rho_of(o.model, mid_above, mid), 0.02)
          << "layers " << i << ", " << i + 1;
    }
    top += base.layers[i].thickness;
  }
}

TEST(ToroModel, BoundariesFollowTheIntegratedRateAndVs30ItsMedian) {
  // --layering toro: the boundaries in a band are Poisson with mean Lambda(b) - Lambda(a); the mean
  // count of n realisations has the standard error sqrt(mean / n), 0.54 % of the mean in 0-10 m (1.74
  // boundaries), less in the wider bands: 3 % is more than 5 of them. The median of Vs30 has a
  // standard error of about 1.25 sd / sqrt(n) = 0.3 % (sd of ln Vs30 about 0.3): 2 % is 7 of them,
  // left for the median's own bias (the average of correlated lognormal slownesses).
  const Base base = thirty_layers();
  Options o;
  o.model = velocity_model("usgs-c").model;
  o.vs_max = base.halfspace_vs;
  const double bands[][2] = {{0, 10}, {10, 30}, {30, 100}};
  double counts[3] = {0, 0, 0};
  for (int r = 1; r <= kRealisations; ++r) {
    const Realisation real = realise(base, o, kSeed, r);
    ASSERT_EQ(real.error, "");
    double z = 0, total = 0;
    for (std::size_t i = 0; i < real.layers.size(); ++i) {
      const RealLayer& l = real.layers[i];
      ASSERT_GT(l.thickness, 0);
      // The base layer at its mid-depth.
      double btop = 0;
      for (std::size_t j = 0; j < l.base; ++j) btop += base.layers[j].thickness;
      EXPECT_LE(btop, z + l.thickness / 2);
      EXPECT_GT(btop + base.layers[l.base].thickness, z + l.thickness / 2);
      z += l.thickness;
      if (i + 1 < real.layers.size())
        for (int b = 0; b < 3; ++b) counts[b] += z >= bands[b][0] && z < bands[b][1] ? 1 : 0;
      total += l.thickness;
    }
    EXPECT_NEAR(total, 150, 1e-9);
  }
  for (int b = 0; b < 3; ++b) {
    const double expected = lambda_of(bands[b][1]) - lambda_of(bands[b][0]);
    EXPECT_NEAR(counts[b] / kRealisations, expected, 0.03 * expected)
        << bands[b][0] << "-" << bands[b][1] << " m";
  }
  // The median Vs30: the base's 258.6 m/s, the suite's of this base 266.9 (+3.2 %, toro) and 251.0
  // (-2.9 %, keep): a new layer takes the Vs at its mid-depth, the arithmetic mean of a gradient where
  // Vs30 averages slowness (toro: up), and the average slowness of lognormal layers exceeds the median
  // slowness by up to exp(sigma^2 / 2) = 1.049 as their correlation falls (both). The suite is
  // centred on the base where the base has no gradient for the layering to sample: its top 30 m of
  // one Vs.
  Base even = base;
  for (BaseLayer& l : even.layers) l.vs = std::max(l.vs, 0.35);
  std::vector<double> even_vs30;
  for (int r = 1; r <= kRealisations; ++r)
    even_vs30.push_back(vs30_of(even, realise(even, o, kSeed, r).layers));
  const double base_vs30 = vs30_of(even, {});
  std::nth_element(even_vs30.begin(), even_vs30.begin() + kRealisations / 2, even_vs30.end());
  EXPECT_NEAR(even_vs30[kRealisations / 2], base_vs30, 0.02 * base_vs30);
}

TEST(ToroModel, RealisationsAreTheirSeedAndNumberAlone) {
  const Base base = thirty_layers();
  Options o;
  o.model = velocity_model("usgs-b").model;
  const Realisation a = realise(base, o, 7, 51);
  for (int r = 1; r <= 50; ++r) realise(base, o, 7, r);
  const Realisation b = realise(base, o, 7, 51);
  ASSERT_EQ(a.layers.size(), b.layers.size());
  for (std::size_t i = 0; i < a.layers.size(); ++i) {
    EXPECT_EQ(a.layers[i].thickness, b.layers[i].thickness);
    EXPECT_EQ(a.layers[i].vs, b.layers[i].vs);
  }
  // keep and toro draw the same normals for the first layer.
  o.toro_layering = false;
  EXPECT_EQ(realise(base, o, 7, 51).layers[0].z, a.layers[0].z);
}

TEST(ToroModel, LimitsTruncationAndRefusals) {
  Base base = thirty_layers();
  Options o;
  o.model = velocity_model("geomatrix-ab").model;
  o.vs_min = 0.2;
  o.vs_max = 0.5;
  o.truncate = 1.0;
  for (int r = 1; r <= 200; ++r)
    for (const RealLayer& l : realise(base, o, 3, r).layers) {
      EXPECT_GE(l.vs, 0.2);
      EXPECT_LE(l.vs, 0.5);
    }
  // Z_1 = e_1 is a draw within +-1.
  o.toro_layering = false;
  for (int r = 1; r <= 200; ++r) EXPECT_LE(std::fabs(realise(base, o, 3, r).layers[0].z), 1.0);
  base.layers.back().thickness = 1e30;  // Lambda(1e30 m) = 35,891 boundaries
  o.toro_layering = true;
  EXPECT_EQ(realise(base, o, 3, 1).error,
            "a realisation would have more than 9999 layers down to 1e+30 m (35891.32178105453 boundaries on "
            "average)");
  EXPECT_EQ(realise(Base{}, o, 3, 1).error, "the base model has no layers to vary");
}

TEST(ToroModel, TheInverseOfTheIntegratedRate) {
  for (double z : {0.0, 0.5, 10.0, 30.0, 100.0, 1000.0, 1e5}) {
    EXPECT_NEAR(boundary_count(z), lambda_of(z), 1e-12 * (1 + lambda_of(z))) << z;
    EXPECT_NEAR(boundary_depth(boundary_count(z)), z, 1e-9 * (1 + z)) << z;
  }
}

TEST(ToroModel, ModelNamesAndClasses) {
  struct Case {
    const char* name;
    double sigma;  // 0: refused
    const char* error;
  };
  // clang-format off
  const Case cases[] = {
      {"usgs-c",                      0.31, ""},
      {"geomatrix-ab",                0.46, ""},
      {"custom:0.3,0.9,5,0.9,0,0.2",  0.3,  ""},
      {"usgs-e",                      0,    "unknown velocity model 'usgs-e': one of geomatrix-ab, geomatrix-cd, usgs-ab, usgs-cd, usgs-a, usgs-b, usgs-c, usgs-d or custom:SIGMA,RHO0,DELTA,RHO200,Z0,B"},
      {"custom:0,0.9,5,0.9,0,0.2",    0,    "custom velocity model 'custom:0,0.9,5,0.9,0,0.2': SIGMA 0 is not above 0 and at most 2"},
      {"custom:2.5,0.9,5,0.9,0,0.2",  0,    "custom velocity model 'custom:2.5,0.9,5,0.9,0,0.2': SIGMA 2.5 is not above 0 and at most 2"},
      {"custom:0.3,1.1,5,0.9,0,0.2",  0,    "custom velocity model 'custom:0.3,1.1,5,0.9,0,0.2': RHO0 1.1 is not from 0 to 1"},
      {"custom:0.3,0.9,0,0.9,0,0.2",  0,    "custom velocity model 'custom:0.3,0.9,0,0.9,0,0.2': DELTA 0 m is not above 0"},
      {"custom:0.3,0.9,5,-0.1,0,0.2", 0,    "custom velocity model 'custom:0.3,0.9,5,-0.1,0,0.2': RHO200 -0.1 is not from 0 to 1"},
      {"custom:0.3,0.9,5",            0,    "custom velocity model 'custom:0.3,0.9,5': six numbers SIGMA,RHO0,DELTA,RHO200,Z0,B"},
      {"custom:0.3,x,5,0.9,0,0.2",    0,    "custom velocity model 'custom:0.3,x,5,0.9,0,0.2': 'x' is not a number"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const ModelChoice m = velocity_model(c.name);
    EXPECT_EQ(m.error, c.error) << c.name;
    if (c.sigma > 0) {
      EXPECT_EQ(m.model.sigma, c.sigma) << c.name;
    }
  }
  EXPECT_EQ(usgs_model_of(751), "usgs-a");
  EXPECT_EQ(usgs_model_of(750), "usgs-b");
  EXPECT_EQ(usgs_model_of(360), "usgs-b");
  EXPECT_EQ(usgs_model_of(359.9), "usgs-c");
  EXPECT_EQ(usgs_model_of(180), "usgs-c");
  EXPECT_EQ(usgs_model_of(179.9), "usgs-d");
}

}  // namespace
