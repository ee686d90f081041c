// The linear SH transfer function (site/transfer.h).
//
// Sources: S. L. Kramer, Geotechnical Earthquake Engineering (Prentice Hall, 1996), section 7.2.1
// (uniform damped soil on elastic rock, eq. 7.37 and after) and 7.2.2 (layered damped soil, the
// recursion of eqs. 7.41-7.43); W. T. Thomson, J. Appl. Phys. 21 (1950) 89, and N. A. Haskell, BSSA
// 43 (1953) 17, for the propagator (layer) matrix of the displacement and the stress.
//
// In layer m (z down from its top, time factor e^{i omega t}) the displacement is
//   u(z) = A e^{i k* z} + B e^{-i k* z}  (A the upgoing wave, B the downgoing one),
// with the complex shear modulus G* = rho Vs^2 (1 + 2 i xi), the complex velocity v* = sqrt(G*/rho)
// = Vs sqrt(1 + 2 i xi) and the complex wavenumber k* = omega / v*. The stress is tau = G* du/dz, and
// G* k* = omega rho v* = omega Z* (Z* the complex impedance). With s = tau / omega, a layer of
// thickness h carries the state (u, s) from its top to its bottom by the propagator
//   [u]      [ cos(theta)       sin(theta) / Z* ] [u]
//   [s]    = [ -Z* sin(theta)   cos(theta)      ] [s]      theta = k* h = omega h / v*,
//      bottom                                        top
// which follows from u = u0 cos(k* z) + (tau0 / (G* k*)) sin(k* z). The free surface has s = 0; take
// u = 1 there. At the halfspace's top u = A + B and s = i Z_b (A - B) (Z_b = rho_b Vs_b, elastic), so
// the upgoing wave A = (u - i s / Z_b) / 2, whose outcrop motion is 2A (the free surface doubles it):
//   surface / outcrop = 1 / |u - i s / Z_b|,     surface / within = 1 / |u|.
// For one layer over the halfspace this is 1 / |cos(k* H) + i alpha* sin(k* H)|, alpha* = Z* / Z_b,
// Kramer's eq. 7.37 (his F2 = 1 / (cos k*H + i alpha* sin k*H)).
//
// Damping makes theta = a - i b with b > 0, and cos and sin grow as e^b: a layer's matrix is taken as
// e^b times [cos, sin] / e^b, each formed from e^{i a} and e^{-2b} e^{-i a} (no overflow however thick
// the layer), the factors e^b kept as a sum of b, and the state rescaled when it leaves 1e-150..1e150.
#include "site/transfer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "site/powers_of_ten.h"
#include "site/site_text.h"

