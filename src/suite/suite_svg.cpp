/*
 * Collects the realisations of a suite into one histogram of ln Vs per depth band and writes the
 * result as an SVG chart. The constructor fixes the depth and the ln Vs range from the base
 * profile, so the bins can be allocated once and do not grow with the suite. Then add() puts a
 * value into each band's histogram and keeps the first layer lists for drawing, percentile()
 * counts up through a band's bins, and svg() turns both into polylines. Since svg() changes no
 * state, it shows whatever has been added by the time of the call. Coordinates and tick labels
 * pass through fixed_text.
 */
#include "suite/suite_svg.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "recio/fp_guard.h"
#include "suite/ieee_math.h"

namespace stackgen::suite {
namespace {

// The plot's frame in the picture's units (pixels): Vs along x, depth down y.
constexpr double kWidth = 780, kHeight = 600, kLeft = 70, kRight = 560, kTop = 90, kBottom = 570;
// The histograms reach e^3 = 20 times beyond the base's Vs either way: 3 / sigma standard deviations,
// 6.5 of them for the largest published sigma (0.46).
constexpr double kReach = 3;

// A step of 1, 2 or 5 times a power of ten for which `range` takes at most `ticks` steps.
double tick_step(double range, int ticks) {
  // The search climbs from a decade no larger than the range. A range of 25 with 10 ticks rejects
  // 1 (25 steps) and 2 (12.5 steps) and returns 5. The 1e-6 floor ends the division below for a
  // range of 0.
  double decade = 1;
  while (range < decade && decade > 1e-6) decade = decade / 10;
  for (;;) {
    for (const double m : {1.0, 2.0, 5.0})
      if (range / (m * decade) <= ticks) return m * decade;
    decade = decade * 10;
  }
}

}  // namespace

std::string fixed_text(double v, int decimals) {
  double scale = 1;
  for (int k = 0; k < decimals; ++k) scale = scale * 10;
  const double r = std::round(v * scale);
  // Below 9e15 a double still holds integers exactly (2^53 is about 9.007e15) and the cast to long
  // long is defined. NaN, infinities and larger values become a plain 0 without decimals.
  if (!std::isfinite(r) || std::fabs(r) > 9e15) return "0";
  long long n = static_cast<long long>(r);
  const bool negative = n < 0;
  if (negative) n = -n;
  std::string digits = std::to_string(n);
  // Zeros go in front until a digit stands before the point: 0.05 with two decimals is 5, padded
  // to 005, then 0.05. A value rounded to zero is the integer 0 by now, so it carries no minus
  // sign.
  if (decimals > 0) {
    if (digits.size() <= static_cast<std::size_t>(decimals))
      digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
  }
  return (negative && n != 0 ? "-" : "") + digits;
}

SuitePicture::SuitePicture(const Base& base, std::string caption)
    : base_(base), caption_(std::move(caption)) {
  double lo = base.halfspace_vs, hi = base.halfspace_vs;
  for (const BaseLayer& l : base.layers) {
    depth_ += l.thickness;
    lo = std::min(lo, l.vs);
    hi = std::max(hi, l.vs);
  }
  // The halfspace takes part in both ends although it is no layer. The ends must stay as they are
  // once values are added, because a bin number has meaning only with them.
  low_ = ln(lo) - kReach;
  high_ = ln(hi) + kReach;
  bins_.assign(kDepths * kBins, 0);
}

void SuitePicture::add(const std::vector<RealLayer>& layers) {
  ++count_;
  if (drawn_.size() < kDrawn) drawn_.push_back(layers);
  if (!(depth_ > 0)) return;
  std::size_t i = 0;
  double top = 0;
  for (std::size_t k = 0; k < kDepths; ++k) {
    // Measured at the middle of the band: for 24.5 m, band 0 is read at 0.1225 m. The depths rise
    // with k, so the layer index moves forward only and one pass over the layers serves all bands.
    const double z = depth_ * (static_cast<double>(k) + 0.5) / kDepths;
    while (i + 1 < layers.size() && top + layers[i].thickness <= z) top += layers[i++].thickness;
    if (layers.empty()) return;
    // For a base from 0.18 to 2.5 km/s the range is 8.631 wide, so a Vs of 0.18 lies at 3 / 8.631
    // * 1024 = 355.9 and falls in bin 355.
    const double at = (ln(layers[i].vs) - low_) / (high_ - low_) * kBins;
    // Values past either end go into the end bins instead of being dropped, so that the ranks
    // percentile() takes from count_ still match the bins. The limits are applied before the cast,
    // which is undefined for negative or too large values.
    const std::size_t bin = at < 0 ? 0 : at >= kBins ? kBins - 1 : static_cast<std::size_t>(at);
    ++bins_[k * kBins + bin];
  }
}

double SuitePicture::percentile(std::size_t k, double q) const {
  // The first bin at which the count reaches q n (at least one value).
  const double wanted = std::max(1.0, std::ceil(q * static_cast<double>(count_)));
  // With 7 realisations the median asks for ceil(3.5) = 4, so the bin holding the 4th lowest value
  // answers.
  double seen = 0;
  for (std::size_t b = 0; b < kBins; ++b) {
    seen += static_cast<double>(bins_[k * kBins + b]);
    if (seen >= wanted) return exp_of(low_ + (high_ - low_) * (static_cast<double>(b) + 0.5) / kBins);
  }
  // Reached when the band holds fewer values than wanted, as before the first add(): one is
  // wanted, none is seen, and the top of the range comes back.
  return exp_of(high_);
}

std::string SuitePicture::svg() const {
  // The Vs axis (m/s): from 0 to a step above the highest of the base's layers and the 84th
  // percentile, times 1.1.
  double top_vs = 0;
  for (const BaseLayer& l : base_.layers) top_vs = std::max(top_vs, l.vs);
  if (count_ > 0 && depth_ > 0)
    for (std::size_t k = 0; k < kDepths; ++k) top_vs = std::max(top_vs, percentile(k, 0.84));
  top_vs = top_vs * 1000 * 1.1;
  const double vs_step = tick_step(top_vs, 8);
  // A highest Vs of 0.5 km/s gives 550 m/s, a step of 100 and an axis that ends at 600, on a tick.
  const double vs_max = std::ceil(top_vs / vs_step) * vs_step;
  // A base without depth gets a 1 m axis, since y() divides by this.
  const double depth = depth_ > 0 ? depth_ : 1;
  const double z_step = tick_step(depth, 10);
  auto x = [&](double vs_km_s) { return fixed_text(kLeft + vs_km_s * 1000 / vs_max * (kRight - kLeft), 1); };
  auto y = [&](double z) { return fixed_text(kTop + z / depth * (kBottom - kTop), 1); };
  // Two points per band draw a staircase: (0.2, 5) and (0.4, 24.5) give a line down at 0.2 from 0
  // to 5, a jump across at 5, and a line down at 0.4 to 24.5.
  auto steps = [&](const std::vector<std::pair<double, double>>& bands) {  // (Vs, bottom) from the top
    std::string pts;
    double z = 0;
    for (const auto& [vs, bottom] : bands) {
      pts += (pts.empty() ? "" : " ") + x(vs) + "," + y(z) + " " + x(vs) + "," + y(bottom);
      z = bottom;
    }
    return pts;
  };
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + fixed_text(kWidth, 0) + "\" height=\"" +
       fixed_text(kHeight, 0) + "\" viewBox=\"0 0 " + fixed_text(kWidth, 0) + " " + fixed_text(kHeight, 0) +
       "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  s += "<title>" + text::xml_text("Profile suite: " + caption_) + "</title>\n";
  s += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  s += "<text x=\"" + fixed_text(kLeft, 0) + "\" y=\"20\" font-size=\"14\">" + text::xml_text(caption_) +
       "</text>\n";
  s += "<text x=\"" + fixed_text(kLeft, 0) + "\" y=\"38\">" + std::to_string(count_) + " realisations" +
       (drawn_.size() < count_ ? ", the first " + std::to_string(drawn_.size()) + " drawn" : "") +
       "; median and 16th and 84th percentiles of Vs at each depth</text>\n";
  // The axis follows the 84th percentile, not the fastest realisation, so lines can run past the
  // right edge and are cut there.
  s += "<defs><clipPath id=\"plot\"><rect x=\"" + fixed_text(kLeft, 0) + "\" y=\"" + fixed_text(kTop, 0) +
       "\" width=\"" + fixed_text(kRight - kLeft, 0) + "\" height=\"" + fixed_text(kBottom - kTop, 0) +
       "\"/></clipPath></defs>\n";
  // The axes: Vs along the top, depth down the left side, with their ticks.
  s += "<g id=\"axes\" stroke=\"black\" fill=\"none\"><rect x=\"" + fixed_text(kLeft, 0) + "\" y=\"" +
       fixed_text(kTop, 0) + "\" width=\"" + fixed_text(kRight - kLeft, 0) + "\" height=\"" +
       fixed_text(kBottom - kTop, 0) + "\"/></g>\n<g id=\"ticks\">\n";
  for (int t = 0; t * vs_step <= vs_max * (1 + 1e-9); ++t) {
    const std::string tx = x(t * vs_step / 1000);
    s += "<line x1=\"" + tx + "\" y1=\"" + fixed_text(kTop - 4, 0) + "\" x2=\"" + tx + "\" y2=\"" +
         fixed_text(kTop, 0) + "\" stroke=\"black\"/><text x=\"" + tx + "\" y=\"" + fixed_text(kTop - 8, 0) +
         "\" text-anchor=\"middle\">" + fixed_text(t * vs_step, vs_step < 1 ? 1 : 0) + "</text>\n";
  }
  // The margin keeps the last tick when the product rounds up: for a depth of 0.3 m the step is
  // 0.1, and 3 * 0.1 is slightly above 0.3 in doubles.
  for (int t = 0; t * z_step <= depth * (1 + 1e-9); ++t) {
    const std::string ty = y(t * z_step);
    s += "<line x1=\"" + fixed_text(kLeft - 4, 0) + "\" y1=\"" + ty + "\" x2=\"" + fixed_text(kLeft, 0) +
         "\" y2=\"" + ty + "\" stroke=\"black\"/><text x=\"" + fixed_text(kLeft - 8, 0) + "\" y=\"" + ty +
         "\" dy=\"4\" text-anchor=\"end\">" + fixed_text(t * z_step, z_step < 1 ? 1 : 0) + "</text>\n";
  }
  s += "</g>\n<text x=\"" + fixed_text((kLeft + kRight) / 2, 0) + "\" y=\"" + fixed_text(kTop - 26, 0) +
       "\" text-anchor=\"middle\">Vs (m/s)</text>\n";
  s += "<text transform=\"translate(20 " + fixed_text((kTop + kBottom) / 2, 0) +
       ") rotate(-90)\" text-anchor=\"middle\">depth (m)</text>\n";
  // The realisations, then the base and the percentiles over them.
  s +=
      "<g id=\"realisations\" clip-path=\"url(#plot)\" fill=\"none\" stroke=\"#9ab\" stroke-opacity=\"0.35\" "
      "stroke-width=\"0.8\">\n";
  for (const std::vector<RealLayer>& layers : drawn_) {
    std::vector<std::pair<double, double>> bands;
    double z = 0;
    for (const RealLayer& l : layers) bands.emplace_back(l.vs, z += l.thickness);
    s += "<polyline class=\"realisation\" points=\"" + steps(bands) + "\"/>\n";
  }
  s += "</g>\n<g clip-path=\"url(#plot)\" fill=\"none\">\n";
  std::vector<std::pair<double, double>> base;
  double z = 0;
  for (const BaseLayer& l : base_.layers) base.emplace_back(l.vs, z += l.thickness);
  s += "<polyline id=\"base\" points=\"" + steps(base) + "\" stroke=\"black\" stroke-width=\"2\"/>\n";
  // Without values in the bins percentile() would return the top of the range, so the curves are
  // left out.
  if (count_ > 0 && depth_ > 0) {
    const struct {
      const char* id;
      double q;
      const char* style;
    } curves[] = {{"median", 0.5, "stroke=\"#c22\" stroke-width=\"2\""},
                  {"p16", 0.16, "stroke=\"#c22\" stroke-width=\"1.2\" stroke-dasharray=\"5 3\""},
                  {"p84", 0.84, "stroke=\"#c22\" stroke-width=\"1.2\" stroke-dasharray=\"5 3\""}};
    for (const auto& c : curves) {
      // The value read at the middle of a band is drawn over the band's whole height, 0.245 m for
      // a depth of 24.5 m.
      std::vector<std::pair<double, double>> bands;
      for (std::size_t k = 0; k < kDepths; ++k)
        bands.emplace_back(percentile(k, c.q), depth_ * static_cast<double>(k + 1) / kDepths);
      s += "<polyline id=\"" + std::string(c.id) + "\" points=\"" + steps(bands) + "\" " + c.style + "/>\n";
    }
  }
  s += "</g>\n";
  // The legend.
  const double lx = kRight + 20;
  const struct {
    const char* text;
    const char* style;
  } legend[] = {{"base profile", "stroke=\"black\" stroke-width=\"2\""},
                {"median", "stroke=\"#c22\" stroke-width=\"2\""},
                {"16th, 84th percentiles", "stroke=\"#c22\" stroke-width=\"1.2\" stroke-dasharray=\"5 3\""},
                {"realisations", "stroke=\"#9ab\" stroke-width=\"1.5\""}};
  s += "<g id=\"legend\">\n";
  double ly = kTop + 10;
  for (const auto& l : legend) {
    s += "<line x1=\"" + fixed_text(lx, 0) + "\" y1=\"" + fixed_text(ly, 0) + "\" x2=\"" +
         fixed_text(lx + 24, 0) + "\" y2=\"" + fixed_text(ly, 0) + "\" " + l.style + "/><text x=\"" +
         fixed_text(lx + 30, 0) + "\" y=\"" + fixed_text(ly + 4, 0) + "\">" + l.text + "</text>\n";
    ly += 20;
  }
  s += "</g>\n</svg>\n";
  return s;
}

}  // namespace stackgen::suite
