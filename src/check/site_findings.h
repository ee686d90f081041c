// The check of a site: findings about what the values mean (damping, depths, units, swapped and
// shifted columns, the layer count, encodings and line ends), found in plain data (check/site_input.h)
// by pure functions. Each finding has a stable code (for a machine-readable report), its place, the
// text, and where it can, the edits that mend it: applied to the user's files they give files
// without that finding.
//
//   damping "       3.0" on line 8             -> damping-percent at model.txt:8:101, "... is it a
//                                                 percentage? 3 % is 1/Q = 0.06 ...", edit "      0.06"
//   section 8 "2"                              -> override-percent at stackgen.ctl:20:1, edit "0.04"
//   lines 8-15 one column to the right         -> layers-shifted at model.txt:8:..., one finding
//   thickness 4, 12, 24.5 with a depth column  -> thickness-cumulative, edits 8, 12.5
//   density 18.0                               -> density-unit: "... a unit weight in kN/m3: write
//                                                 1.835 (18 / 9.80665)"
//   a file saved as UTF-16                     -> encoding-utf16, edit: the file as UTF-8
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/check.h"
#include "check/site_input.h"

namespace stackgen::check::site_check {

// A finding (check/check.h): its code, place, layer, text, the edits that mend it and the older
// findings it replaces, by their codes and places.
using check::Edit;
using check::Finding;
using check::Supersedes;

// Each layer's top and bottom depth from the running sum of the thicknesses, and the depth to the
// halfspace (the thicknesses' unit).
struct Depths {
  std::vector<double> top, bottom;
  double halfspace = 0;
};

std::vector<Finding> findings(const Input& in);
Depths depths(const Input& in);

// The layer count that the layer lines do not reach: "the count on line 5 says 8; 7 layer lines
// follow (line 14 is the end of the file); write 7 in columns 34-37 of line 5, or add the missing
// layer line".
std::string count_short_text(std::int64_t count_line, std::int64_t count, std::int64_t lines,
                             std::int64_t end_line);

// Advice for a value in another unit than the output's: Vs above 10 km/s (m/s, or ft/s when `feet`),
// a density above 5 g/cm3 (kg/m3, a unit weight in kN/m3 or in pcf, by its size).
std::string vs_advice(double vs, bool feet);
// Advice for a Vs above 0 but below 0.03 km/s: the value with its point moved one or two places
// right, and the value x 1000 (m/s divided by 1000 twice), each where it is a plausible km/s.
//   0.015 -> "if its decimal point is misplaced, write 0.15 (the point 1 place to the right)"
//   0.00018 -> "if it is m/s divided by 1000 twice (or its point is 3 places off), write 0.18 (x 1000)"
std::string vs_low_advice(double vs);
std::string density_advice(double density);

// A byte string shown without raw control or non-ASCII characters: "\x00", "U+00A0", "\t". With
// `letters`, a valid UTF-8 character that prints (such as U+00FC) stays as it is; a space, a format
// character or a byte that is no UTF-8 is still escaped.
std::string escaped(std::string_view bytes, bool letters = false);

// Applies edits to one file's text (all of them for `file`; from the last line and column back).
std::string applied(const std::string& text, const std::vector<Edit>& edits, const std::string& file);

}  // namespace stackgen::check::site_check
