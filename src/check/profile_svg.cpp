#include "check/profile_svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string_view>

#include "base/text.h"
#include "site/powers_of_ten.h"
#include "site/utf8.h"
#include "site/vs_axis.h"

namespace stackgen {
namespace {

// ---------------------------------------------------------------------------------------------------
// Text

using sitecalc::append_utf8;

// The characters XML 1.0 allows in a document: #x9 | #xA | #xD | [#x20-#xD7FF] | [#xE000-#xFFFD] |
// [#x10000-#x10FFFF].
bool xml_char(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// The code points of `s`: each maximal invalid UTF-8 subsequence (a stray continuation byte, a lead
// byte without its continuations, an overlong form, a surrogate, a value above U+10FFFF) and each
// character that XML does not allow becomes one U+FFFD.
std::u32string code_points(std::string_view s) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::u32string out;
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    int len = 0;
    char32_t c = 0;
    char32_t min = 0;
    if (b < 0x80) {
      len = 1, c = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      len = 2, c = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3, c = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4, c = b & 0x07, min = 0x10000;
    }
    if (len == 0) {  // a continuation byte or a lead byte that no valid sequence starts with
      out += kReplacement;
      ++i;
      continue;
    }
    int got = 1;
    while (got < len && i + got < s.size() && (static_cast<unsigned char>(s[i + got]) & 0xC0) == 0x80) {
      c = (c << 6) | (static_cast<unsigned char>(s[i + got]) & 0x3F);
      ++got;
    }
    if (got < len || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out += kReplacement;
      i += got;
      continue;
    }
    out += xml_char(c) ? c : kReplacement;
    i += len;
  }
  return out;
}

// The advance of a character in em, a little generously for the sans-serif faces the picture names
// (DejaVu Sans: lower case 0.28-0.65, digits 0.64, capitals 0.56-0.79, M 0.86, % 0.95, m 0.97, W
// 0.99; U+FFFD, the ellipsis, most symbols and CJK 1.0), so that a text measured by it fits.
double advance_em(char32_t c) {
  if (c == 'M' || c == 'W' || c == 'm' || c == 'w' || c == '%' || c == '@') return 1.0;
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? 0.78 : 0.62;
  if (c < 0x250) return 0.78;  // the accented letters of Latin-1 and Latin Extended
  return 1.0;
}

double width_em(const std::u32string& cps) {
  double w = 0;
  for (char32_t c : cps) w += advance_em(c);
  return w;
}

// `s` as XML character data, fit for both element content and a quoted attribute value. When it is
// wider than max_em, it is cut and ends in an ellipsis, the whole no wider.
std::string xml_text(std::string_view s, double max_em = 1e300) {
  std::u32string cps = code_points(s);
  if (width_em(cps) > max_em) {
    double w = advance_em(U'\u2026');
    std::size_t keep = 0;
    while (keep < cps.size() && w + advance_em(cps[keep]) <= max_em) w += advance_em(cps[keep++]);
    cps.resize(keep);
    cps += U'\u2026';
  }
  std::string kept;
  kept.reserve(s.size() + 3);
  for (char32_t c : cps) append_utf8(kept, c);
  return text::xml_text(kept);
}

double width_em(std::string_view s) { return width_em(code_points(s)); }

// ---------------------------------------------------------------------------------------------------
// Numbers: through std::to_chars, which no locale changes (a "%.2f" would write 0,50 where the
// program runs with a decimal comma) and which gives the same digits on every run.

std::string chars(double v, std::chars_format f, int precision) {
  char buf[64];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, f, precision);
  return std::string(buf, r.ec == std::errc() ? r.ptr : buf);
}

// A picture coordinate with two decimals. Coordinates are built from finite values on finite axes,
// so the clamp only keeps a document well-formed should a computation ever go astray.
std::string num(double v) {
  if (!std::isfinite(v)) v = 0;
  v = std::clamp(v, -1e6, 1e6);
  std::string s = chars(v, std::chars_format::fixed, 2);
  if (s == "-0.00") s = "0.00";
  return s;
}

// A model value in a message: six significant digits, and fixed words for the non-finite ones (the C
// library's own spelling of a NaN carries its sign bit).
std::string value_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  return chars(v, std::chars_format::general, 6);
}

// A value the picture writes as a number: six significant digits in plain decimals from 0.001 to
// below 10^7 (2500, 2.38, 1200000), trailing zeros dropped; beyond, as value_text.
std::string plain_number(double v) {
  const double a = std::fabs(v);
  if (!std::isfinite(v) || a < 1e-3 || a >= 1e7) return value_text(v);
  std::string t = chars(v, std::chars_format::fixed, std::max(0, 5 - sitecalc::decimal_exponent(a)));
  if (t.find('.') != std::string::npos) {
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
  }
  return t == "-0" ? "0" : t;
}

// The values of the ticks of `a`, from lo to hi.
std::vector<double> ticks(const ProfileAxis& a) {
  std::vector<double> t;
  const double n = std::round((a.hi - a.lo) / a.step);
  for (int i = 0; i <= n && i <= 100; ++i) {
    double v = a.lo + i * a.step;
    if (std::fabs(v) < a.step * 1e-6) v = 0;  // no "-0" from a sum that should be zero
    t.push_back(v);
  }
  return t;
}

// A tick label: as many decimals as the step needs; scientific notation for very large or small.
std::string tick_label(double v, double step) {
  const double big = std::max(std::fabs(v), step);
  // Exponents through site/powers_of_ten.h, not std::log10: the same digits on every platform.
  if (step >= 1e-4 && big < 1e7) {
    const int decimals = std::max(0, -sitecalc::decimal_exponent(step));
    return chars(v, std::chars_format::fixed, decimals);
  }
  // Enough significant digits to tell neighbouring ticks apart: the digits of big/step (the least k
  // with 10^k >= big/step), and one.
  const double ratio = big / step;
  int k = sitecalc::decimal_exponent(ratio);
  if (sitecalc::pow10(k) < ratio) ++k;
  const int digits = std::clamp(k + 1, 1, 17);
  return chars(v, std::chars_format::general, digits);
}