namespace stackgen::sitecalc {
namespace {

using Complex = std::complex<double>;

// 2 pi: omega = 2 pi f.
constexpr double kTwoPi = 6.283185307179586;
// 10^(1/240), the grid's step: the double nearest to it (1.00964 ...).
constexpr double kGridStep = 1.0096402755134488;
// The scan below the grid: from 0.001 Hz (a halfspace some 50 km down) by 10^(1/60) = 1.0391, the
// double nearest to it.
constexpr double kBelowFrom = 0.001, kBelowStep = 1.0391223038351691;
// The golden section's ratio (3 - sqrt(5)) / 2 for the bracket's inner points.
constexpr double kGolden = 0.3819660112501051;
// A peak's height over its neighbours, relative, below which two values count as equal: a flat
// function (a layer of the halfspace's own rock) has no peak from its rounding noise (about 1e-15).
constexpr double kFlat = 1e-9;
// The rescaling of the state: far from the double's limits (1e308), near enough to cost nothing.
constexpr double kRescaleHigh = 1e150, kRescaleLow = 1e-150;

struct Prepared {
  double delay_re, delay_im;  // h / v*, s: theta = omega h / v*
  double z_re, z_im;          // Z* = rho v*
  double inv_z_re, inv_z_im;  // 1 / Z*
  bool same_phase;            // the delay is the layer above's, to the bit: so are its cos, sin and e^{-2b}
};

// The surface / outcrop and surface / within amplitudes at angular frequency omega. Complex
// arithmetic written out in doubles (the library's complex product checks for infinities and NaNs at
// every step, three times the cost over thousands of layers); u = (ur, ui), s = (sr, si).
Response at_omega(const std::vector<Prepared>& layers, double z_base, double omega) {
  double ur = 1, ui = 0, sr = 0, si = 0;
  double log_scale = 0;                                      // the state is (u, s) e^{log_scale}
  double b = 0, cos_r = 0, cos_i = 0, sin_r = 0, sin_i = 0;  // the layer's, kept for the next of its phase
  for (const Prepared& l : layers) {
    // theta = a - i b; cos(theta) = (e^{i theta} + e^{-i theta}) / 2 with e^{i theta} = e^{b} e^{i a}:
    // over e^b, cos = ((1 + e) c + i (1 - e) s) / 2 and sin = ((1 + e) s - i (1 - e) c) / 2, where
    // c = cos a, s = sin a, e = e^{-2b}. Computed once for a run of layers of one phase (the sub-layers
    // of a split layer): the same inputs give the same doubles.
    if (!l.same_phase) {
      const double a = omega * l.delay_re;
      b = -omega * l.delay_im;
      const double c = std::cos(a), sn = std::sin(a), e = std::exp(-2 * b);
      cos_r = 0.5 * (1 + e) * c;
      cos_i = 0.5 * (1 - e) * sn;
      sin_r = 0.5 * (1 + e) * sn;
      sin_i = -0.5 * (1 - e) * c;
    }
    // s / Z* and Z* u.
    const double tr = sr * l.inv_z_re - si * l.inv_z_im, ti = sr * l.inv_z_im + si * l.inv_z_re;
    const double zr = l.z_re * ur - l.z_im * ui, zi = l.z_re * ui + l.z_im * ur;
    // u' = cos u + sin (s / Z*);  s' = -sin (Z* u) + cos s.
    const double nur = cos_r * ur - cos_i * ui + sin_r * tr - sin_i * ti;
    const double nui = cos_r * ui + cos_i * ur + sin_r * ti + sin_i * tr;
    const double nsr = -(sin_r * zr - sin_i * zi) + cos_r * sr - cos_i * si;
    const double nsi = -(sin_r * zi + sin_i * zr) + cos_r * si + cos_i * sr;
    ur = nur;
    ui = nui;
    sr = nsr;
    si = nsi;
    log_scale += b;
    const double size = std::fabs(ur) + std::fabs(ui) +
                        (std::fabs(sr) + std::fabs(si)) * (std::fabs(l.inv_z_re) + std::fabs(l.inv_z_im));
    if (size > kRescaleHigh || (size < kRescaleLow && size > 0)) {
      ur /= size;
      ui /= size;
      sr /= size;
      si /= size;
      log_scale += std::log(size);
    }
  }
  const double scale = std::exp(-log_scale);
  // 2A e^{-log_scale} = u - i s / Z_b.
  const double ar = ur + si / z_base, ai = ui - sr / z_base;
  return {scale / std::hypot(ar, ai), scale / std::hypot(ur, ui)};
}

// Equal to the bit (0 and -0 differ, as their sines do).
bool same_bits(double x, double y) {
  return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
}

std::vector<Prepared> prepare(const Column& c) {
  std::vector<Prepared> out;
  out.reserve(c.layers.size());
  for (const SoilLayer& l : c.layers) {
    const Complex v = l.vs * std::sqrt(Complex(1, 2 * l.xi));  // v* = Vs sqrt(1 + 2 i xi)
    const Complex delay = l.thickness / v, z = l.density * v, inv_z = 1.0 / z;
    const bool same = !out.empty() && same_bits(out.back().delay_re, delay.real()) &&
                      same_bits(out.back().delay_im, delay.imag());
    out.push_back({delay.real(), delay.imag(), z.real(), z.imag(), inv_z.real(), inv_z.imag(), same});
  }
  return out;
}

double z_base(const Column& c) { return c.halfspace_density * c.halfspace_vs; }

// The frequency of the largest surface / outcrop between lo and hi (a peak bracketed by the grid),
// to a relative width of `tolerance`, on a logarithmic scale; with its amplification.
Peak refine(const std::vector<Prepared>& p, double zb, double lo, double hi, double tolerance) {
  auto f = [&](double x) { return at_omega(p, zb, kTwoPi * std::exp(x)).outcrop; };
  double a = std::log(lo), b = std::log(hi);
  double x1 = a + kGolden * (b - a), x2 = b - kGolden * (b - a);
  double f1 = f(x1), f2 = f(x2);
  while (b - a > tolerance) {
    if (f1 >= f2) {
      b = x2;
      x2 = x1;
      f2 = f1;
      x1 = a + kGolden * (b - a);
      f1 = f(x1);
    } else {
      a = x1;
      x1 = x2;
      f1 = f2;
      x2 = b - kGolden * (b - a);
      f2 = f(x2);
    }
  }
  const double x = f1 >= f2 ? x1 : x2;
  return {std::exp(x), std::max(f1, f2)};
}

std::string shortest(double v, int digits) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
  return std::string(buf, r.ptr);
}

}  // namespace

