// The Vs-axis range of the picture: the layers stay readable under a much stiffer halfspace.
#include "site/vs_axis.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace stackgen::sitecalc {
namespace {

TEST(VsAxisRange, HalfspaceRunsOffWhenMuchStiffer) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct {
    std::vector<double> layers;
    double halfspace;
    double lo, hi;
    bool off;
  } cases[] = {
      {{0.18, 0.30, 0.52}, 2.50, 0, 0.52, true},  // the shipped example: the layers would use a fifth
      {{0.18, 0.30, 0.52}, 1.00, 0, 1.00, false},
      {{0.18, 0.30, 0.52}, 1.04, 0, 1.04, false},  // exactly twice: drawn to scale
      {{0.18, 0.30, 0.52}, 1.0401, 0, 0.52, true},
      {{0.30, 0.20}, 0.10, 0, 0.30, false},  // a softer halfspace is always drawn
      {{}, 2.50, 0, 2.50, false},
      {{nan, 0.30}, nan, 0, 0.30, false},
      {{-0.1, 0.3}, 2.0, -0.1, 0.3, true},
      {{0, 0}, 0, 0, 1, false},
      {{0, 0}, 2.5, 0, 2.5, false},      // no layer Vs above 0 to scale to
      {{180, 300}, 2.5, 0, 300, false},  // m/s layers: nothing runs off, the check warns
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.halfspace << " under " << c.layers.size() << " layers");
    const VsAxisRange r = vs_axis_range(c.layers, c.halfspace);
    EXPECT_DOUBLE_EQ(r.lo, c.lo);
    EXPECT_DOUBLE_EQ(r.hi, c.hi);
    EXPECT_EQ(r.halfspace_off, c.off);
  }
}

}  // namespace
}  // namespace stackgen::sitecalc