// An axis over at least [lo, hi] (lo < hi, both finite) that begins and ends on a tick, with the
// smallest step of 1, 2 or 5 times a power of ten whose ticks stand at least `gap` px apart, plus the
// width of their widest label at `char_px` per character.
ProfileAxis round_axis(double lo, double hi, double pic_lo, double pic_hi, double gap, double char_px) {
  ProfileAxis a;
  a.pic_lo = pic_lo;
  a.pic_hi = pic_hi;
  const double length = std::fabs(pic_hi - pic_lo);
  // From a step of a hundredth of the range on: a finer one would never leave room for the labels.
  const int first = sitecalc::decimal_exponent((hi - lo) / 100);
  for (int k = 0; k < 40; ++k) {
    const double mag = sitecalc::pow10(first + k);
    for (double f : {1.0, 2.0, 5.0}) {
      a.step = f * mag;
      // 1e-9 of a step: lo or hi that is a multiple of the step up to rounding stays that tick.
      a.lo = std::floor(lo / a.step + 1e-9) * a.step;
      a.hi = std::ceil(hi / a.step - 1e-9) * a.step;
      if (!(a.hi > a.lo)) a.hi = a.lo + a.step;
      const double parts = std::round((a.hi - a.lo) / a.step);
      if (parts > 100) continue;
      std::size_t widest = 0;
      if (char_px > 0) {
        for (double t : ticks(a)) widest = std::max(widest, tick_label(t, a.step).size());
      }
      if (length / parts >= gap + char_px * widest) return a;
    }
  }
  a.step = hi - lo, a.lo = lo, a.hi = hi;  // not reached for finite lo < hi: one part always fits
  return a;
}

// ---------------------------------------------------------------------------------------------------
// Geometry

// The picture's size in px (wider by kExtraPanelWidth with an extra panel), and the frame of the panels.
constexpr double kWidth = 900;
constexpr double kHeight = 720;
constexpr double kPlotTop = 122;     // below the two titles (to 60) and the axis labels above the panels
constexpr double kPlotBottom = 660;  // room below for the notes and the caption
constexpr double kColumnLeft = 74;   // the layer column, right of the depth tick labels
constexpr double kColumnWidth = 58;  // numbers only
// Numbers and names: "12" centred 13 px in, the name from 26 px in, at most 11.5 em at 11 px (126
// px, 18 lower-case letters) with its ellipsis, and 4 px to spare.
constexpr double kNamedColumnWidth = 156;
constexpr double kNameIndent = 26;
// The place a stop before the layers names below the column ("stackgen.ctl line 14"), at 10 px: room
// for some 30 em beside the damping note.
constexpr double kStopPlaceEm = 30;
constexpr double kColumnGap = 18;  // from the layer column to the first panel
constexpr double kPanelGap = 36;   // room for the end labels of two neighbouring axes
constexpr double kRightMargin = 14;
constexpr double kMarksWidth = 170;  // the warnings column, when there are marks
constexpr double kMarksGap = 26;
constexpr double kExtraGap = 60;        // left of an extra panel: its tick labels and axis title
constexpr std::size_t kMarkLines = 20;  // lines across the panels for at most 20 marked layers
// A mark's text beside its dot: 15.6 em at 10 px fill the column's 170 px after the 14 px of the dot.
constexpr double kMarkEm = 15.6;
constexpr double kLinePitch = 8;      // interface lines in the panels only while layers average 8 px
constexpr double kDepthTickGap = 40;  // depth ticks at least 40 px apart: 13 of them at most
constexpr double kValueTickGap = 14;  // blank px between two tick labels of a value axis
constexpr double kTickCharPx = 6.5;   // width of a digit at 11 px (0.6 em), a little generously
constexpr double kLabelPitch = 13;    // layer numbers and mark texts at 11 px need 13 px apart
constexpr double kEm = 0.62;          // the mean advance of a character of the sans-serif faces, in em,
                                      // a little generously (DejaVu Sans: 0.55 for lower case text)
// The broken Vs axis: a gap of 10 px, then a segment of 46 px for the halfspace, room for a label of
// five digits (5 x 6.5 px) and the margins of its frame.
constexpr double kBreakGap = 10;
constexpr double kFarWidth = 46;

// The fraction of the panels' width the Vs, density and damping panels take.
constexpr double kPanelShare[3] = {0.38, 0.32, 0.30};

// The warnings of each layer (0: the halfspace): the given ones first, then one for each value that
// cannot be drawn. Marks for the model as a whole and for layers it does not have are kept apart
// (`stray`), shown above the panels.
struct Marks {
  std::map<long long, std::vector<std::string>> by_layer;
  std::vector<std::string> stray;
  std::vector<std::string> stop;  // those of the layer where the conversion would stop (Profile::stopped_at)
  bool empty() const { return by_layer.empty() && stray.empty() && stop.empty(); }
};

Marks collect_marks(const Profile& p) {
  Marks m;
  const std::size_t n = p.layers.size();
  for (const ProfileMark& mark : p.marks) {
    if (p.stopped_at > 0 && mark.stop) {  // where the reading ends
      m.stop.push_back(mark.text);
    } else if (mark.layer >= 0 && static_cast<std::size_t>(mark.layer) <= n) {
      m.by_layer[mark.layer].push_back(mark.text);
    } else if (mark.layer < 0) {  // the model as a whole
      m.stray.push_back(mark.text);
    } else if (p.stopped_at > 0 && mark.layer == p.stopped_at) {  // a warning of the layer not read
      m.stop.push_back(mark.text);
    } else {
      m.stray.push_back("layer " + std::to_string(mark.layer) + " (not in the model): " + mark.text);
    }
  }
  auto check = [&](long long layer, std::string_view what, double v) {
    if (!std::isfinite(v))
      m.by_layer[layer].push_back(std::string(what) + " is " + value_text(v) + ": not drawn");
  };
  for (std::size_t i = 0; i < n; ++i) {
    const ProfileLayer& layer = p.layers[i];
    const long long k = static_cast<long long>(i) + 1;
    if (!std::isfinite(layer.thickness)) {
      m.by_layer[k].push_back("thickness is " + value_text(layer.thickness) + ": drawn with no height");
    } else if (layer.thickness < 0) {
      m.by_layer[k].push_back("thickness " + value_text(layer.thickness) +
                              " m is negative: drawn with no height");
    }
    check(k, "Vs", layer.vs);
    check(k, "density", layer.density);
    check(k, "damping", layer.damping);
  }
  check(0, "Vs", p.halfspace_vs);
  check(0, "density", p.halfspace_density);
  return m;
}

// A frame of a panel, from left to right.
struct Span {
  double left, right;
};

