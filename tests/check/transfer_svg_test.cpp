// The transfer function's panel: well-formed, inside its box, the axes' decades around the values,
// the curve through the points at their logarithms, f0 where it lies.
#include "check/transfer_svg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "site/site_text.h"
#include "support/xml_check.h"

namespace stackgen {
namespace {

using sitecalc::Column;
using sitecalc::Transfer;

// The path's points, "M x y L x y ...".
std::vector<std::pair<double, double>> points_of(const std::string& d) {
  std::vector<std::pair<double, double>> out;
  std::istringstream in(d);
  std::string op;
  double x = 0, y = 0;
  while (in >> op >> x >> y) out.push_back({x, y});
  return out;
}

TEST(TransferPanel, CurveAxesAndF0InTheBox) {
  // The example's layers (1/Q 0.1, 0.067, 0.04) and the one layer over rock, undamped.
  struct Case {
    const char* scenario;
    Column column;
    int y_hi;  // the amplification's top decade
  };
  const Case cases[] = {
      {"the example",
       Column{{{4, 180, 1.8, 0.05}, {8, 300, 1.9, 1.0 / 30}, {12.5, 520, 2.0, 0.02}}, 2500, 2.4}, 1},
      {"20 m of 100 over 3000 m/s", Column{{{20, 100, 2, 0}}, 3000, 2}, 2},  // peaks of 30: up to 100
  };
  const SvgBox box{600, 50, 300, 240};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    const Transfer t = sitecalc::transfer_function(c.column, 50);
    ASSERT_FALSE(t.peaks.empty());
    const TransferAxes a = transfer_axes(t);
    EXPECT_EQ(a.x_lo, -1);
    EXPECT_EQ(a.x_hi, 2);
    EXPECT_EQ(a.y_lo, -1);
    EXPECT_EQ(a.y_hi, c.y_hi);
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\">" + transfer_panel_svg(t, t.peaks[0].hz, box) + "</svg>";
    const testing_support::XmlDocument doc = testing_support::parse_xml(svg);
    ASSERT_EQ(doc.error, "");
    const testing_support::XmlElement* curve = testing_support::find_id(doc.root, "transfer-curve");
    ASSERT_NE(curve, nullptr);
    const auto pts = points_of(*curve->attribute("d"));
    ASSERT_EQ(pts.size(), t.points.size());
    // Inside the box, x growing with the frequency; the plot runs from x + 40 to x + width - 10.
    const double left = box.x + 40, right = box.x + box.width - 10, top = box.y + 22,
                 bottom = box.y + box.height - 34;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      EXPECT_GE(pts[i].first, left - 0.005);
      EXPECT_LE(pts[i].first, right + 0.005);
      EXPECT_GE(pts[i].second, top - 0.005);
      EXPECT_LE(pts[i].second, bottom + 0.005);
      if (i > 0) {
        EXPECT_GE(pts[i].first, pts[i - 1].first);
      }
      const double x = left + (std::log10(t.points[i].hz) + 1) / 3 * (right - left);
      const double y = bottom - (std::log10(t.points[i].outcrop) + 1) / (c.y_hi + 1) * (bottom - top);
      EXPECT_NEAR(pts[i].first, x, 0.006);
      EXPECT_NEAR(pts[i].second, y, 0.006);
    }
    const testing_support::XmlElement* f0 = testing_support::find_id(doc.root, "transfer-f0");
    ASSERT_NE(f0, nullptr);
    EXPECT_NEAR(std::stod(*f0->attribute("x1")), left + (std::log10(t.peaks[0].hz) + 1) / 3 * (right - left),
                0.006);
    EXPECT_NE(svg.find(">f0 " + sitecalc::format_hertz(t.peaks[0].hz) + " Hz</text>"), std::string::npos);
  }
  // Nothing computed: the frame and the words; no peak: no f0 line.
  const std::string none = transfer_panel_svg(Transfer{}, 0, box);
  EXPECT_NE(none.find(">no transfer function</text>"), std::string::npos);
  EXPECT_EQ(none.find("transfer-curve"), std::string::npos);
  const Transfer flat = sitecalc::transfer_function(Column{{{20, 2000, 2, 0}}, 2000, 2}, 50);
  EXPECT_EQ(transfer_panel_svg(flat, 0, box).find("transfer-f0"), std::string::npos);
  // f0 below the grid (1000 m of 200 m/s: 0.05 Hz): said in the panel, with no line.
  const Transfer deep = sitecalc::transfer_function(Column{{{1000, 200, 2, 0.02}}, 2000, 2}, 50);
  ASSERT_TRUE(deep.peak_below_low);
  const std::string below = transfer_panel_svg(deep, 0, box);
  EXPECT_NE(below.find("id=\"transfer-f0-below\""), std::string::npos);
  EXPECT_NE(below.find(">f0 below 0.10 Hz</text>"), std::string::npos);
  EXPECT_EQ(below.find("id=\"transfer-f0\""), std::string::npos);
}

}  // namespace
}  // namespace stackgen
