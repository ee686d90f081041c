// The first figures of a layered site, computed from the model as read: the depth to the halfspace, the
// travel time and the time-averaged Vs of the layers, the site period, VsZ over the top Z metres
// (Vs30), the site classes by Vs30, the impedance ratios, the velocity inversions and each layer's fmax.
// Pure: no I/O, no state. Input units are the model file's (thickness m, Vs km/s, density g/cm3);
// the figures are in m, m/s, s and Hz.
//
//   model (h m / Vs km/s / density)          figures
//   ---------------------------------------  --------------------------------------------------------
//   4 0.18 1.8 / 8 0.30 1.9 / 12.5 0.52 2.0  H 24.5 m, travel time 0.0729274 s, Vs,avg 335.95 m/s,
//     over halfspace 2.50 2.4                T0 0.2917 s, Vs30 399.32 m/s (5.5 m from the halfspace);
//                                            ratios 1.76, 1.82, 5.77 (the halfspace's the largest)
//   30 0.25 over 1.0                         H 30, Vs,avg = Vs30 = 250 m/s, T0 0.48 s
//   no layers, halfspace 0.8                 H 0; no Vs,avg, no T0; Vs30 800 m/s (all halfspace)
//   layer 2 thickness 0                      left out of every figure (an issue says so)
//   layer 2 thickness -3 or NaN              H unknown; Vs30 unknown if 30 m reaches layer 2's top
//   layer 2 Vs 0 or NaN                      travel time unknown; VsZ known while Z <= its top
//
// Every figure that cannot be computed is `known = false` with the index of the issue that stops it;
// nothing divides by zero and no figure is infinite or NaN.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "site/transfer.h"