double damping_ratio(double damping) {
  const double inverse_q = damping > 1.0 ? 1.0 / damping : damping;
  return inverse_q / 2;  // xi = 1 / (2Q)
}

Response response(const Column& c, double hz) { return at_omega(prepare(c), z_base(c), kTwoPi * hz); }

Transfer transfer_function(const Column& c, double high_hz, Extent extent, const Transfer* from) {
  Transfer t;
  t.high_hz = std::max(high_hz, kTransferLowHz);
  const bool whole = extent == Extent::kWhole;
  t.whole = whole;
  // What the figures' scan of the same column evaluated, taken as it stands (the same doubles).
  static const Transfer kNothing;
  const Transfer& known = from && from->high_hz == t.high_hz ? *from : kNothing;

  // The grid's frequencies: each decade from its power of ten by the step, so that every platform has
  // the same frequencies (basic operations only), and the top frequency last. Below it, from 0.001 Hz,
  // a coarser scan (kBelowStep, 4 %) finds a first peak below 0.1 Hz, which is then not taken for f0.
  std::vector<double> hz;
  for (double f = kBelowFrom; f < kTransferLowHz; f *= kBelowStep) hz.push_back(f);
  const std::size_t below = hz.size();
  for (long decade = -1; pow10(decade) < t.high_hz; ++decade) {
    double f = pow10(decade);
    for (int k = 0; k < kTransferPointsPerDecade && f < t.high_hz; ++k, f *= kGridStep) hz.push_back(f);
  }
  hz.push_back(t.high_hz);

  // The values at the grid's points, evaluated in order as far as they are needed: all of them for the
  // whole function (each checked before any peak is sought), for the figures up to the point that
  // decides them. A value that is not finite among those leaves the function not computed.
  const std::vector<Prepared> p = prepare(c);
  const double zb = z_base(c);
  std::vector<TransferPoint> grid;
  grid.reserve(whole ? hz.size() : 0);
  auto finite = [](const TransferPoint& g) { return std::isfinite(g.outcrop) && std::isfinite(g.within); };
  auto reach = [&](std::size_t k) {  // point k evaluated, with every point before it; whether finite
    while (grid.size() <= k) {
      const double f = hz[grid.size()];
      if (grid.size() < known.scanned.size()) {
        grid.push_back(known.scanned[grid.size()]);
      } else {
        const Response r = at_omega(p, zb, kTwoPi * f);
        grid.push_back({f, r.outcrop, r.within});
      }
    }
    return finite(grid[k]);
  };
  const Transfer not_computed = [&] {
    Transfer n;
    n.high_hz = t.high_hz;
    n.whole = whole;
    return n;
  }();
  if (whole) {
    reach(hz.size() - 1);
    if (!std::all_of(grid.begin(), grid.end(), finite)) return not_computed;
  }
  if (!reach(0)) return not_computed;

  // The peaks: a rise, then (after values equal within kFlat) a fall. 1 rising, -1 falling, 0 flat.
  auto trend = [&](std::size_t i) {  // from point i to i + 1
    const double x = grid[i].outcrop, y = grid[i + 1].outcrop;
    return y > x * (1 + kFlat) ? 1 : y < x * (1 - kFlat) ? -1 : 0;
  };
  std::vector<TransferPoint> peaks;
  std::vector<Peak> searched;  // each search's result, in order
  int last = 0;                // the last trend other than flat
  std::size_t rise_end = 0;    // the point where the last rise ended
  for (std::size_t i = 0; i + 1 < hz.size(); ++i) {
    if (!reach(i + 1)) return not_computed;
    const int d = trend(i);
    if (d == 0) continue;
    // Falling from 0.001 Hz, from above 1 (the value at 0 Hz): the first peak lies below the scan.
    if (last == 0 && d < 0 && grid[0].outcrop > 1) t.peak_below_low = true;
    if (d < 0 && last > 0) {
      // The peak lies between the point before the rise's end and the point after the fall's start.
      const double lo = grid[rise_end > 0 ? rise_end - 1 : 0].hz, hi = grid[i + 1].hz;
      // The first two peaks to 1e-10 of their frequency, the others to 1e-5 (for the CSV's plot).
      const double tolerance = t.peaks.size() < 2 ? 1e-10 : 1e-5;
      const Peak pk = searched.size() < known.searched.size() ? known.searched[searched.size()]
                                                              : refine(p, zb, lo, hi, tolerance);
      searched.push_back(pk);
      if (pk.hz < kTransferLowHz) {
        t.peak_below_low = true;
      } else {
        t.peaks.push_back(pk);
        if (whole) {
          const Response r = at_omega(p, zb, kTwoPi * pk.hz);
          peaks.push_back({pk.hz, r.outcrop, r.within});
        }
      }
    }
    if (d > 0) rise_end = i + 1;
    last = d;
    // The figures are decided once the first peak lies below the grid, or the first two are found: no
    // later point sets peak_below_low (its first cause needs no trend before it, its second a bracket
    // that reaches below 0.1 Hz, and every later bracket lies above the second peak).
    if (!whole && (t.peak_below_low || t.peaks.size() >= 2)) break;
  }
  t.computed = true;
  if (!whole) {
    t.scanned = std::move(grid);
    t.searched = std::move(searched);
    return t;
  }
  grid.erase(grid.begin(), grid.begin() + static_cast<std::ptrdiff_t>(below));
  t.points.reserve(grid.size() + peaks.size());
  std::merge(grid.begin(), grid.end(), peaks.begin(), peaks.end(), std::back_inserter(t.points),
             [](const TransferPoint& x, const TransferPoint& y) { return x.hz < y.hz; });
  return t;
}