struct Layout {
  ProfileScales s;
  std::vector<double> top, bottom;  // depth of each layer's top and base, in m
  Marks marks;
  double marks_left = 0;  // the warnings column, when there are marks
  double width = kWidth;  // of the picture
  double column_right = kColumnLeft + kColumnWidth;
  bool named = false;                // some layer has a name: the wide layer column
  double name_indent = kNameIndent;  // of the names, past the widest layer number (named_layout)
  std::vector<Span> frames;          // Vs (two when its axis is broken), density, damping
  PanelBox extra;                    // the extra panel's box, when there is one
};

// The values in the picture's units. The model file's are km/s, g/cm3 and 1/Q (Q when above 1).
//   Vs:      1 km/s = 1000 m/s
//   density: 1 g/cm3 = 1000 kg/m3 (1 g = 1e-3 kg, 1 cm3 = 1e-6 m3)
//   damping: the ratio xi = 1/(2Q), in % 100 * 0.5 * 1/Q: the output file's own note of it
double damping_as_inverse_q(double d) { return d > 1 ? 1 / d : d; }
double shown_vs(PictureUnits u, double v) { return u == PictureUnits::Engineering ? v * 1000 : v; }
double shown_density(PictureUnits u, double v) { return u == PictureUnits::Engineering ? v * 1000 : v; }
double shown_damping(PictureUnits u, double d) {
  const double inverse_q = damping_as_inverse_q(d);
  return u == PictureUnits::Engineering ? 100 * 0.5 * inverse_q : inverse_q;
}

// The range of the finite values added; non-finite ones are left out.
struct Range {
  double lo = 0, hi = 0;
  bool any = false;
  void add(double v) {
    if (!std::isfinite(v)) return;
    if (!any) lo = hi = v;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    any = true;
  }
};

// A value axis over the finite values in r: from 0 when from_zero (Vs, damping), else around the data,
// with 4 % of the range left free at the ends that are not 0 so no step lies on the frame.
ProfileAxis value_axis(Range r, bool from_zero, double pic_lo, double pic_hi) {
  if (!r.any) r.lo = r.hi = 0;
  if (from_zero) {
    r.lo = std::min(r.lo, 0.0);
    r.hi = std::max(r.hi, 0.0);
  }
  double lo = r.lo, hi = r.hi;
  if (!(hi > lo)) {  // one value: a range of 10 % of it on each side, or 0 to 1 for 0
    const double d = lo == 0 ? 1 : 0.1 * std::fabs(lo);
    if (from_zero && lo == 0) {
      hi = 1;
    } else {
      lo -= d;
      hi += d;
    }
  } else {
    const double pad = 0.04 * (hi - lo);
    if (hi != 0) hi += pad;
    if (lo != 0) lo -= pad;
  }
  return round_axis(lo, hi, pic_lo, pic_hi, kValueTickGap, kTickCharPx);
}

Layout layout(const Profile& p) {
  Layout l;
  l.s.units = p.units;
  l.marks = collect_marks(p);
  double depth = 0, widest_name = 0;  // em
  for (const ProfileLayer& layer : p.layers) {
    const double t = layer.thickness;
    l.top.push_back(depth);
    if (std::isfinite(t) && t > 0) depth += t;
    l.bottom.push_back(depth);
    if (!layer.name.empty()) {
      l.named = true;
      widest_name = std::max(widest_name, width_em(std::string_view(layer.name)));
    }
  }
  l.s.base = depth;
  // The halfspace takes at least a tenth of the depth of the layers below them; the marked depth (30
  // m) is in view, a twentieth above the foot, however shallow the layers; with no depth to the layers
  // and no mark the axis shows 0 to 1 m.
  double depth_hi = depth > 0 ? depth * 1.1 : 1;
  if (p.marked_depth > 0) depth_hi = std::max(depth_hi, p.marked_depth * 1.05);
  l.s.depth = round_axis(0, depth_hi, kPlotTop, kPlotBottom, kDepthTickGap, 0);

  // The names past the widest layer number: its digits 7 px each at 11 px (0.64 em), 4 px from the
  // column's edge and 6 px before the name; two digits fit in the 26 px of the indent.
  long long widest_number = 0;
  for (const ProfileLayer& layer : p.layers) widest_number = std::max<long long>(widest_number, layer.number);
  const double digits = static_cast<double>(std::to_string(widest_number).size());
  l.name_indent = std::max(kNameIndent, 4 + 7 * digits + 6);
  // The column as wide as its widest name needs, from 80 px (the numbers and "halfspace") to 156.
  l.column_right =
      kColumnLeft +
      (l.named ? std::clamp(l.name_indent + 11 * widest_name + 6, 80.0,
                            kNamedColumnWidth + (l.name_indent - kNameIndent))  // names keep their room
               : kColumnWidth);
  l.width = kWidth + (p.extra_panel ? kExtraPanelWidth : 0);
  double right = l.width - kRightMargin;
  if (p.extra_panel) {
    // The extra panel takes the width the picture gained, less its gap on the left.
    l.extra = {right - (kExtraPanelWidth - kExtraGap), kPlotTop, kExtraPanelWidth - kExtraGap,
               kPlotBottom - kPlotTop};
    right = l.extra.x - kExtraGap;
  }
  if (!l.marks.empty()) {
    l.marks_left = right - kMarksWidth;
    right = l.marks_left - kMarksGap;
  }
  const double panels_left = l.column_right + kColumnGap;
  const double width = right - panels_left - 2 * kPanelGap;
  double x = panels_left;
  double edges[3][2];
  for (int i = 0; i < 3; ++i) {
    edges[i][0] = x;
    edges[i][1] = x + width * kPanelShare[i];
    x = edges[i][1] + kPanelGap;
  }
  const PictureUnits u = p.units;
  Range vs, density, damping;
  std::vector<double> layer_vs;
  for (const ProfileLayer& layer : p.layers) {
    layer_vs.push_back(shown_vs(u, layer.vs));
    density.add(shown_density(u, layer.density));
    damping.add(shown_damping(u, layer.damping));
  }
  // Vs: the layers' range, and the halfspace's unless it is so much stiffer that the axis is broken
  // (or not drawn: a model the conversion stops in, Profile::stopped_at).
  constexpr double kNotDrawn = std::numeric_limits<double>::quiet_NaN();
  const bool halfspace_drawn = p.stopped_at == 0;
  const double halfspace_vs = halfspace_drawn ? shown_vs(u, p.halfspace_vs) : kNotDrawn;
  const sitecalc::VsAxisRange vs_range = sitecalc::vs_axis_range(layer_vs, halfspace_vs);
  vs.add(vs_range.lo);
  vs.add(vs_range.hi);
  l.s.halfspace_off = vs_range.halfspace_off;
  if (halfspace_drawn) {
    density.add(shown_density(u, p.halfspace_density));
    damping.add(0);  // the halfspace's
  }
  const double vs_right = edges[0][1] - (l.s.halfspace_off ? kFarWidth + kBreakGap : 0);
  l.s.vs = value_axis(vs, true, edges[0][0], vs_right);
  l.frames.push_back({edges[0][0], vs_right});
  if (l.s.halfspace_off) {
    // Past the gap: one step of the layers' axis either side of one tick, the halfspace's Vs itself
    // where it is a multiple of a round step down to a hundredth of the layers' (2500 of 500 or 100,
    // 2380 of 20), else the nearest multiple of a tenth of their step.
    ProfileAxis& far = l.s.vs_far;
    far.step = l.s.vs.step;
    double tick = std::round(halfspace_vs / (far.step / 10)) * (far.step / 10);
    const int e = sitecalc::decimal_exponent(far.step);
    for (int k = e; k >= e - 2; --k) {
      bool found = false;
      for (double f : {5.0, 2.0, 1.0}) {
        const double round_step = f * sitecalc::pow10(k);
        if (round_step > far.step) continue;
        const double q = halfspace_vs / round_step;
        // Within the precision of the file's single-precision value (2.38 is 2.3799999).
        if (std::fabs(q - std::round(q)) < 1e-6 * std::max(1.0, std::fabs(q))) {
          tick = std::round(q) * round_step;
          found = true;
          break;
        }
      }
      if (found) break;
    }
    far.lo = tick - far.step;
    far.hi = tick + far.step;
    far.pic_lo = edges[0][1] - kFarWidth;
    far.pic_hi = edges[0][1];
    l.frames.push_back({far.pic_lo, far.pic_hi});
  }
  l.s.density = value_axis(density, false, edges[1][0], edges[1][1]);
  l.s.damping = value_axis(damping, true, edges[2][0], edges[2][1]);
  l.frames.push_back({edges[1][0], edges[1][1]});
  l.frames.push_back({edges[2][0], edges[2][1]});
  return l;
}

