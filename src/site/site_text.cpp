/*
 * Writes the site figures for people and spreadsheets: a block of text, a one-line caption and the
 * header and lines of a CSV summary. The numbers reach the output through a few formatters with
 * fixed decimals, so the same figure reads alike in all three. A figure that is missing is
 * replaced by its reason in the block, by a dash in the caption and by an empty cell in the CSV.
 * The verdict on the units is consulted before the figures are shown, and it can hold them back.
 * The CSV header and the two kinds of CSV line are built apart and have to keep the same columns
 * in the same order.
 */
#include "site/site_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/text.h"
#include "site/rounding.h"
#include "site/site_class.h"

namespace stackgen::sitecalc {
namespace {

// Must equal the factor site_class.cpp uses, or the ft/s figure printed in classes_line would not
// be the one that chose the class.
constexpr double kMetresPerFoot = 0.3048;
constexpr std::size_t kWrapColumn = 110;  // the width the block's long notes are wrapped to

// The precision counts significant digits in the general format and decimals in the fixed one.
// std::to_chars ignores the locale, so the decimal mark stays a point.
std::string chars(double v, std::chars_format fmt, int precision) {
  std::array<char, 400> buf;  // a fixed 1e308 with 3 decimals: 313 characters
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, fmt, precision);
  return std::string(buf.data(), r.ptr);
}

std::string layer_name(int layer) {
  return layer == kHalfspace ? "the halfspace" : "layer " + std::to_string(layer);
}
// Writes the words of layer_name straight into the output, without a temporary string. The two
// must be changed together, or the issues and the inversions would name layers differently.
void put_layer_name(text::Out& out, int layer) {
  if (layer == kHalfspace) {
    out.put("the halfspace");
  } else {
    out.put("layer ").integer(layer);
  }
}

// fixed(v, decimals) at `out`, which has room for text::kFixedLongest: v rounded half away from zero
// (site/rounding.h), never "-0.00", "-" where it is not finite. Where v 10^d is below 2^49 the digits
// are m = round(v 10^d) itself: rounded() gives r = m / 10^d in double, within 2^-52 of it, and the
// fixed form of r rounds r 10^d = m (1 + e), |m e| < 1/8, back to m; so r need not be formed.
char* fixed_chars(char* out, double v, int decimals) {
  // NaN and the infinities end here, which keeps them away from the integer cast below.
  if (!std::isfinite(v)) {
    *out = '-';
    return out + 1;
  }
  if (decimals >= 0 && decimals <= 9) {
    double scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;  // as rounded() scales
    // std::round takes halves away from zero: 0.125 at 2 decimals is 12.5, then 13, and prints
    // 0.13. For -0.004 the result is -0.0, and the cast to an integer drops that sign.
    const double m = std::round(v * scale);
    constexpr double kLimit = 562949953421312.0;  // 2^49
    // Below the limit the cast to 64 bits is in range. At 2 decimals that covers values up to
    // about 5.6e12; larger ones, or a product that overflowed to infinity, fail the test and take
    // the longer way below.
    if (std::fabs(m) < kLimit) return text::to_decimal(out, static_cast<std::int64_t>(m), decimals);
  }
  double r = rounded(v, decimals);
  if (r == 0) r = 0;  // no "-0.00"
  return text::to_fixed(out, r, decimals);
}

// Formats in place: room() gives space for the longest result, fixed_chars returns the end of what
// it wrote, and wrote() takes that end.
void put_fixed(text::Out& out, double v, int decimals) {
  out.wrote(fixed_chars(out.room(text::kFixedLongest), v, decimals));
}

// A string already at or over the width comes back uncut, so a long cell pushes its line out and
// loses nothing.
std::string pad_right(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// `text` padded with blanks to `width`.
void put_padded(text::Out& out, std::string_view text, std::size_t width) {
  out.put(text);
  if (text.size() < width) out.fill(width - text.size());
}

// A line without trailing blanks, with its '\n'.
void put_trimmed(text::Out& out, std::string_view line) {
  // The start is kept so that trimming stops at this line. Blanks do occur at the end: with no
  // class, classes_line ends in a padded "-" and an empty name.
  const std::size_t start = out.size();
  out.put(line);
  out.trim_blanks(start);
  out.put('\n');
  out.part();
}

// `text` wrapped at word boundaries so that no line passes kWrapColumn; every line but the first
// starts with `indent` blanks (the first is written after `first`, which has that width).
void put_wrapped(text::Out& out, std::string_view first, std::string_view text, std::size_t indent) {
  out.put(first);
  std::size_t col = first.size();
  std::size_t i = 0;
  bool line_start = true;
  while (i < text.size()) {
    std::size_t j = text.find(' ', i);
    if (j == std::string_view::npos) j = text.size();
    const std::string_view word = text.substr(i, j - i);
    // The 1 is the blank before the word: at column 100 a word of 9 characters just fits in 110,
    // and one of 10 moves to the next line. A word longer than the whole line is not split, since
    // the test is skipped at the start of a line.
    if (!line_start && col + 1 + word.size() > kWrapColumn) {
      out.put('\n');
      out.fill(indent);
      col = indent;
      line_start = true;
    }
    if (!line_start) {
      out.put(' ');
      ++col;
    }
    out.put(word);
    col += word.size();
    line_start = false;
    // Steps over the blank that ended the word; at the end of the text this passes size() and ends
    // the loop.
    i = j + 1;
  }
  out.put('\n');
  out.part();
}

// A figure with its unit, or why it is not there.
std::string figure_text(const Figure& fig, std::string (*format)(double), std::string_view unit,
                        const SiteFigures& f, std::string_view none) {
  // The order matters: a value if there is one, then the issue that prevented it, and `none` when
  // nothing is wrong but there is nothing to show. The issue number is an index into f.issues, so
  // the figure must come from the same SiteFigures.
  if (fig.known) return format(fig.value) + " " + std::string(unit);
  if (fig.issue >= 0) return "not computed: " + describe(f.issues[fig.issue]);
  return std::string(none);
}

// A CSV cell (base/text.h): quoted when it must be, and never a formula in a spreadsheet.
std::string csv_field(std::string_view s) { return stackgen::text::csv_cell(s); }

// One line for one standard: name, class code and class name in columns of 11 and 4, with a remark
// where the limits in ft/s give another class.
std::string classes_line(const SiteFigures& f, Standard s) {
  const SiteClass c = f.vs30.vs.known ? site_class(s, f.vs30.vs.value) : SiteClass::kNone;
  std::string line = pad_right(std::string(standard_name(s)), 11) + pad_right(std::string(class_code(c)), 4) +
                     std::string(class_name(s, c));
  if (c != SiteClass::kNone) {
    const SiteClass by_feet = feet_class(s, f.vs30.vs.value);
    // For 761 m/s under ASCE 7-16 the line says B, and the remark adds C and 2496.7 ft/s. For EN
    // 1998-1 feet_class returns the same class, so no remark appears.
    if (by_feet != c) {
      line += " (" + std::string(class_code(by_feet)) + " by the standard's limits in ft/s: Vs30 is " +
              fixed(rounded(f.vs30.vs.value, 1) / kMetresPerFoot, 1) + " ft/s)";
    }
  }
  return line;
}

// Gives the verdict with its reason. The tests go from the most basic obstacle on, and the last
// line relies on the earlier ones: with a base and a fitting cover, what remains is a Vs above 360
// m/s.
std::string type_e_text(const GroundTypeE& e) {
  if (!e.decided) return "not decided: a value is in the way (see below)";
  if (!e.has_base) return "no: the halfspace is not above 800 m/s";
  if (e.flagged) {
    return "yes, if the soil fits: " + format_metres(e.cover) + " m of Vs <= 360 m/s over Vs > 800 m/s";
  }
  // Compared as it is printed: a cover of 5.004 m counts as 5.00, so the sentence cannot
  // contradict its own figure.
  const double cover = rounded(e.cover, 2);
  if (cover < kEc8CoverMin || cover > kEc8CoverMax) {
    return "no: the material above 800 m/s begins at " + format_metres(e.cover) +
           " m (type E: about 5 to 20 m)";
  }
  return "no: the " + format_metres(e.cover) + " m above the material above 800 m/s include Vs above 360 m/s";
}

}  // namespace

// The string is built from the two ends of the text, so the buffer needs no closing zero.
std::string fixed(double v, int decimals) {
  char buf[text::kFixedLongest];
  return std::string(buf, fixed_chars(buf, v, decimals));
}
// These formatters share one signature because figure_text and the fig helpers take them as
// function pointers. One decimal for speeds is also the rounding site_class applies, so the
// printed Vs30 and its class agree.
std::string format_speed(double v) { return fixed(v, 1); }
std::string format_seconds(double v) { return fixed(v, 3); }
std::string format_metres(double v) { return fixed(v, 2); }
std::string format_hertz(double v) { return fixed(v, 2); }
std::string format_ratio(double v) { return fixed(v, 2); }

// For values quoted as they were given, where fixed decimals could hide the point: 0.0000001 would
// read 0.00 at 2 decimals, and here it is 1e-07.
std::string format_value(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  // 7 significant digits: a single-precision value as read (0.180000007 is 0.18).
  return chars(v, std::chars_format::general, 7);
}

// Gives "Vs30" for 30 and "Vs12.5" for 12.5. The name has to start with the two letters "Vs",
// since the block cuts them off with substr(2) to get the depth back.
std::string depth_average_name(double z) {
  if (!std::isfinite(z)) return "Vs(" + format_value(z) + ")";
  return "Vs" + chars(z, std::chars_format::general, 7);
}

// One sentence for an issue: where it is, the value, and which figures are lost through it. The
// JSON report uses the same text, so a change here shows there too.
std::string describe(const Issue& i) {
  const std::string who = i.layer >= 0 ? layer_name(i.layer) + ": " : "";
  const std::string v = format_value(i.value);
  const std::string not_number = std::isnan(i.value) ? " is not a number" : " is not finite";
  switch (i.fault) {
    case Fault::kThicknessZero:
      return who + "thickness 0; the layer is left out of every figure";
    case Fault::kThicknessNegative:
      return who + "thickness " + v + " is below 0; no depth below its top";
    case Fault::kThicknessNotFinite:
      return who + "thickness " + v + not_number + "; no depth below its top";
    case Fault::kVsNotPositive:
    case Fault::kVsNotFinite: {
      const std::string what = i.fault == Fault::kVsNotFinite ? not_number : " is not above 0";
      // A bad Vs costs more in the halfspace than in a layer, so the consequence named differs.
      return who + "Vs " + v + what +
             (i.layer == kHalfspace ? "; no figure that reaches below its top"
                                    : "; no travel time through it");
    }
    case Fault::kDensityNotPositive:
    case Fault::kDensityNotFinite:
      return who + "density " + v + (i.fault == Fault::kDensityNotFinite ? not_number : " is not above 0") +
             "; no impedance ratio next to it";
    case Fault::kDepthNotPositive:
      return "the depth " + v + " asked for an average Vs is not above 0";
    case Fault::kTargetNotPositive:
      return "the target frequency " + v + " is not above 0; the layers are not checked against it";
    case Fault::kOutOfRange:
      return "the values are too large or too small for a figure to be computed";
    case Fault::kDampingNegative:
      return who + "damping " + v + " is below 0; no transfer function";
    case Fault::kDampingNotFinite:
      return who + "damping " + v + not_number + "; no transfer function";
  }
  return "";
}

// With an f0 the comparison is left to f0_mismatch. Without one the reason is picked in order: a
// recorded issue, then an empty column, and last where the search for a peak ended.
std::string measured_f0_text(const SiteFigures& f, double measured, double tolerance) {
  if (f.f0.known) return f0_mismatch(f.f0.value, measured, tolerance);
  // No f0 to compare: said, not passed over as if it agreed.
  const std::string why =
      f.f0.issue >= 0         ? describe(f.issues[f.f0.issue])
      : f.frequencies.empty() ? "there is no layer above the halfspace"
      : f.no_peak == SiteFigures::NoPeak::kBelowGrid
          ? "its first peak lies below " + format_value(kTransferLowHz) + " Hz"
          : "its transfer function has no peak up to " + format_value(f.transfer.high_hz) + " Hz";
  return "the measured f0 " + format_value(measured) +
         " Hz (--f0) is not compared: the profile has no f0, since " + why;
}

// Makes a file name usable as one word of a POSIX shell command. Names made of the listed
// characters stay as they are; others go in single quotes.
std::string shell_word(std::string_view name) {
  const bool plain = !name.empty() && name.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789._-/+,:@%=") == std::string_view::npos;
  if (plain && name.front() != '-') return std::string(name);
  std::string out = "'";
  // Nothing can be escaped inside single quotes, so a quote in the name closes the string, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : name) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  // Quotes do not stop a program from reading a leading dash as an option, so -a.txt becomes
  // ./'-a.txt', which names the same file.
  return (name.front() == '-' ? "./" : "") + out + "'";
}

std::string site_block(const SiteFigures& f, const UnitsVerdict& units, const PlaceText& place,
                       std::string_view model_file) {
  text::Out out;
  write_site_block(out, f, units, place, model_file);
  return out.str();
}

// Writes the block from top to bottom: units, figures, classes, layer table, contrasts and
// inversions, the check against the target, issues. Parts with nothing to say are left out, apart
// from the inversions, which say "none".
void write_site_block(text::Out& out, const SiteFigures& f, const UnitsVerdict& units, const PlaceText& place,
                      std::string_view model_file) {
  out.put("site (thickness in m and Vs in km/s assumed; figures in m, m/s, s and Hz)\n");
  if (!units.trusted()) {
    out.put("  the units look wrong, so the figures cannot be trusted:\n");
    for (const UnitsFlag& u : units.flags) {
      // Both tests are needed: the caller may pass no function for places, and a flag may have no
      // place.
      const std::string at = place && u.place != kNoPlace ? place(u.place) : "";
      put_wrapped(out, "    " + (at.empty() ? "" : at + ": "), describe(u), 6);
    }
    // Suspect units alone only put the warning above the figures; the block ends early just in
    // this case.
    if (units.no_figures()) {
      out.put("  no figures: with no layer thickness they would be the halfspace's\n");
      return;
    }
  }

  // The figures, labels padded to one column.
  std::vector<std::pair<std::string, std::string>> rows;
  const std::string no_column = "none: no layer above the halfspace";
  rows.push_back({"H, depth to the halfspace", figure_text(f.depth, format_metres, "m", f, no_column)});
  rows.push_back(
      {"travel time through the layers", figure_text(f.travel_time, format_seconds, "s", f, no_column)});
  rows.push_back({"Vs,avg = H / sum(h/Vs)", figure_text(f.vs_avg, format_speed, "m/s", f, no_column)});
  std::string t0 = figure_text(f.period, format_seconds, "s", f, no_column);
  if (f.period.known) t0 += "  an estimate, high where Vs grows with depth";
  rows.push_back({"T0 = 4 H / Vs,avg", t0});
  // f0 and the second peak of the transfer function (step 9).
  const std::string top = format_value(f.transfer.high_hz) + " Hz";
  // Text for one peak, or the reason there is none. With `first` set it adds the period and what
  // the amplification is measured against: 3.24 Hz gives 1/f0 = 0.309 s.
  auto peak = [&](const Figure& hz, const Figure& amplification, bool first) {
    if (hz.known) {
      return format_hertz(hz.value) + " Hz" +
             (first ? " (1/f0 = " + format_seconds(1 / hz.value) + " s)" : "") + ", amplification " +
             (amplification.known ? format_ratio(amplification.value) : std::string("-")) +
             (first ? " (surface over outcrop)" : "");
    }
    if (hz.issue >= 0) return "not computed: " + describe(f.issues[hz.issue]);
    if (f.frequencies.empty() || !f.transfer.computed) return no_column;
    if (f.no_peak == SiteFigures::NoPeak::kBelowGrid)
      return "below " + format_value(kTransferLowHz) + " Hz: the amplification falls from there on";
    return "none from " + format_value(kTransferLowHz) + " to " + top;
  };
  rows.push_back({"f0, 1-D SH transfer function", peak(f.f0, f.f0_amplification, true)});
  // Without a first peak there is no second to speak of, and the f0 row has already given the
  // reason.
  if (f.f0.known) rows.push_back({"second peak", peak(f.second_peak, f.second_amplification, false)});
  auto average = [&](const DepthAverage& a) {
    const std::string name = depth_average_name(a.depth);
    std::string text = figure_text(a.vs, format_speed, "m/s", f, "");
    // Says how much of the average rests on the halfspace: with a 24.5 m column, Vs30 takes 5.50 m
    // of its 30 m from it.
    if (a.vs.known && a.from_halfspace > 0) {
      text += "  the halfspace supplies " + format_metres(a.from_halfspace) + " m of the " +
              chars(a.depth, std::chars_format::general, 7) + " m";
    }
    rows.push_back({name + " = " + name.substr(2) + " / sum(h/Vs)", text});
  };
  average(f.vs30);
  for (const DepthAverage& a : f.at_depths) {
    // Vs30 has its row already, so a requested depth of 30 is not shown twice.
    if (a.depth != 30) average(a);
  }
  std::size_t width = 0;
  for (const auto& r : rows) width = std::max(width, r.first.size());
  width += 2;
  for (const auto& r : rows) {
    out.put("  ");
    put_padded(out, r.first, width);
    out.put(r.second).put('\n');
  }

  // The classes.
  const std::string indent(2 + width, ' ');
  put_trimmed(out, "  " + pad_right("site class by Vs30", width) + classes_line(f, Standard::kAsce7_16));
  put_trimmed(out, indent + classes_line(f, Standard::kAsce7_22));
  put_trimmed(out, indent + classes_line(f, Standard::kEc8));
  // The label with its two blanks is as wide as the indent, so wrapped lines continue under the
  // text. In the loop below 4 + 11 gives the 15 in the same way.
  put_wrapped(out, "  " + pad_right("EN 1998-1 ground type E", width), type_e_text(f.ec8_e), indent.size());
  out.put("  not decided by Vs:\n");
  for (Standard s : {Standard::kAsce7_16, Standard::kAsce7_22, Standard::kEc8}) {
    put_wrapped(out, "    " + pad_right(std::string(standard_name(s)), 11), undecided_by_vs(s), 15);
  }

  // The layers: top, thickness, Vs, fmax, the ratio to the next layer down (and the sub-layers), each
  // cell formatted once, then the columns as wide as their widest cell.
  std::vector<int> ratio_below(f.frequencies.size(), -1);  // the interface below each layer (the last)
  for (std::size_t k = 0; k < f.interfaces.size(); ++k)
    ratio_below[static_cast<std::size_t>(f.interfaces[k].upper - 1)] = static_cast<int>(k);
  text::Cells table;
  // Two rows more than the layers, for the header and the halfspace; the seventh column is there
  // only with a target.
  table.reserve(f.frequencies.size() + 2, f.target ? 7 : 6);
  for (std::string_view h : {"layer", "top (m)", "thickness (m)", "Vs (m/s)", "fmax (Hz)", "ratio below"})
    table.cell(h);
  if (f.target) table.cell("sub-layers for " + chars(*f.target, std::chars_format::general, 7) + " Hz");
  table.end_row();
  // Text put here lands in the cell being built, and end_cell closes it. A branch that writes
  // nothing must still reach end_cell, or the later cells of the row would shift left.
  text::Out& cell = table.out();
  for (std::size_t i = 0; i < f.frequencies.size(); ++i) {
    const LayerFrequency& lf = f.frequencies[i];
    cell.integer(lf.layer);
    table.end_cell();
    if (lf.top.known) {
      put_fixed(cell, lf.top.value, 2);
    } else {
      cell.put('-');
    }
    table.end_cell();
    put_fixed(cell, lf.thickness, 2);
    table.end_cell();
    put_fixed(cell, lf.vs, 1);
    table.end_cell();
    if (lf.fmax.known) {
      put_fixed(cell, lf.fmax.value, 2);
    } else {
      cell.put('-');
    }
    table.end_cell();
    // A blank cell means there is no interface to report; a dash means there is one whose ratio
    // could not be computed.
    if (ratio_below[i] >= 0) {
      const Figure& ratio = f.interfaces[static_cast<std::size_t>(ratio_below[i])].ratio;
      if (ratio.known) {
        put_fixed(cell, ratio.value, 2);
      } else {
        cell.put('-');
      }
    }
    table.end_cell();
    if (f.target) {
      // A layer thin enough for the target gets a blank cell, so the numbers stand out as the
      // layers to split. A count of 0 stands for more sub-layers than the maximum.
      if (!lf.too_thick) {
      } else if (lf.sublayers == 0) {
        cell.put("more than ").integer(kMaxSublayers);
      } else {
        cell.integer(lf.sublayers);
      }
      table.end_cell();
    }
    table.end_row();
  }
  // The halfspace row ends after Vs: its top is the depth H, and its thickness is left blank. The
  // loop below therefore asks for the size of each row.
  table.cell("halfspace");
  if (f.depth.known) {
    put_fixed(cell, f.depth.value, 2);
  } else {
    cell.put('-');
  }
  table.end_cell();
  table.cell("");
  put_fixed(cell, f.halfspace_vs, 1);
  table.end_cell();
  table.end_row();
  const std::vector<std::size_t> widths = table.widths();
  for (std::size_t r = 0; r < table.rows(); ++r) {
    const std::size_t start = out.size();
    out.put("  ");
    // The first column is aligned left, and 9 is the length of "halfspace". The others are aligned
    // right, two blanks apart.
    put_padded(out, table.at(r, 0), 9);
    for (std::size_t k = 1; k < table.size(r); ++k) {
      const std::string_view c = table.at(r, k);
      out.fill(2 + (c.size() < widths[k] ? widths[k] - c.size() : 0)).put(c);
    }
    out.trim_blanks(start);
    out.put('\n');
    out.part();
  }
  out.put("  (ratio below: rho Vs of the next layer down over the layer's own; fmax = Vs / (4 thickness))\n");

  // The largest contrast, the inversions, the layers too thick for the target.
  if (f.strongest >= 0) {
    const Interface& x = f.interfaces[f.strongest];
    out.put("  largest impedance ratio ");
    put_fixed(out, x.ratio.value, 2);
    if (x.depth.known) {
      out.put(" at ");
      put_fixed(out, x.depth.value, 2);
      out.put(" m");
    }
    out.put(", ");
    put_layer_name(out, x.upper);
    out.put(" over ");
    put_layer_name(out, x.lower);
    out.put('\n');
  }
  if (f.inversions.empty()) {
    out.put("  velocity inversions: none\n");
  } else {
    out.put("  velocity inversions (a note: they are often real):\n");
    for (const Inversion& v : f.inversions) {
      out.put("    ");
      put_layer_name(out, v.upper);
      out.put(" over ");
      put_layer_name(out, v.lower);
      if (v.depth.known) {
        out.put(" at ");
        put_fixed(out, v.depth.value, 2);
        out.put(" m");
      }
      out.put(": Vs ");
      put_fixed(out, v.vs_upper, 1);
      out.put(" over ");
      put_fixed(out, v.vs_lower, 1);
      out.put(" m/s\n");
      out.part();
    }
  }
  if (f.target) {
    const std::string hz = chars(*f.target, std::chars_format::general, 7) + " Hz";
    if (f.too_thick == 0) {
      out.put("  every layer carries " + hz + " (fmax at least " + hz + ")\n");
    } else {
      out.put("  ").integer(f.too_thick).put(f.too_thick == 1 ? " layer is" : " layers are");
      out.put(" too thick for " + hz + ": split each into the sub-layers the table gives\n");
      // The command needs a file to name, so it is left out when the caller gives none.
      if (!model_file.empty()) {
        // The same rule (a quarter wavelength at the target): cli/split_layers.h.
        const std::size_t slash = model_file.find_last_of("/\\");
        const std::size_t dot = model_file.rfind('.');
        // A dot counts as the start of an extension only after at least one character of the file
        // name. So a/b.txt gives a/b-split.txt, while runs.v2/model and .model have no extension
        // and give runs.v2/model-split.txt and .model-split.txt.
        const bool ext =
            dot != std::string_view::npos && dot > (slash == std::string_view::npos ? 0 : slash + 1);
        const std::string split = std::string(model_file.substr(0, ext ? dot : model_file.size())) +
                                  "-split" +
                                  std::string(ext ? model_file.substr(dot) : std::string_view(".txt"));
        out.put("  stackgen --split-layers " + chars(*f.target, std::chars_format::general, 7) + " " +
                shell_word(model_file) + " " + shell_word(split) + " writes the model with them\n");
      }
    }
  }

  // What kept figures from being computed, with the places of the values.
  if (!f.issues.empty()) {
    out.put("  values in the way of figures:\n");
    for (const Issue& i : f.issues) {
      const std::string at = place && i.place != kNoPlace ? place(i.place) : "";
      put_wrapped(out, "    " + (at.empty() ? "" : at + ": "), describe(i), 6);
    }
  }
  out.part();
}

// One line with H, Vs30, T0 and the three classes, with a dash for what is missing. The question
// mark after type E is there because the soil itself still has to fit.
std::string site_caption(const SiteFigures& f, const UnitsVerdict& units) {
  auto fig = [](const Figure& x, std::string (*format)(double), std::string_view unit) {
    return x.known ? format(x.value) + " " + std::string(unit) : std::string("-");
  };
  std::string out = units.trusted() ? "" : "units suspect: ";
  // This fixed text repeats the labels built below, in the same order; a label added there belongs
  // here too.
  if (units.no_figures()) return out + "H -  Vs30 -  T0 -  ASCE 7-16 -  ASCE 7-22 -  EN 1998-1 -";
  out += "H " + fig(f.depth, format_metres, "m") + "  Vs30 " + fig(f.vs30.vs, format_speed, "m/s") + "  T0 " +
         fig(f.period, format_seconds, "s");
  for (Standard s : {Standard::kAsce7_16, Standard::kAsce7_22, Standard::kEc8}) {
    const SiteClass c = f.vs30.vs.known ? site_class(s, f.vs30.vs.value) : SiteClass::kNone;
    out += "  " + std::string(standard_name(s)) + " " + std::string(class_code(c));
  }
  if (f.ec8_e.flagged) out += " (type E?)";
  return out;
}

// Drops 30, which has its own Vs30 column. The header and the line without figures count their
// extra columns with this, and summary_line applies the same test to f.at_depths. Repeated depths
// are kept, one column for each.
std::vector<double> summary_depths(std::span<const double> depths) {
  std::vector<double> out;
  for (double z : depths)
    if (z != 30) out.push_back(z);
  return out;
}

// Depths of 10 and 30 add the one column Vs10_m_s, right after Vs30_m_s.
std::string summary_header(std::span<const double> depths) {
  std::string at;
  for (double z : summary_depths(depths)) at += "," + depth_average_name(z) + "_m_s";
  return "file,layers,H_m,Vs30_m_s" + at +
         ",ASCE7-16,ASCE7-22,EN1998-1,EN1998-1_type_E,T0_s,f0_Hz,f0_amplification,second_peak_Hz,fmax_min_Hz,"
         "units,warnings,status\n";
}

// One CSV line in the column order of summary_header. It needs f.at_depths to match the depths
// given to the header, or the columns after them would slip.
std::string summary_line(std::string_view file, const SiteFigures& f, const UnitsVerdict& units, int warnings,
                         int status) {
  auto fig = [](const Figure& x, std::string (*format)(double)) { return x.known ? format(x.value) : ""; };
  auto cls = [&](Standard s) {
    return f.vs30.vs.known ? std::string(class_code(site_class(s, f.vs30.vs.value))) : std::string();
  };
  std::string out = csv_field(file);
  out += "," + std::to_string(f.layer_count);
  // Units that look wrong make every figure wrong in its unit (a Vs30 of 2500 km/s, a class A): the
  // figures stay empty, as they are where the run would stop; the units column says why.
  std::size_t at_depths = 0;
  for (const DepthAverage& a : f.at_depths) at_depths += a.depth != 30;
  // Eleven columns lie empty between the layer count and the units: H, Vs30, three classes, type
  // E, T0, f0, its amplification, the second peak and the least fmax. The extra depths add one
  // comma each. Unlike the block, the summary drops the figures for any suspect units.
  if (!units.trusted())
    return out + ",,,,,,,,,,," + std::string(at_depths, ',') + ",suspect," + std::to_string(warnings) + "," +
           std::to_string(status) + "\n";
  out += "," + fig(f.depth, format_metres);
  out += "," + fig(f.vs30.vs, format_speed);
  for (const DepthAverage& a : f.at_depths)
    if (a.depth != 30) out += "," + fig(a.vs, format_speed);
  out += "," + cls(Standard::kAsce7_16) + "," + cls(Standard::kAsce7_22) + "," + cls(Standard::kEc8);
  // Ground type E beside the class by Vs30 (which cannot be E): yes, no, or empty where not decided.
  out += std::string(",") + (!f.ec8_e.decided ? "" : f.ec8_e.flagged ? "yes" : "no");
  out += "," + fig(f.period, format_seconds);
  out += "," + fig(f.f0, format_hertz) + "," + fig(f.f0_amplification, format_ratio) + "," +
         fig(f.second_peak, format_hertz);
  // `weakest` is an index into f.frequencies, negative when no layer has an fmax to report.
  out += "," + (f.weakest >= 0 ? format_hertz(f.frequencies[f.weakest].fmax.value) : std::string());
  out += std::string(",") + (units.trusted() ? "trusted" : "suspect");
  out += "," + std::to_string(warnings) + "," + std::to_string(status) + "\n";
  return out;
}

std::string summary_line_without_figures(std::string_view file, int warnings, int status,
                                         std::span<const double> depths) {
  // For a file with no figures at all. Thirteen cells stay empty, the layer count and the units
  // among them, plus one for each extra depth; the last comma of the literal leads to the
  // warnings. A new column in summary_header needs one more comma here and in the early return of
  // summary_line.
  return csv_field(file) + ",,,,,,,,,,,,,," + std::string(summary_depths(depths).size(), ',') +
         std::to_string(warnings) + "," + std::to_string(status) + "\n";
}

}  // namespace stackgen::sitecalc
