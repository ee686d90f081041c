// The site figures, in the steps the guide's section "Site quantities" numbers.
#include "site/site.h"

#include <algorithm>
#include <cmath>

#include "site/rounding.h"

namespace stackgen::sitecalc {
namespace {

// km/s to m/s.
constexpr double kMetresPerKilometre = 1000;
bool positive_finite(double v) { return std::isfinite(v) && v > 0; }

// What step 1 found for one layer: the issues that keep its values from use, -1 where none.
struct Checked {
  bool present = true;  // thickness other than 0
  int thickness = -1, vs = -1, density = -1;
};

class Builder {
 public:
  explicit Builder(SiteFigures& f) : f_(f) {}

  int add(Fault fault, int layer, double value, Place place) {
    f_.issues.push_back({fault, layer, value, place});
    return static_cast<int>(f_.issues.size()) - 1;
  }

  // A finite value as a known figure; an over- or underflow as the issue kOutOfRange (added once).
  Figure figure(double v) { return std::isfinite(v) ? Figure{v, -1, true} : out_of_range(v); }
  Figure out_of_range(double v) {
    if (out_of_range_ < 0) out_of_range_ = add(Fault::kOutOfRange, -1, v, kNoPlace);
    return unknown(out_of_range_);
  }
  static Figure unknown(int issue) { return {0, issue, false}; }