// ---------------------------------------------------------------------------------------------------
// Drawing

constexpr std::string_view kVsColour = "#1f5fbf";
constexpr std::string_view kDensityColour = "#2b8a3e";
constexpr std::string_view kDampingColour = "#a0522d";
constexpr std::string_view kMarkColour = "#d62728";
// Text over the hatching: a white halo drawn under its letters.
constexpr std::string_view kHalo =
    "stroke=\"#fff\" stroke-width=\"3\" stroke-linejoin=\"round\" paint-order=\"stroke\"";

std::string text_el(double x, double y, std::string_view attrs, std::string_view escaped) {
  std::string s = "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\"";
  if (!attrs.empty()) s += " " + std::string(attrs);
  s += ">";
  s += escaped;
  s += "</text>\n";
  return s;
}

std::string line_el(double x1, double y1, double x2, double y2) {
  return "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" + num(y2) +
         "\"/>";
}

std::string rect_el(double x, double y, double w, double h, std::string_view attrs) {
  return "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(w) + "\" height=\"" + num(h) +
         "\" " + std::string(attrs) + "/>";
}

// The x of a label centred at x, `chars` characters of `font` px, moved in so that it stays 2 px
// inside a picture `width` wide.
double inside(double x, std::size_t chars, double font, double width) {
  const double half = 0.5 * kEm * font * static_cast<double>(chars);
  return std::clamp(x, half + 2, std::max(half + 2, width - half - 2));
}

// A step line over the layers and the halfspace: at picture x[i] from depth top[i] to bottom[i]. A
// non-finite x leaves a gap; the line goes on with a new subpath at the next finite one.
std::string step_path(std::string_view id, std::string_view colour, std::string_view width,
                      const std::vector<double>& x, const ProfileAxis& y, const std::vector<double>& top,
                      const std::vector<double>& bottom) {
  std::string d;
  bool pen = false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!std::isfinite(x[i])) {
      pen = false;
      continue;
    }
    const std::string px = num(x[i]);
    if (pen) {
      d += " H" + px;
    } else {
      d += (d.empty() ? "M" : " M") + px + " " + num(y.to_picture(top[i]));
    }
    d += " V" + num(y.to_picture(bottom[i]));
    pen = true;
  }
  if (d.empty()) return "";
  return "<path id=\"" + std::string(id) + "\" fill=\"none\" stroke=\"" + std::string(colour) +
         "\" stroke-width=\"" + std::string(width) + "\" d=\"" + d + "\"/>\n";
}

// The smallest round stride (1, 2, 5, 10, 20, ...) at which `count` labels fit into `room` px.
long long label_stride(std::size_t count, double room) {
  const double slots = std::max(1.0, std::floor(room / kLabelPitch));
  long long stride = 1;
  for (int k = 0; k < 18 && count > slots * stride; ++k) {
    stride = (k % 3 == 0) ? stride * 2 : (k % 3 == 1) ? stride / 2 * 5 : stride * 2;
  }
  return stride;
}

// The ticks, tick labels and grid of one value axis over its panel's frame.
// Labels as tick_label gives them, or (`own`: a tick of its own, not a multiple of the step) in six
// significant digits.
// `left`: the least x of a label's left end (past the labels of the axis before a break).
void axis_ticks_el(std::string& out, const ProfileAxis& a, const std::vector<double>& values,
                   const ProfileAxis& depth, double width, bool own = false, double left = 0) {
  out += "<g stroke=\"#e3e3e3\" stroke-width=\"1\">";
  for (double t : ticks(depth)) out += line_el(a.pic_lo, depth.to_picture(t), a.pic_hi, depth.to_picture(t));
  for (double t : values) out += line_el(a.to_picture(t), kPlotTop, a.to_picture(t), kPlotBottom);
  out += "</g>\n<g stroke=\"#333\" stroke-width=\"1\">";
  for (double t : values) out += line_el(a.to_picture(t), kPlotTop, a.to_picture(t), kPlotTop - 5);
  out += "</g>\n<g font-size=\"11\" text-anchor=\"middle\" fill=\"#333\">\n";
  for (double t : values) {
    const std::string label = own ? plain_number(t) : tick_label(t, a.step);
    const double half = 0.5 * kEm * 11 * static_cast<double>(label.size());
    const double x = inside(std::max(a.to_picture(t), left + half), label.size(), 11, width);
    out += text_el(x, kPlotTop - 9, "", xml_text(label));
  }
  out += "</g>\n";
}

