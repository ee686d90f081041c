// The transfer function's panel: check/transfer_svg.h.
#include "check/transfer_svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "site/powers_of_ten.h"
#include "site/site_text.h"

namespace stackgen {
namespace {

constexpr std::string_view kCurveColour = "#1f5fbf";
constexpr std::string_view kF0Colour = "#d62728";
// Room inside the box for the axes' labels: left for the amplification's, below for the frequency's.
constexpr double kLeft = 40, kBottom = 34, kTop = 22, kRight = 10;

// Every coordinate goes through here. A value that is not finite becomes 0, and the clamp to a
// million either way keeps the longest text at 11 characters ("-1000000.00"), so it fits the
// buffer and the result's error code needs no test.
std::string num(double v) {
  if (!std::isfinite(v)) v = 0;
  v = std::clamp(v, -1e6, 1e6);
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  std::string s(buf, r.ptr);
  // A small negative such as -0.001 rounds to "-0.00"; the sign is dropped so that zero has one
  // spelling.
  return s == "-0.00" ? "0.00" : s;
}

// "0.1", "1", "10", "100": a decade's label.
std::string decade_label(int k) {
  // k = 2 gives "1" and two zeros, "100"; k = -3 gives "0.", two zeros and "1", "0.001".
  if (k >= 0) return "1" + std::string(static_cast<std::size_t>(k), '0');
  return "0." + std::string(static_cast<std::size_t>(-k - 1), '0') + "1";
}

// The decade at or below `v` (v > 0): the largest k with 10^k <= v.
int floor_decade(double v) { return static_cast<int>(sitecalc::decimal_exponent(v)); }
// The decade at or above `v`: 30 has floor 1 and 10 < 30, so 2; exactly 100 stays at 2.
int ceil_decade(double v) {
  const int k = floor_decade(v);
  return sitecalc::pow10(k) < v ? k + 1 : k;
}

}  // namespace

TransferAxes transfer_axes(const sitecalc::Transfer& t) {
  TransferAxes a;
  // Without points the header's default decades stand; front() and back() below need at least one
  // point.
  if (t.points.empty()) return a;
  // Only the first and last points are looked at, so the points must be in ascending frequency,
  // with the first above 0.
  a.x_lo = floor_decade(t.points.front().hz);
  // At least one decade wide, or the division by the span in `x_at` would be by zero: points all
  // at 10 Hz give 1 to 2.
  a.x_hi = std::max(a.x_lo + 1, ceil_decade(t.points.back().hz));
  double lo = 0.1, hi = 10;  // at least 0.1 to 10
  for (const sitecalc::TransferPoint& p : t.points) {
    // A zero, negative or non-finite amplification has no decade and must not reach `floor_decade`
    // or `ceil_decade`.
    if (p.outcrop > 0 && std::isfinite(p.outcrop)) {
      lo = std::min(lo, p.outcrop);
      hi = std::max(hi, p.outcrop);
    }
  }
  a.y_lo = std::max(floor_decade(lo), -6);  // a deep notch is cut off six decades down
  a.y_hi = ceil_decade(hi);
  return a;
}

std::string transfer_panel_svg(const sitecalc::Transfer& t, double f0_hz, const SvgBox& box) {
  const double left = box.x + kLeft, right = box.x + box.width - kRight;
  const double top = box.y + kTop, bottom = box.y + box.height - kBottom;
  std::string out = "<g id=\"transfer\">\n";
  out += "<rect x=\"" + num(left) + "\" y=\"" + num(top) + "\" width=\"" + num(right - left) +
         "\" height=\"" + num(bottom - top) + "\" fill=\"none\" stroke=\"#333\"/>\n";
  out += "<text x=\"" + num((left + right) / 2) + "\" y=\"" + num(box.y + 14) +
         "\" font-size=\"12\" text-anchor=\"middle\" fill=\"#111\">amplification, surface / outcrop</text>\n";
  // The frame and title are already in `out`; this branch closes the group itself, as the return
  // skips the closing at the end.
  if (!t.computed || t.points.empty()) {
    out += "<text x=\"" + num((left + right) / 2) + "\" y=\"" + num((top + bottom) / 2) +
           "\" font-size=\"11\" text-anchor=\"middle\" fill=\"#555\">no transfer function</text>\n</g>\n";
    return out;
  }
  const TransferAxes a = transfer_axes(t);
  // A decade's place from its exponent alone (log10 of a power of ten may be an ulp off on a platform).
  auto x_at = [&](double l) { return left + (l - a.x_lo) / (a.x_hi - a.x_lo) * (right - left); };
  auto x_of = [&](double hz) { return x_at(std::log10(hz)); };
  auto y_at = [&](double l) {
    // Amplifications beyond the axis are drawn on its edge: with y_lo = -6, a value of 1e-9 lies
    // on the bottom line.
    l = std::clamp(l, static_cast<double>(a.y_lo), static_cast<double>(a.y_hi));
    // SVG's y grows downwards, so larger amplifications are subtracted from the bottom.
    return bottom - (l - a.y_lo) / (a.y_hi - a.y_lo) * (bottom - top);
  };
  // The floor of 1e-300 keeps log10 away from zero and negative values; `y_at` then puts such a
  // point on the bottom edge.
  auto y_of = [&](double amp) { return y_at(std::log10(std::max(amp, 1e-300))); };

  // The decades: grid lines and labels on both axes; 1 (no amplification) drawn darker.
  out += "<g id=\"transfer-axes\" font-size=\"10\" fill=\"#333\" stroke-width=\"0.5\">\n";
  for (int k = a.x_lo; k <= a.x_hi; ++k) {
    const double x = x_at(k);
    out += "<line x1=\"" + num(x) + "\" y1=\"" + num(top) + "\" x2=\"" + num(x) + "\" y2=\"" + num(bottom) +
           "\" stroke=\"#ccc\"/>\n";
    out += "<text x=\"" + num(x) + "\" y=\"" + num(bottom + 13) + "\" text-anchor=\"middle\">" +
           decade_label(k) + "</text>\n";
  }
  for (int k = a.y_lo; k <= a.y_hi; ++k) {
    const double y = y_at(k);
    out += "<line x1=\"" + num(left) + "\" y1=\"" + num(y) + "\" x2=\"" + num(right) + "\" y2=\"" + num(y) +
           "\" stroke=\"" + (k == 0 ? "#888" : "#ccc") + "\"/>\n";
    out += "<text x=\"" + num(left - 4) + "\" y=\"" + num(y + 3) + "\" text-anchor=\"end\">" +
           decade_label(k) + "</text>\n";
  }
  out += "<text x=\"" + num((left + right) / 2) + "\" y=\"" + num(bottom + 27) +
         "\" text-anchor=\"middle\">frequency (Hz)</text>\n</g>\n";

  // The curve.
  std::string d;
  // The first point opens the path with M and the rest continue it with L. It comes after the
  // grid, so the curve is painted over the lines.
  for (const sitecalc::TransferPoint& p : t.points)
    d += (d.empty() ? "M " : " L ") + num(x_of(p.hz)) + " " + num(y_of(p.outcrop));
  out += "<path id=\"transfer-curve\" fill=\"none\" stroke=\"" + std::string(kCurveColour) +
         "\" stroke-width=\"1.5\" d=\"" + d + "\"/>\n";

  // f0.
  if (f0_hz > 0 && std::isfinite(f0_hz)) {
    const double x = x_of(f0_hz);
    out += "<line id=\"transfer-f0\" x1=\"" + num(x) + "\" y1=\"" + num(top) + "\" x2=\"" + num(x) +
           "\" y2=\"" + num(bottom) + "\" stroke=\"" + std::string(kF0Colour) +
           "\" stroke-dasharray=\"4 3\"/>\n";
    // The label needs 70 units to the right of the line; with x = 250 and right = 290 it is set to
    // the left instead, ending at 246.
    const bool room_right = x + 70 < right;
    out += "<text x=\"" + num(room_right ? x + 4 : x - 4) + "\" y=\"" + num(top + 12) +
           "\" font-size=\"10\"" + (room_right ? "" : " text-anchor=\"end\"") + " fill=\"" +
           std::string(kF0Colour) + "\">f0 " + sitecalc::format_hertz(f0_hz) + " Hz</text>\n";
  } else if (t.peak_below_low) {  // the first peak lies below the grid: said at the panel's left
    out += "<text id=\"transfer-f0-below\" x=\"" + num(left + 4) + "\" y=\"" + num(top + 12) +
           "\" font-size=\"10\" fill=\"" + std::string(kF0Colour) + "\">f0 below " +
           sitecalc::format_hertz(sitecalc::kTransferLowHz) + " Hz</text>\n";
  }
  return out + "</g>\n";
}

}  // namespace stackgen
