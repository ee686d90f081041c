/*
 * Makes random layered profiles from a base profile, and reads the velocity model that governs
 * them from a name or six numbers. In realise() the layer bottoms come first, then each layer
 * copies the values of a base layer, and last the velocities are varied from the top down, because
 * each normal value depends on the one above. Layering and velocity draw from two separate streams
 * built from the same seed and number. Failures come back as text in the result's error field,
 * which a caller must look at before using the rest.
 */
#include "suite/toro.h"

#include <charconv>
#include <cmath>

#include "recio/fp_guard.h"
#include "suite/draws.h"
#include "suite/ieee_math.h"

namespace stackgen::suite {
namespace {

// The depth below which rho_d is rho200 (Toro 1995): 200 m.
constexpr double kCorrelationDepth = 200;

std::optional<double> number(std::string_view text) {
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text has to be used up, so "0.3x" and " 0.3" are refused. from_chars also reads
  // "inf" and "nan", hence the test for a finite value.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return {};
  return v;
}

std::string shown(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

ModelChoice velocity_model(std::string_view name) {
  ModelChoice c;
  c.name = std::string(name);
  for (const NamedModel& m : kVelocityModels)
    if (m.name == name) {
      c.model = m.model;
      return c;
    }
  constexpr std::string_view kCustom = "custom:";
  if (!name.starts_with(kCustom)) {
    std::string known;
    for (const NamedModel& m : kVelocityModels) known += (known.empty() ? "" : ", ") + std::string(m.name);
    c.error = "unknown velocity model '" + c.name + "': one of " + known +
              " or custom:SIGMA,RHO0,DELTA,RHO200,Z0,B";
    return c;
  }
  double v[6];
  std::string_view rest = name.substr(kCustom.size());
  for (int k = 0; k < 6; ++k) {
    const std::size_t comma = rest.find(',');
    // A comma may be missing after the sixth field and nowhere else. "custom:1,2" fails at k = 1,
    // where none follows, and a seventh number fails at k = 5, where one does.
    if ((comma == std::string_view::npos) != (k == 5)) {
      c.error = "custom velocity model '" + c.name + "': six numbers SIGMA,RHO0,DELTA,RHO200,Z0,B";
      return c;
    }
    const std::optional<double> x = number(rest.substr(0, comma));
    if (!x) {
      c.error = "custom velocity model '" + c.name + "': '" + std::string(rest.substr(0, comma)) +
                "' is not a number";
      return c;
    }
    v[k] = *x;
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  c.model = {v[0], v[1], v[2], v[3], v[4], v[5]};
  auto bad = [&](const std::string& what) {
    c.error = "custom velocity model '" + c.name + "': " + what;
    return c;
  };
  // These limits keep layer_correlation() within 0 to 1: DELTA is a divisor there, and Z0 and B
  // not below 0 hold the depth ratio's power at 1 or less. realise() then takes the square root of
  // 1 - rho^2 without it turning negative.
  if (!(v[0] > 0 && v[0] <= 2)) return bad("SIGMA " + shown(v[0]) + " is not above 0 and at most 2");
  if (!(v[1] >= 0 && v[1] <= 1)) return bad("RHO0 " + shown(v[1]) + " is not from 0 to 1");
  if (!(v[2] > 0)) return bad("DELTA " + shown(v[2]) + " m is not above 0");
  if (!(v[3] >= 0 && v[3] <= 1)) return bad("RHO200 " + shown(v[3]) + " is not from 0 to 1");
  if (!(v[4] >= 0)) return bad("Z0 " + shown(v[4]) + " m is below 0");
  if (!(v[5] >= 0)) return bad("B " + shown(v[5]) + " is below 0");
  return c;
}

std::string_view usgs_model_of(double vs30) {
  if (vs30 > 750) return "usgs-a";
  if (vs30 >= 360) return "usgs-b";
  if (vs30 >= 180) return "usgs-c";
  return "usgs-d";
}

double boundary_count(double z) {
  const double a = kToroC2 + 1;
  return kToroC3 / a * (power(z + kToroC1, a) - power(kToroC1, a));
}

double boundary_depth(double s) {
  const double a = kToroC2 + 1;
  return power(a * s / kToroC3 + power(kToroC1, a), 1 / a) - kToroC1;
}

// For usgs-c with mid-depths 2 and 6 m, h = 4 and t = 4, so rho_d is about 0.255, rho_t about
// 0.355 and the result about 0.52. At h = 200 the ratio is 1, so both branches meet at rho200.
double layer_correlation(const VelocityModel& m, double mid_above, double mid) {
  const double t = mid - mid_above;
  const double h = (mid + mid_above) / 2;
  const double rho_d =
      h <= kCorrelationDepth ? m.rho200 * power((h + m.z0) / (kCorrelationDepth + m.z0), m.b) : m.rho200;
  const double rho_t = m.rho0 * exp_of(-t / m.delta);
  return (1 - rho_d) * rho_t + rho_d;
}

Realisation realise(const Base& base, const Options& options, std::uint64_t seed, std::uint64_t number) {
  Realisation out;
  if (base.layers.empty()) {
    out.error = "the base model has no layers to vary";
    return out;
  }
  // The base's layer tops, and the depth H of the halfspace.
  std::vector<double> top(base.layers.size() + 1, 0);
  for (std::size_t j = 0; j < base.layers.size(); ++j) top[j + 1] = top[j] + base.layers[j].thickness;
  const double depth = top.back();
  // The layers' bottoms.
  std::vector<double> bottoms;
  if (!options.toro_layering) {
    bottoms.assign(top.begin() + 1, top.end());
  } else {
    Draws layering(seed, number, Stream::Layering);
    double s = 0;
    for (;;) {
      s += layering.exponential();
      const double z = boundary_depth(s);
      if (!(z < depth)) break;
      // The added 1 is the layer that ends at the halfspace, pushed after the loop: 9998
      // boundaries still pass and make 9999 layers.
      if (bottoms.size() + 1 >= kMaxLayers) {
        out.error = "a realisation would have more than " + std::to_string(kMaxLayers) + " layers down to " +
                    shown(depth) + " m (" + shown(boundary_count(depth)) + " boundaries on average)";
        return out;
      }
      // Two sums so close that they round to the same depth would make a layer of no thickness, so
      // the second is passed over.
      if (bottoms.empty() || z > bottoms.back()) bottoms.push_back(z);
    }
    if (depth > 0) bottoms.push_back(depth);
  }
  // Each layer takes the base layer at its mid-depth (the lower one at a boundary).
  std::size_t j = 0;
  double above = 0;
  for (const double bottom : bottoms) {
    // Mid-depths rise from layer to layer, so j moves forward only. With a base boundary at 5 m, a
    // layer from 4 to 6 m takes the lower base layer.
    const double mid = (above + bottom) / 2;
    while (j + 1 < base.layers.size() && top[j + 1] <= mid) ++j;
    const BaseLayer& b = base.layers[j];
    out.layers.push_back({bottom - above, b.vs, b.density, b.damping, j, 0});
    above = bottom;
  }
  // The velocities.
  Draws velocity(seed, number, Stream::Velocity);
  const VelocityModel& m = options.model;
  double z = 0, mid_above = 0, above_top = 0;
  for (std::size_t i = 0; i < out.layers.size(); ++i) {
    RealLayer& l = out.layers[i];
    const double mid = above_top + l.thickness / 2;
    const double e = velocity.normal(options.truncate);
    if (i == 0) {
      z = e;
    } else {
      const double rho = layer_correlation(m, mid_above, mid);
      // The weights' squares add up to 1, which keeps the variance of z at 1 when that of e is 1.
      // The truncation is handed to the draw of e; z itself is not limited.
      z = rho * z + std::sqrt(1 - rho * rho) * e;
    }
    l.z = z;
    l.vs = l.vs * exp_of(m.sigma * z);
    // The limits change Vs and leave z alone, so the next layer correlates with the value before
    // limiting. The maximum is applied last and wins if the two cross.
    if (l.vs < options.vs_min) l.vs = options.vs_min;
    if (options.vs_max && l.vs > *options.vs_max) l.vs = *options.vs_max;
    mid_above = mid;
    above_top += l.thickness;
  }
  return out;
}

}  // namespace stackgen::suite