// The value axis above a panel: grid lines, ticks, tick labels and the axis title over [left, right].
void value_axis_el(std::string& out, const ProfileAxis& a, std::string_view title, const ProfileAxis& depth,
                   double left, double right, double width) {
  out += "<g class=\"axis\">\n";
  axis_ticks_el(out, a, ticks(a), depth, width);
  out += text_el((left + right) / 2, kPlotTop - 30, "font-size=\"13\" text-anchor=\"middle\" fill=\"#111\"",
                 xml_text(title));
  out += "</g>\n";
}

// What every part of the picture draws from: the profile, its layout, and the facts the parts share.
struct Drawing {
  const Profile& p;
  const Layout& l;
  const ProfileScales& s;
  const ProfileAxis& depth;
  const Marks& marks;
  std::size_t n;        // layers
  double base_y;        // the base of the last layer, in the picture
  double panels_right;  // the right edge of the last panel
  // Few layers (8 px or more each on average) are told apart by shading in the layer column and by
  // dashed interface lines across the panels; many by the interfaces in the layer column alone.
  bool few;
  std::string& out;
};

// A line of text centred at x, set smaller (down to 9 px) when it is long, beyond that cut with an
// ellipsis, so that it stays inside `room` px.
std::string fitted_text(const std::string& t, double x, double y, double size, double room,
                        std::string_view attrs) {
  const double fit = room / std::max(width_em(t), 1.0);
  const double font = std::clamp(fit, 9.0, size);
  return text_el(x, y,
                 std::string(attrs) + " font-size=\"" + num(font) + "\" text-anchor=\"middle\" fill=\"#111\"",
                 xml_text(t, room / font));
}

void titles(const Drawing& d) {
  const Profile& p = d.p;
  const double room = d.l.width - 40;
  if (!p.title1.empty())
    d.out += fitted_text(p.title1, d.l.width / 2, 28, 17, room, "id=\"title1\" font-weight=\"bold\"");
  if (!p.title2.empty())
    d.out += fitted_text(p.title2, d.l.width / 2, 50, 13, room, "id=\"title2\" font-weight=\"normal\"");
}

// The hatching of the halfspace: lines at 45 degrees, 8 px apart (the tile's corners carry the ends
// of the neighbouring tiles' lines, so that they join).
void defs(const Drawing& d) {
  d.out +=
      "<defs><pattern id=\"hatch\" patternUnits=\"userSpaceOnUse\" width=\"8\" height=\"8\">"
      "<path d=\"M-2 2 L2 -2 M0 8 L8 0 M6 10 L10 6\" stroke=\"#9c9c9c\" stroke-width=\"1\"/>"
      "</pattern></defs>\n";
}

void halfspace(const Drawing& d) {
  [[maybe_unused]] const auto& [p, l, s, depth, marks, n, base_y, panels_right, few, out] = d;
  // The halfspace, hatched across the layer column and the panels, to the foot of the depth axis.
  const double h = kPlotBottom - base_y;
  if (p.stopped_at > 0) {  // not read: plain grey, no hatch of the halfspace
    out += "<g id=\"not-read\">\n";
    out += rect_el(kColumnLeft, base_y, l.column_right - kColumnLeft, h, "fill=\"#ececec\"");
    for (const Span& f : l.frames) out += rect_el(f.left, base_y, f.right - f.left, h, "fill=\"#f6f6f6\"");
    out += "\n</g>\n";
    return;
  }
  out += "<g id=\"halfspace\">\n";
  out += rect_el(kColumnLeft, base_y, l.column_right - kColumnLeft, h, "fill=\"#d9d9d9\"");
  out += rect_el(kColumnLeft, base_y, l.column_right - kColumnLeft, h, "fill=\"url(#hatch)\"");
  for (const Span& f : l.frames) {
    out += rect_el(f.left, base_y, f.right - f.left, h, "fill=\"#f3f3f3\"");
    out += rect_el(f.left, base_y, f.right - f.left, h, "fill=\"url(#hatch)\" opacity=\"0.55\"");
  }
  out += "\n</g>\n";
}

std::string_view vs_title(PictureUnits u) {
  return u == PictureUnits::Engineering ? "Vs (m/s)" : "Vs (km/s)";
}
std::string_view density_title(PictureUnits u) {
  return u == PictureUnits::Engineering ? "density (kg/m\u00B3)" : "density (g/cm3)";
}
std::string_view damping_title(PictureUnits u) {
  return u == PictureUnits::Engineering ? "damping ratio (%)" : "damping 1/Q";
}
std::string_view vs_unit(PictureUnits u) { return u == PictureUnits::Engineering ? "m/s" : "km/s"; }

void value_axes(const Drawing& d) {
  [[maybe_unused]] const auto& [p, l, s, depth, marks, n, base_y, panels_right, few, out] = d;
  const double vs_right = s.halfspace_off ? s.vs_far.pic_hi : s.vs.pic_hi;
  value_axis_el(out, s.vs, vs_title(s.units), depth, s.vs.pic_lo, vs_right, l.width);
  if (s.halfspace_off) {
    // The segment past the gap: its one tick, the one nearest the halfspace's Vs.
    out += "<g class=\"axis\" id=\"vs-far-axis\">\n";
    // Its label clear of the last label before the break, by 6 px.
    const std::string last = tick_label(s.vs.hi, s.vs.step);
    const double last_right = s.vs.pic_hi + 0.5 * kEm * 11 * static_cast<double>(last.size());
    axis_ticks_el(out, s.vs_far, {(s.vs_far.lo + s.vs_far.hi) / 2}, depth, l.width, true, last_right + 6);
    out += "</g>\n";
  }
  value_axis_el(out, s.density, density_title(s.units), depth, s.density.pic_lo, s.density.pic_hi, l.width);
  value_axis_el(out, s.damping, damping_title(s.units), depth, s.damping.pic_lo, s.damping.pic_hi, l.width);
}

