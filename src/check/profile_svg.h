// A picture of a layered model as a standalone SVG document: depth downward, with Vs, density and
// damping as step lines in three panels side by side, the layers numbered in a column on the left,
// the halfspace shaded below the last layer and every warning marked in red at its layer.
//
//   layers (thickness m, Vs km/s, density g/cm3, damping)   what is drawn
//   ------------------------------------------------------   -----------------------------------------
//   4.0 0.18 1.8 10 / 8.0 0.30 1.9 15 / 12.5 0.52 2.0 25     steps at depth 0, 4, 12, 24.5 m; depth axis
//     halfspace 2.5 2.4                                        0 to 30 m, the halfspace from 24.5 to 30
//   damping 10 (a Q, since > 1) / 0.05 (a 1/Q)               drawn as 1/Q: 0.1 / 0.05; halfspace 0
//   Vs NaN in layer 2                                         no step for layer 2, a red mark at it
//   thickness -3 or NaN in layer 2                            layer 2 drawn with no height, marked
//   0 layers                                                  the halfspace alone, from depth 0
//   9999 layers                                               every layer stepped, numbers thinned to
//                                                             a round stride so none overlap (0.5 MB;
//                                                             1.6 MB with a warning at every layer)
//
// Value axes take their range from the finite values (Vs and 1/Q from 0, density from its data) and
// end on round ticks (1, 2 or 5 times a power of ten). The Vs axis is scaled to the layers when the
// halfspace is more than twice as stiff as the stiffest of them (0.52 over 2.5 km/s: 0 to 0.6 km/s,
// "2.5 km/s" written at the edge where the halfspace runs off). The depth of 30 m is marked by a
// dashed line; the depth axis reaches past it when the layers reach half of it (15 m or more).
// The caption, when given, is the last line. Text from the model (titles, marks) is
// escaped; bytes that are no valid UTF-8 or no XML character become U+FFFD. Every coordinate has two
// decimals and no locale changes a digit, so the output is the same byte for byte on every run.
// docs/profile-example.png is the picture of the shipped example.
#pragma once

#include <string>
#include <vector>

namespace stackgen {

// One layer, as written in the output file. damping: 1/Q, or Q when > 1.
struct ProfileLayer {
  int number;
  float thickness;
  float vs;
  float density;
  float damping;
};

// A warning belonging to layer `layer` (1..N; 0 = the halfspace; a negative number: the model as a
// whole, shown above the panels with a layer the model does not have).
struct ProfileMark {
  int layer;
  std::string text;
};

struct Profile {
  std::string title1, title2;        // the control file's two titles (already trimmed)
  std::vector<ProfileLayer> layers;  // in order, layer 1 at the top
  float halfspace_vs = 0, halfspace_density = 0;
  std::vector<ProfileMark> marks;
  std::string caption;       // one line below the panels: the site's figures (sitecalc::site_caption)
  double marked_depth = 30;  // m: a dashed line across the panels at Vs30's depth; 0 for none
};

// A complete standalone SVG document.
std::string profile_svg(const Profile& p);

// The linear map of one axis from values onto a picture coordinate (x, or y growing downward).
struct ProfileAxis {
  double lo = 0, hi = 1;          // the value range shown, both multiples of step
  double step = 1;                // the tick step: 1, 2 or 5 times a power of ten
  double pic_lo = 0, pic_hi = 1;  // the picture coordinates of lo and hi
  double to_picture(double v) const { return pic_lo + (v - lo) / (hi - lo) * (pic_hi - pic_lo); }
  double to_value(double pic) const { return lo + (pic - pic_lo) / (pic_hi - pic_lo) * (hi - lo); }
};

// The axes profile_svg draws `p` with. depth: metres, 0 at the top; base: the depth of the base of
// the last layer (the halfspace is drawn from there to depth.hi); damping: 1/Q.
// halfspace_off: the halfspace's Vs is beyond the Vs axis, which is scaled to the layers
// (sitecalc::vs_axis_range); its step is drawn at the panel's edge with its value written there.
struct ProfileScales {
  ProfileAxis depth, vs, density, damping;
  double base = 0;
  bool halfspace_off = false;
};
ProfileScales profile_scales(const Profile& p);

}  // namespace stackgen
