// The site figures as the reports show them: the numbers, the text "site" block of the check report
// and the CSV line of a summary. Pure: no I/O (the block returned, or written to a text::Out).
//
//   figure                 printed       rule
//   ---------------------  ------------  ---------------------------------------------------------
//   Vs30 399.32195         "399.3"       m/s, 1 decimal, rounded half up (site/rounding.h)
//   T0 0.2917094           "0.292"       s, 3 decimals
//   H 24.5                 "24.50"       m, 2 decimals (sub-metre layers stay distinct)
//   fmax 11.2500004        "11.25"       Hz, 2 decimals
//   ratio 5.7692           "5.77"        2 decimals
//   -0.0001 m              "0.00"        never "-0.00"
//   NaN, inf, unknown      "-"
//   a value as read 0.18f  "0.18"        7 significant digits, the shortest form (as read in
//                                        single precision: 0.180000007 is 0.18)
//
//   f0 2.4999998          "2.50"        Hz, 2 decimals; its amplification 10.0000 "10.00"
//
// Every figure is printed with the C locale's digits and point whatever the process locale.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "site/site.h"
#include "site/units_check.h"

namespace stackgen::sitecalc {

std::string fixed(double v, int decimals);  // "-" for a non-finite value
std::string format_speed(double metres_per_second);
std::string format_seconds(double seconds);
std::string format_metres(double metres);
std::string format_hertz(double hertz);
std::string format_ratio(double ratio);
std::string format_value(double v);  // a value of the model as read
// "Vs30", "Vs10", "Vs12.5", "Vs30.48": the name of VsZ for a depth Z in metres.
std::string depth_average_name(double z);

// One issue in words: "layer 2: Vs 0 is not above 0; no travel time through it".
std::string describe(const Issue& i);

// Maps a place to its text ("model.txt:8:79"); empty: no place is shown.
using PlaceText = std::function<std::string(Place)>;

// The "site" block: lines ending in '\n', each indented by two blanks below the heading line. With the
// model file's name, layers too thick for the target are followed by the command that splits them:
//   "  stackgen --split-layers 25 model.txt model-split.txt writes the model with them"
std::string site_block(const SiteFigures& f, const UnitsVerdict& units, const PlaceText& place = {},
                       std::string_view model_file = {});
// The same block written to `out` as it is made, a part ending at each line's end.
void write_site_block(text::Out& out, const SiteFigures& f, const UnitsVerdict& units,
                      const PlaceText& place = {}, std::string_view model_file = {});
// --f0: a measured f0 against the profile's (site/transfer.h's f0_mismatch): "" when they agree,
// else the warning's text; where the profile has no f0, that it is not compared and why:
//   "the measured f0 2 Hz (--f0) is not compared: the profile has no f0, since its transfer function
//    has no peak up to 50 Hz"
std::string measured_f0_text(const SiteFigures& f, double measured, double tolerance);

// A name as a POSIX shell takes it: as it is when it holds only letters, digits and "._-/+,:@%=",
// else in single quotes ("it's" as 'it'\''s').
std::string shell_word(std::string_view name);

// The picture's caption, one line:
//   "H 24.50 m  Vs30 399.3 m/s  T0 0.292 s  ASCE 7-16 C  ASCE 7-22 CD  EN 1998-1 B"
// with "EN 1998-1 B (type E?)" where ground type E is flagged, "-" for a figure not computed, and
// "units suspect: " in front where the units look wrong.
std::string site_caption(const SiteFigures& f, const UnitsVerdict& units);

// The summary's CSV (RFC 4180: a field with a comma, quote, CR or LF is quoted, quotes doubled; a
// file name a spreadsheet would take for a formula, "=2+5.ctl", written '=2+5.ctl: base/text.h).
// Columns: file, layers, H_m, Vs30_m_s, ASCE7-16, ASCE7-22, EN1998-1, EN1998-1_type_E (yes, no, or
// empty where not decided), T0_s, f0_Hz, f0_amplification, second_peak_Hz (the transfer function's),
// fmax_min_Hz, units, warnings, status. Unknown figures are empty fields; units is "trusted" or "suspect",
// and where it is "suspect" every figure (H to fmax_min_Hz) is empty: the count of layers, the units, the
// warnings and the status remain. With --vs-depth Z,..., a column VsZ_m_s for each depth Z but 30 (Vs30
// has its column) follows Vs30_m_s, in the order given: "--vs-depth 10,30.48" adds Vs10_m_s,Vs30.48_m_s;
// the line's VsZ are the figures' at_depths.
std::string summary_header(std::span<const double> depths = {});  // ends in '\n'
std::string summary_line(std::string_view file, const SiteFigures& f, const UnitsVerdict& units, int warnings,
                         int status);  // ends in '\n'
// The line of a file whose model was not converted (the run would stop): the file, empty figures, the
// warnings and the status.
std::string summary_line_without_figures(std::string_view file, int warnings, int status,
                                         std::span<const double> depths = {});  // ends in '\n'
// The depths of the summary's VsZ columns: `depths` but 30.
std::vector<double> summary_depths(std::span<const double> depths);

}  // namespace stackgen::sitecalc