void depth_axis(const Drawing& d) {
  [[maybe_unused]] const auto& [p, l, s, depth, marks, n, base_y, panels_right, few, out] = d;
  // The depth axis on the left of the layer column.
  out += "<g id=\"depth-axis\">\n<g stroke=\"#333\" stroke-width=\"1\">";
  for (double t : ticks(depth)) {
    out += line_el(kColumnLeft - 5, depth.to_picture(t), kColumnLeft, depth.to_picture(t));
  }
  out += "</g>\n<g font-size=\"11\" text-anchor=\"end\" fill=\"#333\">\n";
  for (double t : ticks(depth)) {
    out += text_el(kColumnLeft - 8, depth.to_picture(t) + 4, "", xml_text(tick_label(t, depth.step)));
  }
  out += "</g>\n";
  const double mid = (kPlotTop + kPlotBottom) / 2;
  out += text_el(0, 0,
                 "transform=\"translate(" + num(20) + " " + num(mid) +
                     ") rotate(-90)\" font-size=\"13\" text-anchor=\"middle\" fill=\"#111\"",
                 "depth (m)");
  out += "</g>\n";
}

void layer_column(const Drawing& d) {
  [[maybe_unused]] const auto& [p, l, s, depth, marks, n, base_y, panels_right, few, out] = d;
  // Few layers (8 px or more each on average) are told apart by shading in the layer column and by
  // dashed interface lines across the panels; many by the interfaces in the layer column alone, left
  // out where one would lie within 3 px of the one above.
  if (few) {
    out += "<g id=\"layer-shading\" fill=\"#f1ebdf\">";
    for (std::size_t i = 0; i < n; i += 2) {
      const double y0 = depth.to_picture(l.top[i]), y1 = depth.to_picture(l.bottom[i]);
      out += rect_el(kColumnLeft, y0, l.column_right - kColumnLeft, y1 - y0, "");
    }
    out += "</g>\n";
  }
  out += "<g id=\"interfaces\" stroke=\"" + std::string(few ? "#a0a0a0" : "#c4c4c4") +
         "\" stroke-width=\"0.8\">";
  {
    double last = kPlotTop;
    for (std::size_t i = 0; i + 1 < n; ++i) {
      const double y = depth.to_picture(l.bottom[i]);
      if (y - last < 3 || base_y - y < 3) continue;
      out += line_el(kColumnLeft, y, l.column_right, y);
      if (few) {
        out += "<g stroke-dasharray=\"4 3\">";
        for (const Span& f : l.frames) out += line_el(f.left, y, f.right, y);
        out += "</g>";
      }
      last = y;
    }
  }
  out += "</g>\n<g stroke=\"#555\" stroke-width=\"1.2\">";
  out += line_el(kColumnLeft, base_y, l.column_right, base_y);
  for (const Span& f : l.frames) out += line_el(f.left, base_y, f.right, base_y);
  out += "</g>\n";
}

void step_lines(const Drawing& d) {
  [[maybe_unused]] const auto& [p, l, s, depth, marks, n, base_y, panels_right, few, out] = d;
  // The step lines, in the picture's units.
  const PictureUnits u = s.units;
  std::vector<double> top = l.top, bottom = l.bottom, vs, density, damping;
  for (const ProfileLayer& layer : p.layers) {
    vs.push_back(s.vs.to_picture(shown_vs(u, layer.vs)));
    density.push_back(s.density.to_picture(shown_density(u, layer.density)));
    damping.push_back(s.damping.to_picture(shown_damping(u, layer.damping)));
  }
  if (p.stopped_at == 0) {  // the halfspace, from the base to the foot of the axis
    top.push_back(l.s.base);
    bottom.push_back(depth.hi);
    const double halfspace_vs = shown_vs(u, p.halfspace_vs);
    vs.push_back(s.halfspace_off ? s.vs_far.to_picture(halfspace_vs) : s.vs.to_picture(halfspace_vs));
    density.push_back(s.density.to_picture(shown_density(u, p.halfspace_density)));
    damping.push_back(s.damping.to_picture(0));
  }
  // Thinner lines for many layers, whose steps within a pixel row would merge into a band.
  const std::string_view width = few ? "2" : "1.2";
  out += step_path("vs-line", kVsColour, width, vs, depth, top, bottom);
  out += step_path("density-line", kDensityColour, width, density, depth, top, bottom);
  out += step_path("damping-line", kDampingColour, width, damping, depth, top, bottom);
}

void damping_labels(const Drawing& d) {
  [[maybe_unused]] const auto& [p, l, s, depth, marks, n, base_y, panels_right, few, out] = d;
  // The damping of each layer where the layer is tall enough for the label: the ratio in % (three
  // significant digits), or the file's Q or 1/Q as written.
  out += "<g id=\"damping-labels\" font-size=\"10\" fill=\"" + std::string(kDampingColour) + "\">\n";
  for (std::size_t i = 0; i < n; ++i) {
    const double v = p.layers[i].damping;
    const double y0 = depth.to_picture(l.top[i]), y1 = depth.to_picture(l.bottom[i]);
    if (!std::isfinite(v) || y1 - y0 < 16) continue;
    const double shown = shown_damping(s.units, v);
    const double x = s.damping.to_picture(shown);
    const bool right_side = x < (s.damping.pic_lo + s.damping.pic_hi) / 2;
    const std::string label = s.units == PictureUnits::Engineering
                                  ? chars(shown, std::chars_format::general, 3) + " %"
                                  : (v > 1 ? "Q " : "1/Q ") + value_text(v);
    out += text_el(right_side ? x + 5 : x - 5, (y0 + y1) / 2 + 4, right_side ? "" : "text-anchor=\"end\"",
                   xml_text(label));
  }
  out += "</g>\n";
}

void halfspace_label(const Drawing& d) {
  [[maybe_unused]] const auto& [p, l, s, depth, marks, n, base_y, panels_right, few, out] = d;
  // The halfspace's Vs written beside its line in the band: left of the gap when the axis is broken,
  // else on the side of the line with more room; on two lines where one does not fit beside it.
  const double v = shown_vs(s.units, p.halfspace_vs);
  if (!std::isfinite(v) || p.stopped_at > 0) return;
  const double y = std::min((base_y + kPlotBottom) / 2, base_y + 16) + 4;
  const std::string value = plain_number(v) + " " + std::string(vs_unit(s.units));
  double x = s.halfspace_off ? s.vs.pic_hi - 4 : s.vs.to_picture(v);
  bool left = true;
  if (!s.halfspace_off) {
    left = x > (s.vs.pic_lo + s.vs.pic_hi) / 2;
    x += left ? -5 : 5;
  }
  const double room = left ? x - s.vs.pic_lo - 3 : s.vs.pic_hi - x - 3;
  const std::string text = "halfspace " + value;
  out += "<g id=\"halfspace-vs\" font-size=\"11\" " + std::string(left ? "text-anchor=\"end\" " : "") +
         "fill=\"" + std::string(kVsColour) + "\" " + std::string(kHalo) + ">\n";
  if (11 * width_em(std::string_view(text)) <= room) {
    out += text_el(x, y, "", xml_text(text));
  } else {
    out += text_el(x, y, "", "halfspace") + text_el(x, y + 13, "", xml_text(value));
  }
  out += "</g>\n";
}

