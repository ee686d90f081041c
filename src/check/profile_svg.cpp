#include "check/profile_svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <string_view>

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

// `s` as XML character data, fit for both element content and a quoted attribute value. When it
// holds more than max_chars characters, it is cut to max_chars - 1 and ends in an ellipsis.
std::string xml_text(std::string_view s, std::size_t max_chars = std::string::npos) {
  std::u32string cps = code_points(s);
  if (cps.size() > max_chars) {
    cps.resize(max_chars > 0 ? max_chars - 1 : 0);
    cps += U'\u2026';
  }
  std::string out;
  out.reserve(cps.size());
  for (char32_t c : cps) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      // A tab or line end in an attribute would be normalised to a blank by the reader: keep it.
      case '\t':
        out += "&#9;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        append_utf8(out, c);
    }
  }
  return out;
}

std::size_t char_count(std::string_view s) { return code_points(s).size(); }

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

// 10^(1e-9) = e^(1e-9 ln 10), to 17 digits: a factor of a billionth of a decade, the margin that
// keeps a step of exactly 10^k (or a ratio of exactly 10^k) on its own side of the decade.
constexpr double kTenToTheNano = 1.0000000023025851;

// A tick label: as many decimals as the step needs; scientific notation for very large or small.
std::string tick_label(double v, double step) {
  const double big = std::max(std::fabs(v), step);
  if (step >= 1e-4 && big < 1e7) {
    // floor(log10(step) + 1e-9) without the platform's log10: 10^(1e-9) = 1 + 2.3025851e-9.
    const int decimals = std::max(0, -sitecalc::decimal_exponent(step * kTenToTheNano));
    return chars(v, std::chars_format::fixed, decimals);
  }
  // Enough significant digits to tell neighbouring ticks apart: the digits of big/step, and one.
  // ceil(log10(big / step) + 1e-9), which is never a whole number: its floor and one.
  const int digits = std::clamp(sitecalc::decimal_exponent(big / step * kTenToTheNano) + 2, 1, 17);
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

// The picture's size in px, and the frame of the panels.
constexpr double kWidth = 900;
constexpr double kHeight = 720;
constexpr double kPlotTop = 122;     // below the two titles (to 60) and the axis labels above the panels
constexpr double kPlotBottom = 660;  // room below for the damping note
constexpr double kColumnLeft = 74;   // the layer column, right of the depth tick labels
constexpr double kColumnRight = 132;
constexpr double kPanelsLeft = 150;
constexpr double kPanelGap = 36;  // room for the end labels of two neighbouring axes
constexpr double kRightMargin = 14;
constexpr double kMarksWidth = 170;  // the warnings column, when there are marks
constexpr double kMarksGap = 26;
constexpr std::size_t kMarkLines = 20;  // lines across the panels for at most 20 marked layers
constexpr std::size_t kMarkChars = 28;  // a mark's text beside its dot: 28 characters at 10 px fill 160 px
constexpr double kLinePitch = 8;        // interface lines in the panels only while layers average 8 px
constexpr double kDepthTickGap = 40;    // depth ticks at least 40 px apart: 13 of them at most
constexpr double kValueTickGap = 14;    // blank px between two tick labels of a value axis
constexpr double kTickCharPx = 6.5;     // width of a digit at 11 px (0.6 em), a little generously
constexpr double kLabelPitch = 13;      // layer numbers and mark texts at 11 px need 13 px apart

// The fraction of the panels' width the Vs, density and damping panels take.
constexpr double kPanelShare[3] = {0.38, 0.32, 0.30};

// The warnings of each layer (0: the halfspace): the given ones first, then one for each value that
// cannot be drawn. Marks for the model as a whole and for layers it does not have are kept apart
// (`stray`), shown above the panels.
struct Marks {
  std::map<long long, std::vector<std::string>> by_layer;
  std::vector<std::string> stray;
  bool empty() const { return by_layer.empty() && stray.empty(); }
};

Marks collect_marks(const Profile& p) {
  Marks m;
  const std::size_t n = p.layers.size();
  for (const ProfileMark& mark : p.marks) {
    if (mark.layer >= 0 && static_cast<std::size_t>(mark.layer) <= n) {
      m.by_layer[mark.layer].push_back(mark.text);
    } else if (mark.layer < 0) {  // the model as a whole
      m.stray.push_back(mark.text);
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

struct Layout {
  ProfileScales s;
  std::vector<double> top, bottom;  // depth of each layer's top and base, in m
  Marks marks;
  double marks_left = 0;  // the warnings column, when there are marks
};

double damping_as_inverse_q(double d) { return d > 1 ? 1 / d : d; }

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

// A value axis over the finite values in r: from 0 when from_zero (Vs, 1/Q), else around the data,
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
  l.marks = collect_marks(p);
  double depth = 0;
  for (const ProfileLayer& layer : p.layers) {
    const double t = layer.thickness;
    l.top.push_back(depth);
    if (std::isfinite(t) && t > 0) depth += t;
    l.bottom.push_back(depth);
  }
  l.s.base = depth;
  // The halfspace takes at least 15 % of the depth of the layers below them; with no depth to the
  // layers (none, or all of them without height) the axis shows 0 to 1 m.
  // The marked depth (30 m) is in view, a little above the bottom, when the layers reach half of it.
  double depth_hi = depth > 0 ? depth * 1.15 : 1;
  if (p.marked_depth > 0 && depth >= p.marked_depth / 2) depth_hi = std::max(depth_hi, p.marked_depth * 1.05);
  l.s.depth = round_axis(0, depth_hi, kPlotTop, kPlotBottom, kDepthTickGap, 0);

  double right = kWidth - kRightMargin;
  if (!l.marks.empty()) {
    l.marks_left = right - kMarksWidth;
    right = l.marks_left - kMarksGap;
  }
  const double width = right - kPanelsLeft - 2 * kPanelGap;
  double x = kPanelsLeft;
  double edges[3][2];
  for (int i = 0; i < 3; ++i) {
    edges[i][0] = x;
    edges[i][1] = x + width * kPanelShare[i];
    x = edges[i][1] + kPanelGap;
  }
  Range vs, density, damping;
  std::vector<double> layer_vs;
  for (const ProfileLayer& layer : p.layers) {
    layer_vs.push_back(layer.vs);
    density.add(layer.density);
    damping.add(damping_as_inverse_q(layer.damping));
  }
  // Vs: the layers' range, and the halfspace's unless it is so much stiffer that it runs off.
  const sitecalc::VsAxisRange vs_range = sitecalc::vs_axis_range(layer_vs, p.halfspace_vs);
  vs.add(vs_range.lo);
  vs.add(vs_range.hi);
  l.s.halfspace_off = vs_range.halfspace_off;
  density.add(p.halfspace_density);
  damping.add(0);  // the halfspace's 1/Q
  l.s.vs = value_axis(vs, true, edges[0][0], edges[0][1]);
  l.s.density = value_axis(density, false, edges[1][0], edges[1][1]);
  l.s.damping = value_axis(damping, true, edges[2][0], edges[2][1]);
  return l;
}

// ---------------------------------------------------------------------------------------------------
// Drawing

constexpr std::string_view kVsColour = "#1f5fbf";
constexpr std::string_view kDensityColour = "#2b8a3e";
constexpr std::string_view kDampingColour = "#a0522d";
constexpr std::string_view kMarkColour = "#d62728";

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

// A step line over the layers and the halfspace: value v[i] from depth top[i] to bottom[i]. A
// non-finite value leaves a gap; the line goes on with a new subpath at the next finite value.
std::string step_path(std::string_view id, std::string_view colour, std::string_view width,
                      const ProfileAxis& x, const ProfileAxis& y, const std::vector<double>& v,
                      const std::vector<double>& top, const std::vector<double>& bottom) {
  std::string d;
  bool pen = false;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!std::isfinite(v[i])) {
      pen = false;
      continue;
    }
    const std::string px = num(x.to_picture(v[i]));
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

// The value axis above a panel: frame, grid lines, ticks, tick labels and the axis title.
void value_axis_el(std::string& out, const ProfileAxis& a, std::string_view title, const ProfileAxis& depth) {
  const double left = a.pic_lo, right = a.pic_hi;
  out += "<g class=\"axis\">\n<g stroke=\"#e3e3e3\" stroke-width=\"1\">";
  for (double t : ticks(depth)) out += line_el(left, depth.to_picture(t), right, depth.to_picture(t));
  for (double t : ticks(a)) out += line_el(a.to_picture(t), kPlotTop, a.to_picture(t), kPlotBottom);
  out += "</g>\n<g stroke=\"#333\" stroke-width=\"1\">";
  for (double t : ticks(a)) out += line_el(a.to_picture(t), kPlotTop, a.to_picture(t), kPlotTop - 5);
  out += "</g>\n<g font-size=\"11\" text-anchor=\"middle\" fill=\"#333\">\n";
  for (double t : ticks(a))
    out += text_el(a.to_picture(t), kPlotTop - 9, "", xml_text(tick_label(t, a.step)));
  out += "</g>\n";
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

void titles(const Drawing& d) {
  const Profile& p = d.p;
  std::string& out = d.out;  // a plain reference: a lambda below captures it
  // The titles, centred; a long one is set smaller (down to 9 px), beyond that cut with an ellipsis.
  // 0.62 em: the mean advance of a character of the sans-serif faces, a little generously.
  auto title_line = [&](const std::string& t, double y, double size, std::string_view weight) {
    if (t.empty()) return;
    const double room = kWidth - 40;
    const std::size_t len = char_count(t);
    const double fit = room / (0.62 * std::max<std::size_t>(len, 1));
    const double font = std::clamp(fit, 9.0, size);
    const std::size_t max_chars = static_cast<std::size_t>(room / (0.62 * font));
    out += text_el(kWidth / 2, y,
                   "id=\"" + std::string(y < 40 ? "title1" : "title2") + "\" font-size=\"" + num(font) +
                       "\" text-anchor=\"middle\" font-weight=\"" + std::string(weight) + "\" fill=\"#111\"",
                   xml_text(t, max_chars));
  };
  title_line(p.title1, 28, 17, "bold");
  title_line(p.title2, 50, 13, "normal");
}

void halfspace(const Drawing& d) {
  [[maybe_unused]] const auto& [p, l, s, depth, marks, n, base_y, panels_right, few, out] = d;
  // The halfspace, shaded across the layer column and the panels.
  out += "<g id=\"halfspace\">\n<rect x=\"" + num(kColumnLeft) + "\" y=\"" + num(base_y) + "\" width=\"" +
         num(kColumnRight - kColumnLeft) + "\" height=\"" + num(kPlotBottom - base_y) +
         "\" fill=\"#c9c9c9\"/>\n";
  for (const ProfileAxis* a : {&s.vs, &s.density, &s.damping}) {
    out += "<rect x=\"" + num(a->pic_lo) + "\" y=\"" + num(base_y) + "\" width=\"" +
           num(a->pic_hi - a->pic_lo) + "\" height=\"" + num(kPlotBottom - base_y) +
           "\" fill=\"#f0f0f0\"/>\n";
  }
  out += "</g>\n";
}

void value_axes(const Drawing& d) {
  [[maybe_unused]] const auto& [p, l, s, depth, marks, n, base_y, panels_right, few, out] = d;
  value_axis_el(out, s.vs, "Vs (km/s)", depth);
  value_axis_el(out, s.density, "density (g/cm3)", depth);
  value_axis_el(out, s.damping, "damping 1/Q", depth);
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
      out += "<rect x=\"" + num(kColumnLeft) + "\" y=\"" + num(y0) + "\" width=\"" +
             num(kColumnRight - kColumnLeft) + "\" height=\"" + num(y1 - y0) + "\"/>";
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
      out += line_el(kColumnLeft, y, kColumnRight, y);
      if (few) {
        out += "<g stroke-dasharray=\"4 3\">";
        for (const ProfileAxis* a : {&s.vs, &s.density, &s.damping})
          out += line_el(a->pic_lo, y, a->pic_hi, y);
        out += "</g>";
      }
      last = y;
    }
  }
  out += "</g>\n<g stroke=\"#555\" stroke-width=\"1.2\">";
  out += line_el(kColumnLeft, base_y, kColumnRight, base_y);
  for (const ProfileAxis* a : {&s.vs, &s.density, &s.damping})
    out += line_el(a->pic_lo, base_y, a->pic_hi, base_y);
  out += "</g>\n";
}

void step_lines(const Drawing& d) {
  [[maybe_unused]] const auto& [p, l, s, depth, marks, n, base_y, panels_right, few, out] = d;
  // The step lines.
  std::vector<double> top = l.top, bottom = l.bottom, vs, density, damping;
  for (const ProfileLayer& layer : p.layers) {
    vs.push_back(layer.vs);
    density.push_back(layer.density);
    damping.push_back(damping_as_inverse_q(layer.damping));
  }
  top.push_back(l.s.base);
  bottom.push_back(depth.hi);
  vs.push_back(l.s.halfspace_off ? s.vs.hi : p.halfspace_vs);  // off the axis: at the panel's edge
  density.push_back(p.halfspace_density);
  damping.push_back(0);
  // Thinner lines for many layers, whose steps within a pixel row would merge into a band.
  const std::string_view width = few ? "2" : "1.2";
  out += step_path("vs-line", kVsColour, width, s.vs, depth, vs, top, bottom);
  out += step_path("density-line", kDensityColour, width, s.density, depth, density, top, bottom);
  out += step_path("damping-line", kDampingColour, width, s.damping, depth, damping, top, bottom);
}

void damping_labels(const Drawing& d) {
  [[maybe_unused]] const auto& [p, l, s, depth, marks, n, base_y, panels_right, few, out] = d;
  // The damping of each layer as written, where the layer is tall enough for the label: Q or 1/Q.
  out += "<g id=\"damping-labels\" font-size=\"10\" fill=\"" + std::string(kDampingColour) + "\">\n";
  for (std::size_t i = 0; i < n; ++i) {
    const double d = p.layers[i].damping;
    const double y0 = depth.to_picture(l.top[i]), y1 = depth.to_picture(l.bottom[i]);
    if (!std::isfinite(d) || y1 - y0 < 16) continue;
    const double x = s.damping.to_picture(damping_as_inverse_q(d));
    const bool right_side = x < (s.damping.pic_lo + s.damping.pic_hi) / 2;
    const std::string label = (d > 1 ? "Q " : "1/Q ") + value_text(d);
    out += text_el(right_side ? x + 5 : x - 5, (y0 + y1) / 2 + 4, right_side ? "" : "text-anchor=\"end\"",
                   xml_text(label));
  }
  out += "</g>\n";
}

void halfspace_off_label(const Drawing& d) {
  [[maybe_unused]] const auto& [p, l, s, depth, marks, n, base_y, panels_right, few, out] = d;
  // The halfspace's Vs where its step runs off the axis: written inside the panel at its edge.
  if (!s.halfspace_off) return;
  const double y = std::min((base_y + kPlotBottom) / 2, base_y + 16) + 4;
  out += text_el(
      s.vs.pic_hi - 5, y,
      "id=\"halfspace-vs\" font-size=\"11\" text-anchor=\"end\" fill=\"" + std::string(kVsColour) + "\"",
      "halfspace " + xml_text(value_text(p.halfspace_vs)) + " km/s \u2192");
}

void depth_mark(const Drawing& d) {
  [[maybe_unused]] const auto& [p, l, s, depth, marks, n, base_y, panels_right, few, out] = d;
  // The depth of Vs30 (30 m): a dashed line across the panels, labelled.
  if (!(p.marked_depth > 0) || p.marked_depth >= depth.hi) return;
  const double y = depth.to_picture(p.marked_depth);
  out += "<g id=\"depth-mark\" stroke=\"#6a3d9a\" stroke-width=\"1\" stroke-dasharray=\"6 3\">";
  for (const ProfileAxis* a : {&s.vs, &s.density, &s.damping}) out += line_el(a->pic_lo, y, a->pic_hi, y);
  out += "</g>\n";
  out += text_el(s.vs.pic_lo + 4, y - 4, "font-size=\"10\" fill=\"#6a3d9a\"",
                 xml_text(value_text(p.marked_depth)) + " m (Vs30)");
}

void caption(const Drawing& d) {
  [[maybe_unused]] const auto& [p, l, s, depth, marks, n, base_y, panels_right, few, out] = d;
  if (p.caption.empty()) return;
  out +=
      text_el(kWidth / 2, kHeight - 18,
              "id=\"caption\" xml:space=\"preserve\" font-size=\"12\" text-anchor=\"middle\" fill=\"#111\"",
              xml_text(p.caption));
}

void frames(const Drawing& d) {
  [[maybe_unused]] const auto& [p, l, s, depth, marks, n, base_y, panels_right, few, out] = d;
  // The frames of the panels and of the layer column, over the lines.
  out += "<g fill=\"none\" stroke=\"#333\" stroke-width=\"1\">\n";
  for (const ProfileAxis* a : {&s.vs, &s.density, &s.damping}) {
    out += "<rect x=\"" + num(a->pic_lo) + "\" y=\"" + num(kPlotTop) + "\" width=\"" +
           num(a->pic_hi - a->pic_lo) + "\" height=\"" + num(kPlotBottom - kPlotTop) + "\"/>\n";
  }
  out += "<rect x=\"" + num(kColumnLeft) + "\" y=\"" + num(kPlotTop) + "\" width=\"" +
         num(kColumnRight - kColumnLeft) + "\" height=\"" + num(kPlotBottom - kPlotTop) + "\"/>\n</g>\n";
}

void layer_numbers(const Drawing& d) {
  [[maybe_unused]] const auto& [p, l, s, depth, marks, n, base_y, panels_right, few, out] = d;
  // The layer numbers at mid-layer, at a round stride and never closer than a label's height.
  out += text_el((kColumnLeft + kColumnRight) / 2, kPlotTop - 9,
                 "font-size=\"11\" text-anchor=\"middle\" fill=\"#333\"", "layer");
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
      out += text_el((kColumnLeft + kColumnRight) / 2, y, "", std::to_string(p.layers[i].number));
      last = y;
    }
  }
  out += "</g>\n";
  if (kPlotBottom - base_y >= 14) {
    out +=
        text_el((kColumnLeft + kColumnRight) / 2, (base_y + kPlotBottom) / 2 + 4,
                "font-size=\"10\" text-anchor=\"middle\" font-style=\"italic\" fill=\"#333\"", "halfspace");
  }
}

