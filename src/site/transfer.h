// The linear SH transfer function of the layers over the halfspace: vertically incident shear waves,
// each layer a damped elastic solid, the halfspace elastic (the output file sets its 1/Q to 0.0).
// Pure: no I/O, no state.
//
//   model                                      transfer function (surface / outcrop)
//   -----------------------------------------  ---------------------------------------------------
//   20 m, Vs 0.2 km/s, rho 2, 1/Q 0            peaks at (2n - 1) Vs / 4H = 2.5, 7.5, 12.5 ... Hz,
//     over Vs 2.0 km/s, rho 2                    each of height 1 / alpha = rho2 Vs2 / rho1 Vs1 = 10
//   the same, 1/Q 0.1 (xi 5 %)                 f0 2.49 Hz, amplification 5.61 (1 / (alpha + xi pi / 2)
//                                                = 5.60 for small xi)
//   the same split into 2, 5 or 50 layers      the same function (to 1e-9)
//   no layer above the halfspace               not computed ("no layer above the halfspace")
//   layer 2 damping -0.05                      not computed: a damping below 0 is no material's
//   1000 m of 0.2 km/s over 2.0 km/s           f0 0.05 Hz: below the grid, found by a scan of 60 points
//                                                a decade from 0.001 Hz (peak_below_low), not taken for f0
//
// The grid: 0.1 Hz to the top frequency (--fmax, else 50 Hz), 240 points a decade (a step of
// 10^(1/240) = 1.0096, so that every frequency lies within 0.48 % of a point), each peak then placed
// by a golden-section search between the points around it; the CSV holds the points and the peaks.
//
// What is computed when: the site figures (f0, its amplification, the second peak, peak_below_low)
// need the grid only from 0.001 Hz up to the point that decides them, and the first two peaks:
// Extent::kFigures stops there (for a deep column whose function falls from 0.001 Hz, after two
// points), gives no points (`points` empty, `scanned` what it evaluated) and no later peak, and is
// not computed only when a value it evaluated is not finite. Extent::kWhole evaluates every point and
// every peak, for the CSV of --transfer and the picture's panel (--check --svg), and is not computed
// when any value is not finite; it goes on from the figures' scan (`from`), so --transfer costs no
// more than the whole function. Where both are computed, their figures are the same doubles: the same
// points, the same searches (the test FiguresOfTheLazyScanAreThoseOfTheWholeFunction).
//
// One evaluation is one pass over the layers: cos, sin and e^{-2b} of each layer's phase once per
// frequency, and once for a run of layers of the same phase (the sub-layers of a split layer).
#pragma once

#include <complex>
#include <string>
#include <string_view>
#include <vector>

namespace stackgen::sitecalc {

inline constexpr double kTransferLowHz = 0.1;
inline constexpr double kTransferHighHz = 50;   // without --fmax
inline constexpr double kTransferTopHz = 1000;  // the highest --fmax the grid follows
inline constexpr int kTransferPointsPerDecade = 240;

// The damping a conversion gives the other program, as that program takes it: a value above 1.0 is
// Q, one of 1.0 or less is 1/Q. The damping ratio xi = 1/(2Q).
double damping_ratio(double damping);

// The layers as the propagator takes them: SI-like units (m, m/s; density in any one unit).
struct SoilLayer {
  double thickness = 0;  // m
  double vs = 0;         // m/s
  double density = 0;
  double xi = 0;  // damping ratio
};
struct Column {
  std::vector<SoilLayer> layers;  // the layers with thickness, from the top
  double halfspace_vs = 0;        // m/s
  double halfspace_density = 0;
};

// The amplification of the surface's motion at one frequency: over that of the outcropping
// halfspace (twice the upgoing wave in it), and over the motion within the halfspace at its top.
struct Response {
  double outcrop = 0;
  double within = 0;
};
Response response(const Column& c, double hz);

struct TransferPoint {
  double hz = 0;
  double outcrop = 0;
  double within = 0;
};
struct Peak {
  double hz = 0;
  double amplification = 0;  // surface / outcrop
};

struct Transfer {
  bool computed = false;
  bool whole = false;  // Extent::kWhole: every point and peak; else points empty and at most two peaks
  double low_hz = kTransferLowHz, high_hz = kTransferHighHz;
  std::vector<TransferPoint> points;  // the grid and the peaks, by frequency (whole only)
  std::vector<Peak> peaks;            // each local maximum of surface / outcrop, by frequency (whole;
                                      // else the first two, or fewer)
  bool peak_below_low = false;        // the function falls at low_hz from above 1: a peak lies below it
  // Extent::kFigures: what the scan evaluated, in order (the grid's points from 0.001 Hz, the result of
  // each peak's search), for the whole function to go on from (transfer_function's `from`).
  std::vector<TransferPoint> scanned;
  std::vector<Peak> searched;
};

// How much of the function is computed (see atop): what the site figures need, or all of it.
enum class Extent { kFigures, kWhole };

// The transfer function of `c` from kTransferLowHz to `high_hz` (at least kTransferLowHz). Not
// computed when a value is not finite on the way (a Vs of 1e-40 m/s). `from`: the figures' part of
// the same column and top (Extent::kFigures), whose points and searches are taken, not evaluated again.
Transfer transfer_function(const Column& c, double high_hz, Extent extent = Extent::kWhole,
                           const Transfer* from = nullptr);

// The CSV of --transfer: "frequency_Hz,surface_outcrop,surface_within", a line per point, CR LF.
std::string transfer_csv(const Transfer& t);
// Its header line without the line end: the first bytes of a file this CSV may replace.
std::string_view transfer_csv_header();

// A measured fundamental frequency against the profile's f0: "" when they agree within `tolerance`
// (a fraction: 0.2 for 20 %), else the warning's text, with the ratio f0 / measured and what such a
// ratio suggests (the units of thickness or of Vs, or the depth to the halfspace or its Vs).
std::string f0_mismatch(double f0, double measured, double tolerance);

}  // namespace stackgen::sitecalc