void depth_mark(const Drawing& d) {
  [[maybe_unused]] const auto& [p, l, s, depth, marks, n, base_y, panels_right, few, out] = d;
  // The depth of Vs30 (30 m): a dashed line across the panels, labelled.
  if (!(p.marked_depth > 0) || p.marked_depth >= depth.hi) return;
  const double y = depth.to_picture(p.marked_depth);
  out += "<g id=\"depth-mark\" stroke=\"#6a3d9a\" stroke-width=\"1\" stroke-dasharray=\"6 3\">";
  for (const Span& f : l.frames) out += line_el(f.left, y, f.right, y);
  out += "</g>\n";
  // Above the line, or below it where the line runs close under the top of the panels.
  const double label_y = y - 4 - 10 < kPlotTop + 2 ? y + 11 : y - 4;
  out += text_el(s.vs.pic_lo + 4, label_y, "font-size=\"10\" fill=\"#6a3d9a\" " + std::string(kHalo),
                 xml_text(plain_number(p.marked_depth)) + " m (Vs30)");
}

void caption(const Drawing& d) {
  if (d.p.caption.empty()) return;
  d.out += fitted_text(d.p.caption, d.l.width / 2, kHeight - 18, 12, d.l.width - 40,
                       "id=\"caption\" xml:space=\"preserve\"");
}

void frames(const Drawing& d) {
  [[maybe_unused]] const auto& [p, l, s, depth, marks, n, base_y, panels_right, few, out] = d;
  // The frames of the panels and of the layer column, over the lines; the break of a broken Vs axis
  // marked by two slanted strokes at each end of the gap, at the top and the foot.
  out += "<g fill=\"none\" stroke=\"#333\" stroke-width=\"1\">\n";
  for (const Span& f : l.frames)
    out += rect_el(f.left, kPlotTop, f.right - f.left, kPlotBottom - kPlotTop, "") + "\n";
  out += rect_el(kColumnLeft, kPlotTop, l.column_right - kColumnLeft, kPlotBottom - kPlotTop, "") + "\n";
  out += "</g>\n";
  if (s.halfspace_off) {
    out += "<g id=\"vs-break\" stroke=\"#333\" stroke-width=\"1.2\">";
    for (double x : {s.vs.pic_hi, s.vs_far.pic_lo}) {
      for (double y : {kPlotTop, kPlotBottom}) out += line_el(x - 3, y + 5, x + 3, y - 5);
    }
    out += "</g>\n";
  }
}

void layer_labels(const Drawing& d) {
  [[maybe_unused]] const auto& [p, l, s, depth, marks, n, base_y, panels_right, few, out] = d;
  // The layer numbers at mid-layer, at a round stride and never closer than a label's height; each
  // name beside its number, cut with an ellipsis to the column.
  // A named layer's number centred in the indent before its name (at 13 px while it has two digits).
  const double number_x = l.named ? kColumnLeft + l.name_indent / 2 : (kColumnLeft + l.column_right) / 2;
  const double name_x = kColumnLeft + l.name_indent;
  const double name_em = (l.column_right - name_x - 4) / 11;
  out += text_el(number_x, kPlotTop - 9, "font-size=\"11\" text-anchor=\"middle\" fill=\"#333\"", "layer");
  std::string names;
  out += "<g id=\"layer-numbers\" font-size=\"11\" text-anchor=\"middle\" fill=\"#111\">\n";
  {
    const long long stride = label_stride(n, base_y - kPlotTop);
    double last = -1e9;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t k = i + 1;
      if (k != 1 && k % static_cast<std::size_t>(stride) != 0) continue;
      double y = (depth.to_picture(l.top[i]) + depth.to_picture(l.bottom[i])) / 2 + 4;
      y = std::clamp(y, kPlotTop + 12, kPlotBottom - 3);
      if (y - last < kLabelPitch) continue;
      out += text_el(number_x, y, "", std::to_string(p.layers[i].number));
      if (const std::string& name = p.layers[i].name; !name.empty()) {
        // A name cut short carries the whole of it as its tooltip.
        std::string shown = xml_text(name, name_em);
        if (const std::string whole = xml_text(name); shown != whole) shown += "<title>" + whole + "</title>";
        names += text_el(name_x, y, "", shown);
      }
      last = y;
    }
  }
  out += "</g>\n";
  if (l.named) out += "<g id=\"layer-names\" font-size=\"11\" fill=\"#111\">\n" + names + "</g>\n";
  if (kPlotBottom - base_y >= 14) {
    out += text_el(
        (kColumnLeft + l.column_right) / 2, (base_y + kPlotBottom) / 2 + 4,
        "font-size=\"10\" text-anchor=\"middle\" font-style=\"italic\" fill=\"#333\" " + std::string(kHalo),
        p.stopped_at > 0 ? "not read" : "halfspace");
  }
}

void notes(const Drawing& d) {
  [[maybe_unused]] const auto& [p, l, s, depth, marks, n, base_y, panels_right, few, out] = d;
  // The damping note under its panel.
  out += text_el(s.damping.pic_hi, kPlotBottom + 18, "font-size=\"10\" text-anchor=\"end\" fill=\"#555\"",
                 std::string(s.units == PictureUnits::Engineering ? "ratio = 1/(2Q), a value &gt; 1 read as Q"
                                                                  : "a value &gt; 1 is a Q, drawn as 1/Q") +
                     (p.stopped_at > 0                       ? ""
                      : s.units == PictureUnits::Engineering ? "; halfspace 0 %"
                                                             : "; halfspace 1/Q = 0"));
  if (p.stopped_at > 0) {
    out += text_el(kColumnLeft, kPlotBottom + 18, "font-size=\"10\" fill=\"#555\"",
                   (n == 0 ? std::string("no layer") : std::to_string(n) + (n == 1 ? " layer" : " layers")) +
                       " read: the conversion stops at " +
                       (p.stopped_before.empty() ? "layer " + std::to_string(p.stopped_at)
                                                 : xml_text(p.stopped_before, kStopPlaceEm)));
  } else if (n > 0) {
    out += text_el(kColumnLeft, kPlotBottom + 18, "font-size=\"10\" fill=\"#555\"",
                   std::to_string(n) + (n == 1 ? " layer" : " layers") + " over the halfspace");
  }
}

