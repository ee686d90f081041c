// The range of the picture's Vs axis, chosen so that the layers' Vs steps stay readable when the
// halfspace is much stiffer: when the halfspace's Vs is more than kHalfspaceOffRatio times the
// largest layer Vs, the axis is scaled to the layers and the halfspace is off it (the picture
// draws it past a break of the axis, at its value, and writes its value beside it).
//
//   layer Vs (km/s)      halfspace  range        halfspace_off
//   -------------------  ---------  -----------  -------------------------------------------------
//   0.18 0.30 0.52       2.50       0 .. 0.52    yes (2.5 > 2 x 0.52: the layers would use a fifth)
//   0.18 0.30 0.52       1.00       0 .. 1.00    no  (1.0 <= 1.04)
//   0.18 0.30 0.52       1.04       0 .. 1.04    no  (exactly twice: drawn to scale)
//   0.30 0.20            0.10       0 .. 0.30    no  (a softer halfspace is always drawn)
//   none                 2.50       0 .. 2.50    no  (nothing else to read)
//   NaN 0.30             NaN        0 .. 0.30    no  (values that are no number are not drawn)
//   -0.1 0.3             2.0        -0.1 .. 0.3  yes (a negative Vs stays in view, to be seen)
//   0 0                  0          0 .. 1       no  (an empty range becomes 0 .. 1, as the depth's)
//
// The range is the values' own, in whatever one unit they come (the picture's m/s or the file's
// km/s: only ratios decide); the picture rounds it to its ticks, and breaks its axis before a
// halfspace that is off.
#pragma once

#include <span>

namespace stackgen::sitecalc {

// More than this, and the halfspace's Vs runs off: the layers then use at least half of the panel.
inline constexpr double kHalfspaceOffRatio = 2;

struct VsAxisRange {
  double lo = 0, hi = 1;       // in the unit of the values
  bool halfspace_off = false;  // the halfspace's Vs is above hi: not drawn to scale
};

VsAxisRange vs_axis_range(std::span<const double> layer_vs, double halfspace_vs);

}  // namespace stackgen::sitecalc
