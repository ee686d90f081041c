// The one rounding of the site figures, used for printing them and for every comparison with a limit
// (class limits, the 5 and 20 m of ground type E, a target frequency), so that a class or a "too
// thick" always agrees with the figure shown.
//
//   rounded(360.0000143, 1) -> 360.0   (Vs 0.360 km/s read in single precision, in m/s)
//   rounded(399.25, 1)      -> 399.3   (half up, as the output file's numbers are rounded)
//   rounded(-2.5, 0)        -> -3      (half away from zero)
//
// The scaled value v * 10^d is one IEEE multiplication, so a figure within an ulp of a half may go
// either way; the figures here never sit that close to a limit by design.
#pragma once

#include <cmath>

namespace stackgen::sitecalc {

inline double rounded(double v, int decimals) {
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const double r = std::round(v * scale) / scale;
  return std::isfinite(r) ? r : v;  // a value too large to scale has no digits after the point
}

}  // namespace stackgen::sitecalc