void marks_el(const Drawing& d) {
  [[maybe_unused]] const auto& [p, l, s, depth, marks, n, base_y, panels_right, few, out] = d;
  // The marks: a red dot at the depth of each layer with warnings, all its texts in a tooltip. Its
  // first text, cut short, stands beside the dot, or moved down (with a leader) to clear the one
  // above; one that would have to move more than 3 rows, or below the panels, is left to the tooltip.
  // While the dots are few (no more than 20, half the rows of texts), a faint red line across the
  // panels shows each one's depth there too; more would wash the panels red.
  if (marks.empty()) return;
  struct Spot {
    double y;
    const std::vector<std::string>* texts;
    std::string prefix;      // of each text in the tooltip
    std::string label;       // of the text beside the dot: the layer number, since dots can crowd
    std::string shown = {};  // the text beside the dot in place of the first one cut short
  };
  std::vector<Spot> spots;
  if (!marks.stray.empty()) spots.push_back({kPlotTop + 6, &marks.stray, "", ""});
  for (const auto& [layer, texts] : marks.by_layer) {
    if (layer == 0) continue;
    const std::size_t i = static_cast<std::size_t>(layer) - 1;
    const double y = (depth.to_picture(l.top[i]) + depth.to_picture(l.bottom[i])) / 2;
    const std::string number = std::to_string(p.layers[i].number);
    spots.push_back({y, &texts, "layer " + number + ": ", number + ": "});
  }
  if (!marks.stop.empty()) {  // at the base of the layers read, where the reading stops
    const std::string number = p.stopped_before.empty() ? std::to_string(p.stopped_at) : "";
    spots.push_back({std::min(base_y, kPlotBottom), &marks.stop,
                     number.empty() ? "" : "layer " + number + ": ", number.empty() ? "" : number + ": ",
                     "reading stops here"});
  }
  if (auto hs = marks.by_layer.find(0); hs != marks.by_layer.end()) {
    spots.push_back({(base_y + kPlotBottom) / 2, &hs->second, "halfspace: ", ""});
  }

  out += "<g id=\"mark-lines\" stroke=\"" + std::string(kMarkColour) +
         "\" stroke-width=\"1\" stroke-opacity=\"0.35\">";
  if (spots.size() <= kMarkLines) {
    for (const Spot& spot : spots) out += line_el(l.column_right, spot.y, panels_right, spot.y);
  }
  out += "</g>\n";

  const double x = l.marks_left;
  out += "<g id=\"marks\" font-size=\"10\" fill=\"" + std::string(kMarkColour) + "\">\n";
  out += text_el(x, kPlotTop - 9, "font-size=\"11\"", "warnings");
  double last = -1e9;
  for (const Spot& spot : spots) {
    const std::vector<std::string>& texts = *spot.texts;
    std::string tip;
    for (const std::string& t : texts) tip += (tip.empty() ? "" : "\n") + spot.prefix + t;
    out += "<g class=\"mark\"><title>" + xml_text(tip) + "</title>";
    out += "<circle cx=\"" + num(x + 5) + "\" cy=\"" + num(spot.y) + "\" r=\"3.5\"/>";
    const double ty = std::max(spot.y, last + kLabelPitch);
    if (ty - spot.y <= 3 * kLabelPitch && ty <= kPlotBottom + 4) {
      const std::string more = texts.size() > 1 ? " (+" + std::to_string(texts.size() - 1) + ")" : "";
      const std::string shown =
          spot.label +
          xml_text(spot.shown.empty() ? texts.front() : spot.shown,
                   kMarkEm - width_em(std::string_view(more)) - width_em(std::string_view(spot.label))) +
          more;
      if (ty != spot.y) {
        out += "<line x1=\"" + num(x + 8) + "\" y1=\"" + num(spot.y) + "\" x2=\"" + num(x + 12) + "\" y2=\"" +
               num(ty) + "\" stroke=\"" + std::string(kMarkColour) + "\" stroke-width=\"0.8\"/>";
      }
      out += text_el(x + 14, ty + 3.5, "", shown);
      last = ty;
    } else {
      out += "\n";
    }
    out += "</g>\n";
  }
  out += "</g>\n";
}

void extra_panel(const Drawing& d) {
  if (!d.p.extra_panel) return;
  d.out += "<g id=\"extra-panel\">\n" + d.p.extra_panel(d.l.extra) + "</g>\n";
}

}  // namespace

ProfileScales profile_scales(const Profile& p) { return layout(p).s; }

std::string profile_svg(const Profile& p) {
  const Layout l = layout(p);
  const ProfileAxis& depth = l.s.depth;
  const std::size_t n = p.layers.size();
  const double base_y = depth.to_picture(l.s.base);
  const bool few = n > 0 && (base_y - kPlotTop) / static_cast<double>(n) >= kLinePitch;

  std::string out;
  out.reserve(4096 + n * 120);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(l.width) + "\" height=\"" + num(kHeight) +
         "\" viewBox=\"0 0 " + num(l.width) + " " + num(kHeight) +
         "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n";
  std::string title = p.title1;
  if (!p.title1.empty() && !p.title2.empty()) title += " \u2014 ";
  title += p.title2;
  if (title.empty()) title = "Layered model";
  out += "<title>" + xml_text(title) + "</title>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";

  const Drawing d{p, l, l.s, depth, l.marks, n, base_y, l.s.damping.pic_hi, few, out};
  // In this order: a later part is drawn over an earlier one.
  defs(d);
  titles(d);
  halfspace(d);
  value_axes(d);
  depth_axis(d);
  layer_column(d);
  step_lines(d);
  damping_labels(d);
  depth_mark(d);
  halfspace_label(d);
  frames(d);
  layer_labels(d);
  notes(d);
  caption(d);
  marks_el(d);
  extra_panel(d);
  out += "</svg>\n";
  return out;
}

}  // namespace stackgen
