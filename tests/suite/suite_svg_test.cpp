// The suite's picture: its percentiles against the order statistics of known values, its numbers'
// text, and a well-formed document with a line for each realisation drawn.
#include "suite/suite_svg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/xml_check.h"

namespace {

using namespace stackgen::suite;

TEST(SuiteSvg, FixedText) {
  struct Case {
    double v;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {2.345, 1, "2.3"},   {2.35, 1, "2.4"},  {-0.04, 1, "0.0"},    {1200, 0, "1200"},
      {0.005, 3, "0.005"}, {-12.5, 0, "-13"}, {399.32, 1, "399.3"}, {0.2917, 3, "0.292"},
  };
  for (const Case& c : cases) EXPECT_EQ(fixed_text(c.v, c.decimals), c.text) << c.v;
}

TEST(SuiteSvg, PercentilesAreTheOrderStatisticsToTheBinsWidth) {
  // A base of two layers; 1001 realisations whose Vs at every depth is 0.1 to 0.3 km/s in even
  // steps, in a shuffled order: the q-th percentile is the value of rank ceil(q n), found to half a
  // bin, (ln(0.3 e^3) - ln(0.2 / e^3)) / 1024 / 2 = 0.31 % of Vs (the histogram's ends: the base's lowest
  // and highest Vs, the halfspace's among them, e^3 beyond).
  Base base;
  base.layers = {{10, 0.2, 1.8, 10}, {15, 0.25, 1.9, 15}};
  base.halfspace_vs = 0.3;
  SuitePicture p(base, "test");
  constexpr int n = 1001;
  std::vector<double> values;
  for (int k = 0; k < n; ++k) values.push_back(0.1 + 0.2 * k / (n - 1));
  for (int k = 0; k < n; ++k) {
    const double vs = values[(k * 389) % n];  // 389 and 1001 share no factor: every value once
    p.add({{4, vs, 1.8, 10, 0, 0}, {21, vs, 1.9, 15, 1, 0}});
  }
  const double half_bin = (std::log(0.3) + 3 - (std::log(0.2) - 3)) / SuitePicture::kBins / 2;
  for (const double q : {0.16, 0.5, 0.84})
    for (const std::size_t k : {std::size_t{0}, std::size_t{50}, SuitePicture::kDepths - 1}) {
      const double expected = values[static_cast<std::size_t>(std::ceil(q * n)) - 1];
      EXPECT_NEAR(std::log(p.percentile(k, q)), std::log(expected), half_bin * 1.0001) << q << " at " << k;
    }
  const testing_support::XmlDocument doc = testing_support::parse_xml(p.svg());
  ASSERT_EQ(doc.error, "");
  int lines = 0;
  testing_support::for_each_element(doc.root, [&](const testing_support::XmlElement& e) {
    const std::string* c = e.attribute("class");
    lines += c != nullptr && *c == "realisation" ? 1 : 0;
  });
  EXPECT_EQ(lines, n);
}

TEST(SuiteSvg, ALargeSuiteDrawsItsFirstRealisationsAndSaysSo) {
  Base base;
  base.layers = {{10, 0.2, 1.8, 10}};
  base.halfspace_vs = 1;
  SuitePicture p(base, "a <large> & suite");
  for (std::size_t k = 0; k < SuitePicture::kDrawn + 5; ++k) p.add({{10, 0.2, 1.8, 10, 0, 0}});
  const std::string svg = p.svg();
  EXPECT_NE(svg.find(std::to_string(SuitePicture::kDrawn + 5) + " realisations, the first " +
                     std::to_string(SuitePicture::kDrawn) + " drawn"),
            std::string::npos);
  EXPECT_NE(svg.find("a &lt;large&gt; &amp; suite"), std::string::npos);
  EXPECT_EQ(testing_support::parse_xml(svg).error, "");
}

}  // namespace