void notes(const Drawing& d) {
  [[maybe_unused]] const auto& [p, l, s, depth, marks, n, base_y, panels_right, few, out] = d;
  // The damping note under its panel.
  out += text_el(s.damping.pic_hi, kPlotBottom + 18, "font-size=\"10\" text-anchor=\"end\" fill=\"#555\"",
                 "a value &gt; 1 is a Q, drawn as 1/Q; halfspace 1/Q = 0");
  if (n > 0) {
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
  if (!marks.empty()) {
    struct Spot {
      double y;
      const std::vector<std::string>* texts;
      std::string prefix;  // of each text in the tooltip
      std::string label;   // of the text beside the dot: the layer number, since dots can crowd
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
    if (auto hs = marks.by_layer.find(0); hs != marks.by_layer.end()) {
      spots.push_back({(base_y + kPlotBottom) / 2, &hs->second, "halfspace: ", ""});
    }

    out += "<g id=\"mark-lines\" stroke=\"" + std::string(kMarkColour) +
           "\" stroke-width=\"1\" stroke-opacity=\"0.35\">";
    if (spots.size() <= kMarkLines) {
      for (const Spot& spot : spots) out += line_el(kColumnRight, spot.y, panels_right, spot.y);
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
            spot.label + xml_text(texts.front(), kMarkChars - more.size() - spot.label.size()) + more;
        if (ty != spot.y) {
          out += "<line x1=\"" + num(x + 8) + "\" y1=\"" + num(spot.y) + "\" x2=\"" + num(x + 12) +
                 "\" y2=\"" + num(ty) + "\" stroke=\"" + std::string(kMarkColour) +
                 "\" stroke-width=\"0.8\"/>";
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
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(kWidth) + "\" height=\"" + num(kHeight) +
         "\" viewBox=\"0 0 " + num(kWidth) + " " + num(kHeight) +
         "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n";
  std::string title = p.title1;
  if (!p.title1.empty() && !p.title2.empty()) title += " \u2014 ";
  title += p.title2;
  if (title.empty()) title = "Layered model";
  out += "<title>" + xml_text(title) + "</title>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";

  const Drawing d{p, l, l.s, depth, l.marks, n, base_y, l.s.damping.pic_hi, few, out};
  // In this order: a later part is drawn over an earlier one.
  titles(d);
  halfspace(d);
  value_axes(d);
  depth_axis(d);
  layer_column(d);
  step_lines(d);
  damping_labels(d);
  depth_mark(d);
  halfspace_off_label(d);
  frames(d);
  layer_numbers(d);
  notes(d);
  caption(d);
  marks_el(d);
  out += "</svg>\n";
  return out;
}

}  // namespace stackgen
