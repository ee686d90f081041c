// A picture of a layered model as a standalone SVG document, a figure for a report: depth downward,
// with Vs, density and damping as step lines in three panels side by side, each layer's number and
// name in a column on the left, the halfspace hatched below the last layer and every warning marked
// in red at its layer.
//
//   layers (thickness m, Vs km/s, density g/cm3, damping)   what is drawn (engineering units)
//   ------------------------------------------------------   -----------------------------------------
//   4.0 0.18 1.8 10 / 8.0 0.30 1.9 15 / 12.5 0.52 2.0 25     steps at depth 0, 4, 12, 24.5 m at Vs 180,
//     halfspace 2.5 2.4                                        300, 520 m/s, density 1800 ... kg/m3,
//                                                              damping 5, 3.33, 2 %; depth axis 0 to
//                                                              35 m with the 30 m mark; the halfspace
//                                                              hatched from 24.5 m, "halfspace 2500 m/s"
//                                                              past a break of the Vs axis
//   the same, PictureUnits::File                             Vs 0.18 ... km/s, g/cm3, damping as 1/Q
//   damping 10 (a Q, since > 1) / 0.05 (a 1/Q)               ratio 1/(2Q): 5 % / 2.5 %; halfspace 0
//   names "silty sand", "a very long material name here"    beside the numbers, the long one cut: "a
//                                                              very long mater…"
//   12 m over 1.0 km/s                                        depth axis to 35 m (30 m and a little)
//   Vs NaN in layer 2                                         no step for layer 2, a red mark at it
//   thickness -3 or NaN in layer 2                            layer 2 drawn with no height, marked
//   0 layers                                                  the halfspace alone, from depth 0
//   9999 layers                                               every layer stepped, numbers thinned to
//                                                             a round stride so none overlap (0.5 MB;
//                                                             1.6 MB with a warning at every layer)
//
// Units: engineering by default (Vs m/s, density kg/m3, damping as the ratio xi = 1/(2Q) in %, the
// rule of the output file's own note "damping in percent = 100*0.5*1/Q", with a value above 1 read as
// Q and one of at most 1 as 1/Q, as the conversion reads it), or the model file's (km/s, g/cm3, 1/Q).
// Value axes take their range from the finite values (Vs and damping from 0, density from its data)
// and end on round ticks (1, 2 or 5 times a power of ten, site/powers_of_ten.h). When the halfspace
// is more than twice as stiff as the stiffest layer (2500 over 520 m/s), the Vs axis is broken: the
// layers' range (0 to 600 m/s), a marked gap, and a short segment around the halfspace's value (2400
// to 2600, ticked at 2500), so that its line stands at its own value. The depth axis reaches 30 m
// and a little (the depth of Vs30, marked by a dashed line) or the halfspace's top plus a tenth,
// whichever is deeper. The caption, when given, is the last line. Text from the model (titles, names,
// marks) is escaped; bytes that are no valid UTF-8 or no XML character become U+FFFD. Every text is
// sized to stay inside the canvas. Every coordinate has two decimals and no locale changes a digit,
// so the output is the same byte for byte on every run and platform.
// docs/profile-example.png is the picture of the shipped example.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace stackgen {

// One layer, as written in the output file (the file's units). damping: 1/Q, or Q when > 1.
struct ProfileLayer {
  int number;
  float thickness;
  float vs;
  float density;
  float damping;
  std::string name = {};  // the material, from the columns the conversion passes over; "" for none
};

// A warning belonging to layer `layer` (1..N; 0 = the halfspace; a negative number: the model as a
// whole, shown above the panels with a layer the model does not have).
struct ProfileMark {
  int layer;
  std::string text;
  bool stop = false;  // the place where the conversion would stop (shown where the reading ends)
};

enum class PictureUnits {
  Engineering,  // Vs m/s, density kg/m3, damping ratio % (the default; --picture-units engineering)
  File,         // the model file's: Vs km/s, density g/cm3, damping 1/Q (--picture-units file)
};

// A box of the picture, in px from its top left corner.
struct PanelBox {
  double x = 0, y = 0, width = 0, height = 0;
};

struct Profile {
  std::string title1, title2;        // the control file's two titles (already trimmed)
  std::vector<ProfileLayer> layers;  // in order, layer 1 at the top
  float halfspace_vs = 0, halfspace_density = 0;
  std::vector<ProfileMark> marks;
  // The layer at which the conversion would stop reading the model (beyond the layers drawn), 0 when
  // it reads it all: the picture then ends at the base of the layers read, the band below them grey
  // and named "not read" (no halfspace is drawn there: the layers between are unknown), the stop's
  // mark (a mark of this layer) at that depth, and the line below the column says how many were read.
  int stopped_at = 0;
  // Where it stops when that is before any layer line (line 2, the count, the control file): "model
  // line 2"; the picture then shows no layer and no halfspace. Empty otherwise.
  std::string stopped_before;
  std::string caption;       // one line below the panels: the site's figures (sitecalc::site_caption)
  double marked_depth = 30;  // m: a dashed line across the panels at Vs30's depth; 0 for none
  PictureUnits units = PictureUnits::Engineering;
  // A further panel at the right (the amplification against frequency, say): when set, the picture is
  // kExtraPanelWidth px wider and the markup this returns for its box is placed there as it is. The box
  // is the frame of the panels (their top and bottom); the 90 px above it and the 50 px below it (to
  // the caption) and 50 px on its left are free for its axes' labels. Called once.
  std::function<std::string(const PanelBox&)> extra_panel;
};
inline constexpr double kExtraPanelWidth = 330;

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

// The axes profile_svg draws `p` with, in the picture's units (`units`: Vs m/s or km/s, density kg/m3
// or g/cm3, damping % or 1/Q). depth: metres, 0 at the top; base: the depth of the base of the last
// layer (the halfspace is drawn from there to depth.hi).
// halfspace_off: the halfspace's Vs is far beyond the layers' (sitecalc::vs_axis_range): the Vs axis
// `vs` is the layers' alone, and `vs_far`, past a marked gap at the panel's right, holds the
// halfspace's value (its range one step of `vs` either side of the tick nearest that value).
struct ProfileScales {
  ProfileAxis depth, vs, density, damping;
  ProfileAxis vs_far;
  double base = 0;
  bool halfspace_off = false;
  PictureUnits units = PictureUnits::Engineering;
};
ProfileScales profile_scales(const Profile& p);

}  // namespace stackgen
