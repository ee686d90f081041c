/*
 * Folds the finite Vs values into a range that starts at 0, so 0 is always in view, and decides
 * whether the halfspace takes part.
 */
#include "site/vs_axis.h"

#include <algorithm>
#include <cmath>

namespace stackgen::sitecalc {

VsAxisRange vs_axis_range(std::span<const double> layer_vs, double halfspace_vs) {
  VsAxisRange r;
  double lo = 0, hi = 0, top = 0;  // top: the largest layer Vs above 0
  for (double v : layer_vs) {
    // An infinite Vs let through here would stretch the axis without end.
    if (!std::isfinite(v)) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    top = std::max(top, v);
  }
  if (std::isfinite(halfspace_vs)) {
    if (top > 0 && halfspace_vs > kHalfspaceOffRatio * top) {
      r.halfspace_off = true;
    } else {
      lo = std::min(lo, halfspace_vs);
      hi = std::max(hi, halfspace_vs);
    }
  }
  r.lo = lo;
  r.hi = hi > lo ? hi : lo + 1;
  return r;
}

}  // namespace stackgen::sitecalc