 private:
  SiteFigures& f_;
  int out_of_range_ = -1;
};

// Step 1: each value that keeps a figure from being computed becomes an issue. A layer of thickness 0
// is left out (one issue says so) and its other values are not looked at.
Checked check_values(Builder& b, int number, double h, Place hp, double vs, Place vp, double rho, Place rp,
                     bool with_thickness) {
  Checked c;
  if (with_thickness) {
    if (!std::isfinite(h)) {
      c.thickness = b.add(Fault::kThicknessNotFinite, number, h, hp);
    } else if (h < 0) {
      c.thickness = b.add(Fault::kThicknessNegative, number, h, hp);
    } else if (h == 0) {
      b.add(Fault::kThicknessZero, number, h, hp);
      c.present = false;
      return c;
    }
  }
  if (!std::isfinite(vs))
    c.vs = b.add(Fault::kVsNotFinite, number, vs, vp);
  else if (vs <= 0)
    c.vs = b.add(Fault::kVsNotPositive, number, vs, vp);
  if (!std::isfinite(rho))
    c.density = b.add(Fault::kDensityNotFinite, number, rho, rp);
  else if (rho <= 0)
    c.density = b.add(Fault::kDensityNotPositive, number, rho, rp);
  return c;
}

// Step 4: VsZ = Z / sum(h_i / Vs_i) over the top Z metres, the layers cut at Z, the halfspace's Vs
// below its top. Exact for the model: nothing is extrapolated. For Z = 30 this is vs,30 of
// EN 1998-1:2004, Eq. (3.1), and the average of ASCE 7-16 Eq. (20.4-1) (over 100 ft = 30.48 m there).
DepthAverage depth_average(Builder& b, const Model& m, const std::vector<Checked>& c, int hs_vs_issue,
                           double z) {
  DepthAverage a;
  a.depth = z;
  if (!positive_finite(z)) {
    a.vs = Builder::unknown(b.add(Fault::kDepthNotPositive, -1, z, kNoPlace));
    return a;
  }
  double top = 0, time = 0;
  for (std::size_t i = 0; i < m.layers.size() && top < z; ++i) {
    if (!c[i].present) continue;
    if (c[i].thickness >= 0) return a.vs = Builder::unknown(c[i].thickness), a;
    if (c[i].vs >= 0) return a.vs = Builder::unknown(c[i].vs), a;
    const double part = std::min(m.layers[i].thickness, z - top);
    time += part / (m.layers[i].vs * kMetresPerKilometre);
    top = part == m.layers[i].thickness ? top + part : z;
  }
  if (top < z) {
    if (hs_vs_issue >= 0) return a.vs = Builder::unknown(hs_vs_issue), a;
    a.from_halfspace = z - top;
    time += a.from_halfspace / (m.halfspace_vs * kMetresPerKilometre);
  }
  a.vs = b.figure(z / time);
  return a;
}

// A layer as the transfer function takes it (m, m/s, the damping ratio).
SoilLayer soil_layer(const Layer& l) {
  return {l.thickness, l.vs * kMetresPerKilometre, l.density, damping_ratio(l.damping)};
}

}  // namespace

SiteFigures site_figures(const Model& m, std::span<const double> depths, std::optional<double> target_hz) {
  SiteFigures f;
  Builder b(f);
  f.layer_count = static_cast<int>(m.layers.size());
  f.halfspace_vs = m.halfspace_vs * kMetresPerKilometre;

  // Step 1: the values.
  std::vector<Checked> c;
  c.reserve(m.layers.size());
  for (std::size_t i = 0; i < m.layers.size(); ++i) {
    const Layer& l = m.layers[i];
    c.push_back(check_values(b, static_cast<int>(i) + 1, l.thickness, l.thickness_place, l.vs, l.vs_place,
                             l.density, l.density_place, true));
  }
  const Checked hs = check_values(b, kHalfspace, 0, kNoPlace, m.halfspace_vs, m.halfspace_vs_place,
                                  m.halfspace_density, m.halfspace_density_place, false);
  if (target_hz) {
    if (positive_finite(*target_hz))
      f.target = target_hz;
    else
      b.add(Fault::kTargetNotPositive, -1, *target_hz, kNoPlace);
  }

  // Step 2: H = sum(h_i); each layer's top, known down to the first bad thickness.
  std::vector<Figure> tops(m.layers.size());
  double depth = 0;
  int depth_issue = -1;
  for (std::size_t i = 0; i < m.layers.size(); ++i) {
    tops[i] = depth_issue < 0 ? b.figure(depth) : Builder::unknown(depth_issue);
    if (!c[i].present) continue;
    if (c[i].thickness >= 0 && depth_issue < 0) depth_issue = c[i].thickness;
    if (depth_issue < 0) depth += m.layers[i].thickness;
  }
  f.depth = depth_issue < 0 ? b.figure(depth) : Builder::unknown(depth_issue);

  // Step 3: the vertical travel time t = sum(h_i / Vs_i); Vs,avg = H / t; T0 = 4 H / Vs,avg = 4 t.
  // T0 is the first resonance of a uniform layer on a rigid base (a quarter wavelength in H: u(z) =
  // cos(pi z / 2H), period 4 H / Vs), applied to the averaged column; for Vs growing with depth it is
  // high (the guide's two-layer case: 0.50 s against an exact 0.43 s).
  double time = 0;
  int time_issue = depth_issue;
  for (std::size_t i = 0; i < m.layers.size() && time_issue < 0; ++i) {
    if (!c[i].present) continue;
    if (c[i].vs >= 0)
      time_issue = c[i].vs;
    else
      time += m.layers[i].thickness / (m.layers[i].vs * kMetresPerKilometre);
  }
  if (time_issue < 0) {
    f.travel_time = b.figure(time);
    if (!f.depth.known) {
      f.vs_avg = f.period = f.depth;  // H overflowed
    } else if (!f.travel_time.known) {
      f.vs_avg = f.period = f.travel_time;
    } else if (f.depth.value > 0) {
      f.vs_avg = b.figure(f.depth.value / time);
      f.period = f.vs_avg.known ? b.figure(4 * time) : f.vs_avg;
    }
    // Else no layer has thickness: no soil column, so no Vs,avg and no period, and no issue (the
    // text says "no layer above the halfspace").
  } else {
    f.travel_time = f.vs_avg = f.period = Builder::unknown(time_issue);
  }

  // Step 4: VsZ.
  f.vs30 = depth_average(b, m, c, hs.vs, 30);
  for (double z : depths) f.at_depths.push_back(depth_average(b, m, c, hs.vs, z));

  // Step 5 (the classes themselves are site_class.h's): Eurocode 8 ground type E. The stiff base is the
  // material above 800 m/s that reaches down to the halfspace; its top is the cover's thickness. Decided only
  // when every value is good.
  bool all_good = depth_issue < 0 && time_issue < 0 && hs.vs < 0;
  f.ec8_e.has_base = all_good && rounded(m.halfspace_vs * kMetresPerKilometre, 1) > kEc8StiffMin;
  if (f.ec8_e.has_base) {
    std::size_t first_stiff = m.layers.size();
    while (first_stiff > 0) {
      const std::size_t i = first_stiff - 1;
      if (c[i].present && !(rounded(m.layers[i].vs * kMetresPerKilometre, 1) > kEc8StiffMin)) break;
      first_stiff = i;
    }
    f.ec8_e.cover = first_stiff < m.layers.size() ? tops[first_stiff].value : f.depth.value;
    const double cover = rounded(f.ec8_e.cover, 2);
    bool soft = true;
    for (std::size_t i = 0; i < first_stiff; ++i) {
      if (c[i].present && rounded(m.layers[i].vs * kMetresPerKilometre, 1) > kEc8SoftMax) soft = false;
    }
    f.ec8_e.soft_cover = soft;
    f.ec8_e.flagged = soft && cover >= kEc8CoverMin && cover <= kEc8CoverMax;
  }
  f.ec8_e.decided = all_good;

  // Steps 6 and 7: the interfaces between layers with thickness, then the halfspace; ratio
  // rho_lower Vs_lower / (rho_upper Vs_upper); an inversion where Vs_lower < Vs_upper.
  int upper = -1;  // index of the last layer with thickness
  auto link = [&](int lower, const Figure& at, double vs, double rho, const Checked& lc) {
    if (upper < 0) return;
    const Layer& u = m.layers[upper];
    Interface x;
    x.upper = upper + 1;
    x.lower = lower;
    x.depth = at;
    const int bad = c[upper].vs >= 0        ? c[upper].vs
                    : c[upper].density >= 0 ? c[upper].density
                    : lc.vs >= 0            ? lc.vs
                                            : lc.density;
    x.ratio = bad >= 0 ? Builder::unknown(bad) : b.figure((rho * vs) / (u.density * u.vs));
    if (x.ratio.known && (f.strongest < 0 || x.ratio.value > f.interfaces[f.strongest].ratio.value)) {
      f.strongest = static_cast<int>(f.interfaces.size());
    }
    f.interfaces.push_back(x);
    if (c[upper].vs < 0 && lc.vs < 0 && vs < u.vs) {
      f.inversions.push_back({upper + 1, lower, at, u.vs * kMetresPerKilometre, vs * kMetresPerKilometre});
    }
  };
  for (std::size_t i = 0; i < m.layers.size(); ++i) {
    if (!c[i].present) continue;
    link(static_cast<int>(i) + 1, tops[i], m.layers[i].vs, m.layers[i].density, c[i]);
    upper = static_cast<int>(i);
  }
  link(kHalfspace, f.depth, m.halfspace_vs, m.halfspace_density, hs);

  // Step 8: fmax = Vs / (4 h); against a target f, n = the fewest equal sub-layers with
  // n * fmax >= f (a sub-layer of thickness h / n carries n * fmax), compared as printed (2 decimals).
  for (std::size_t i = 0; i < m.layers.size(); ++i) {
    LayerFrequency lf;
    lf.layer = static_cast<int>(i) + 1;
    const Layer& l = m.layers[i];
    lf.top = tops[i];
    lf.thickness = l.thickness;
    lf.vs = l.vs * kMetresPerKilometre;
    if (!c[i].present) {
      lf.fmax = Builder::unknown(-1);
    } else if (c[i].thickness >= 0 || c[i].vs >= 0) {
      lf.fmax = Builder::unknown(c[i].thickness >= 0 ? c[i].thickness : c[i].vs);
    } else {
      lf.fmax = b.figure(l.vs * kMetresPerKilometre / (4 * l.thickness));
    }
    if (lf.fmax.known && lf.fmax.value <= 0) lf.fmax = b.out_of_range(lf.fmax.value);  // an underflow
    if (lf.fmax.known && f.target) {
      // The target as printed too: one below 0.005 Hz finds nothing too thick.
      const double target = rounded(*f.target, 2), fmax = lf.fmax.value;
      lf.too_thick = rounded(fmax, 2) < target;
      if (lf.too_thick) {
        const double q = std::ceil(target / fmax);
        if (!(q <= static_cast<double>(kMaxSublayers))) {
          lf.sublayers = 0;
        } else {
          // ceil(target / fmax), corrected by one either way where the division or the rounding of
          // n * fmax to 2 decimals lands on the other side of the target.
          auto n = static_cast<std::int64_t>(q);
          if (n > 1 && rounded(static_cast<double>(n - 1) * fmax, 2) >= target) --n;
          if (rounded(static_cast<double>(n) * fmax, 2) < target) ++n;
          lf.sublayers = n;
        }
        ++f.too_thick;
      }
    }
    if (lf.fmax.known && (f.weakest < 0 || lf.fmax.value < f.frequencies[f.weakest].fmax.value)) {
      f.weakest = static_cast<int>(f.frequencies.size());
    }
    f.frequencies.push_back(lf);
  }

  // Step 9: the transfer function (site/transfer.h) up to the target, else 50 Hz, of the layers with
  // thickness: every value must be good, each damping finite and not below 0.
  int transfer_issue = depth_issue >= 0  ? depth_issue
                       : time_issue >= 0 ? time_issue
                       : hs.vs >= 0      ? hs.vs
                                         : hs.density;
  // The top frequency: the target (at most kTransferTopHz, and at least the grid's lowest), else 50 Hz.
  const double top =
      f.target ? std::max(std::min(*f.target, kTransferTopHz), kTransferLowHz) : kTransferHighHz;
  f.transfer.high_hz = top;
  Column column;
  column.halfspace_vs = m.halfspace_vs * kMetresPerKilometre;
  column.halfspace_density = m.halfspace_density;
  for (std::size_t i = 0; i < m.layers.size() && transfer_issue < 0; ++i) {
    if (!c[i].present) continue;
    const Layer& l = m.layers[i];
    if (c[i].density >= 0) {
      transfer_issue = c[i].density;
    } else if (!std::isfinite(l.damping)) {
      transfer_issue = b.add(Fault::kDampingNotFinite, static_cast<int>(i) + 1, l.damping, l.damping_place);
    } else if (l.damping < 0) {
      transfer_issue = b.add(Fault::kDampingNegative, static_cast<int>(i) + 1, l.damping, l.damping_place);
    } else {
      column.layers.push_back(soil_layer(l));
    }
  }
  if (transfer_issue >= 0) {
    f.f0 = f.f0_amplification = f.second_peak = f.second_amplification = Builder::unknown(transfer_issue);
  } else if (!column.layers.empty()) {
    f.transfer = transfer_function(column, top, Extent::kFigures);  // whole_transfer for the rest
    if (!f.transfer.computed) {
      f.f0 = f.f0_amplification = f.second_peak = f.second_amplification = b.out_of_range(0);
    } else if (f.transfer.peak_below_low) {
      f.no_peak = SiteFigures::NoPeak::kBelowGrid;
    } else if (f.transfer.peaks.empty()) {
      f.no_peak = SiteFigures::NoPeak::kAboveGrid;
    } else {
      f.f0 = b.figure(f.transfer.peaks[0].hz);
      f.f0_amplification = b.figure(f.transfer.peaks[0].amplification);
      if (f.transfer.peaks.size() > 1) {
        f.second_peak = b.figure(f.transfer.peaks[1].hz);
        f.second_amplification = b.figure(f.transfer.peaks[1].amplification);
      }
    }
  }
  return f;
}

Transfer whole_transfer(const Model& m, const SiteFigures& f) {
  // Computed for the figures, the model's values are good: its layers with thickness are the column
  // step 9 built, the thickness of each finite and not below 0.
  if (!f.transfer.computed) return f.transfer;
  Column column;
  column.halfspace_vs = m.halfspace_vs * kMetresPerKilometre;
  column.halfspace_density = m.halfspace_density;
  column.layers.reserve(m.layers.size());
  for (const Layer& l : m.layers)
    if (l.thickness != 0) column.layers.push_back(soil_layer(l));
  return transfer_function(column, f.transfer.high_hz, Extent::kWhole, &f.transfer);
}

}  // namespace stackgen::sitecalc