namespace stackgen::sitecalc {

// The place of a value: an opaque index the caller maps back to its file, line and columns.
using Place = std::int32_t;
inline constexpr Place kNoPlace = -1;

struct Layer {
  double thickness = 0;  // m
  double vs = 0;         // km/s
  double density = 0;    // g/cm3
  double damping = 0;    // as the output file has it (1/Q, or Q when above 1.0): the transfer function's
  Place thickness_place = kNoPlace, vs_place = kNoPlace, density_place = kNoPlace, damping_place = kNoPlace;
};

struct Model {
  std::vector<Layer> layers;  // layer 1 at the top
  double halfspace_vs = 0;    // km/s
  double halfspace_density = 0;
  Place halfspace_vs_place = kNoPlace, halfspace_density_place = kNoPlace;
};

// The layer number a figure refers to: 1..N, or kHalfspace.
inline constexpr int kHalfspace = 0;

// A value of the model (or of the caller's request) that keeps figures from being computed.
enum class Fault {
  kThicknessZero,       // left out: the layer adds nothing (not an obstacle)
  kThicknessNegative,   // every depth below its top is unknown
  kThicknessNotFinite,  // the same
  kVsNotPositive,       // every travel time through it is unknown
  kVsNotFinite,
  kDensityNotPositive,  // the impedance ratios next to it are unknown
  kDensityNotFinite,
  kDepthNotPositive,   // a requested depth Z that is 0, negative or not finite
  kTargetNotPositive,  // a target frequency that is 0, negative or not finite
  kOutOfRange,         // the values are finite but a figure over- or underflows (Vs of 1e300)
  kDampingNegative,    // no transfer function: a damping below 0 is no material's
  kDampingNotFinite,
};

struct Issue {
  Fault fault;
  int layer;     // 1..N, kHalfspace, or -1 (the request, or the model as a whole)
  double value;  // the value at fault
  Place place;   // where it was read, kNoPlace if nowhere
};

// A figure the model may not define: when !known, value is 0 and issue indexes SiteFigures::issues.
struct Figure {
  double value = 0;
  std::int32_t issue = -1;
  bool known = false;  // (after the value and the issue: 16 bytes, not 24; a check of 9999 layers
                       // holds about 40000 of them)
};

// VsZ = Z / sum(h_i / Vs_i) over the top Z metres.
struct DepthAverage {
  double depth = 0;           // Z, m
  Figure vs;                  // m/s
  double from_halfspace = 0;  // the metres of Z below the halfspace's top (0 when the layers reach Z)
};

// A boundary between two layers that have thickness (layers of thickness 0 are passed over), or
// between the last such layer and the halfspace.
struct Interface {
  int upper = 0, lower = 0;  // layer numbers; lower may be kHalfspace
  Figure depth;              // m
  Figure ratio;              // rho_lower Vs_lower / (rho_upper Vs_upper)
};

// An interface below which Vs is lower than above it.
struct Inversion {
  int upper = 0, lower = 0;
  Figure depth;
  double vs_upper = 0, vs_lower = 0;  // m/s
};

// fmax = Vs / (4 h): the highest frequency a layer carries with a quarter wavelength in it.
struct LayerFrequency {
  int layer = 0;
  bool too_thick = false;      // fmax below the target frequency (beside the layer: 64 bytes, not 72)
  Figure top;                  // m, the depth of its top
  double thickness = 0;        // m, as given
  double vs = 0;               // m/s, as given
  Figure fmax;                 // Hz; unknown for a layer of thickness 0 or a bad value
  std::int64_t sublayers = 1;  // sub-layers of equal thickness for fmax >= target; 0: above kMaxSublayers
};
inline constexpr std::int64_t kMaxSublayers = 1000000000;

// Eurocode 8 ground type E (EN 1998-1:2004, Table 3.1): "a surface alluvium layer with vs values of
// type C or D and thickness varying between about 5 m and 20 m, underlain by stiffer material with
// vs > 800 m/s". Type C or D: at most 360 m/s, the upper limit of C (site_class.h). Compared as
// printed: Vs to 0.1 m/s, the cover to 0.01 m.
inline constexpr double kEc8SoftMax = 360;   // m/s, inclusive
inline constexpr double kEc8StiffMin = 800;  // m/s, exclusive
inline constexpr double kEc8CoverMin = 5;    // m, inclusive
inline constexpr double kEc8CoverMax = 20;   // m, inclusive
struct GroundTypeE {
  bool flagged = false;
  bool decided = true;      // false when a value in the way keeps it from being decided
  bool has_base = false;    // the halfspace is above 800 m/s
  bool soft_cover = false;  // every layer above the base has Vs of type C or D (at most 360 m/s)
  double cover = 0;         // m, the top of the material above 800 m/s that reaches down to the
                            // halfspace (when has_base)
};

struct SiteFigures {
  int layer_count = 0;
  Figure depth;        // H, m
  Figure travel_time;  // s, vertical, through the layers
  Figure vs_avg;       // m/s, H / travel time
  Figure period;       // T0 = 4 H / Vs,avg, s
  DepthAverage vs30;
  std::vector<DepthAverage> at_depths;  // the depths requested, in order
  GroundTypeE ec8_e;
  std::vector<Interface> interfaces;
  int strongest = -1;  // index into interfaces of the largest ratio, -1 if none is known
  std::vector<Inversion> inversions;
  std::vector<LayerFrequency> frequencies;  // one per layer, in order
  int weakest = -1;                         // index into frequencies of the lowest fmax, -1 if none
  std::optional<double> target;             // Hz, when one was asked for and is above 0
  int too_thick = 0;                        // layers with fmax below the target
  double halfspace_vs = 0;                  // m/s, as given
  // The linear SH transfer function up to the target (else 50 Hz; site/transfer.h): f0 (its first
  // peak), the amplification there (surface / outcrop), and the second peak. Only what these figures
  // need (Extent::kFigures: no points); whole_transfer gives every point and peak.
  Transfer transfer;
  Figure f0, f0_amplification, second_peak, second_amplification;
  enum class NoPeak { kNone, kBelowGrid, kAboveGrid } no_peak = NoPeak::kNone;  // f0 unknown, no issue
  std::vector<Issue> issues;
};

// The figures of `m`; VsZ also for each of `depths` (m), fmax checked against `target_hz` if given.
SiteFigures site_figures(const Model& m, std::span<const double> depths = {},
                         std::optional<double> target_hz = std::nullopt);

// The whole transfer function (every point and every peak, Extent::kWhole) of `m`, whose figures are
// `f` (site_figures(m, ...)): for the CSV of --transfer and the picture's panel. Not computed when the
// figures' part is not, or when a value the figures did not need is not finite.
Transfer whole_transfer(const Model& m, const SiteFigures& f);

}  // namespace stackgen::sitecalc
