// The transfer function as a panel of a picture: the amplification surface / outcrop against the
// frequency, both on logarithmic axes, f0 marked; an SVG group drawn into the box the caller gives.
// Pure: no I/O.
//
//   transfer                                   what is drawn in the box (x, y, width, height)
//   -----------------------------------------  ---------------------------------------------------
//   the example (0.1 to 50 Hz, peaks 7.46 at   x axis 0.1 to 100 Hz (decades 0.1, 1, 10, 100), y axis
//     4.54 Hz, 5.65 at 10.45 Hz)                 0.1 to 10 (decades), the curve as one path, a dashed
//                                                line at 4.54 Hz labelled "f0 4.54 Hz"
//   not computed (a value in the way)          the frame and the words "no transfer function"
//   no peak (f0 0)                             the curve, no f0 line
//
// Both axes end on whole decades around the values (the amplification from at most 0.1, as a function
// that falls below 1 is drawn too); every coordinate has two decimals, so the group is the same byte for
// byte on every run.
#pragma once

#include <string>

#include "site/transfer.h"

namespace stackgen {

struct SvgBox {
  double x = 0, y = 0, width = 0, height = 0;
};

// The decades of the panel's axes: 10^lo to 10^hi.
struct TransferAxes {
  int x_lo = -1, x_hi = 2;  // frequency, Hz
  int y_lo = -1, y_hi = 1;  // amplification
};
TransferAxes transfer_axes(const sitecalc::Transfer& t);

// The group `<g id="transfer">...</g>`, ending in '\n'. f0_hz 0: no f0 marked.
std::string transfer_panel_svg(const sitecalc::Transfer& t, double f0_hz, const SvgBox& box);

}  // namespace stackgen