std::string_view transfer_csv_header() { return "frequency_Hz,surface_outcrop,surface_within"; }

std::string transfer_csv(const Transfer& t) {
  std::string out(transfer_csv_header());
  out += "\r\n";
  // 7 significant digits: the frequency to 1e-6 of itself, more than the grid's step needs.
  for (const TransferPoint& p : t.points)
    out += shortest(p.hz, 7) + "," + shortest(p.outcrop, 7) + "," + shortest(p.within, 7) + "\r\n";
  return out;
}

std::string f0_mismatch(double f0, double measured, double tolerance) {
  // The difference relative to the measured value: |f0 - measured| / measured <= TOL agrees.
  const double ratio = f0 / measured;
  if (std::fabs(ratio - 1) <= tolerance) return "";
  // Feet per metre: 1 / 0.3048 = 3.2808. A ratio within 10 % of a unit's factor suggests that unit.
  constexpr double kFeetPerMetre = 1 / 0.3048;
  auto near = [&](double factor) { return ratio > factor / 1.1 && ratio < factor * 1.1; };
  std::string why;
  if (near(kFeetPerMetre)) {
    why =
        "a ratio of about 3.28, feet to metres: are the Vs in ft/s divided by 1000 where km/s are read? "
        "(f0 grows with Vs)";
  } else if (near(1 / kFeetPerMetre)) {
    why =
        "a ratio of about 0.305, metres to feet: are the thicknesses in ft where m are read? (f0 falls "
        "as the layers thicken)";
  } else if (near(1000) || near(0.001)) {
    why = "a ratio of about " + std::string(ratio > 1 ? "1000" : "0.001") +
          ": a unit of Vs (m/s and km/s mixed)?";
  } else {
    why = std::string(ratio > 1 ? "the profile resonates high: " : "the profile resonates low: ") +
          "check the depth to the halfspace (f0 falls as it deepens) and the Vs of the layers and the "
          "halfspace";
  }
  return "the profile's f0 " + format_hertz(f0) + " Hz is " +
         (ratio >= 0.1 ? format_ratio(ratio) : shortest(ratio, 3)) + " times the measured f0 " +
         shortest(measured, 7) + " Hz (--f0, tolerance " + shortest(tolerance * 100, 6) + " %): " + why;
}

}  // namespace stackgen::sitecalc
