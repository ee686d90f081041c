// The units plausibility: values and title words that suggest other units than m and km/s.
#include "site/units_check.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace stackgen::sitecalc {
namespace {

// Runs units_plausibility over small models and titles and compares the flags it raises with the
// expected ones. model() builds each Model from thickness and Vs pairs and fills the other fields
// with constants, so cases differ only in the values under test. The first test passes no titles
// and the second holds the model within the limits, so numbers and words are judged apart. The
// last test pins the sentences describe() makes of flags, in one case from a model and a title
// together.
Model model(std::vector<std::pair<double, double>> layers, double hs_vs) {
  Model m;
  for (auto [h, vs] : layers) m.layers.push_back({h, vs, 2.0, 0});
  m.halfspace_vs = hs_vs;
  m.halfspace_density = 2.4;
  return m;
}

TEST(UnitsPlausibility, Values) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct {
    const char* name;
    // The 0.03f row reaches model() as about 0.0299999993, just under 0.03, and must still raise
    // no flag: the lower limit has to tolerate a value rounded to float.
    Model m;
    // Order counts, as the vectors are compared whole: above the limit comes before below it.
    std::vector<UnitsFlag::Kind> kinds;
    // The first offender, as a layer number from 1 or kHalfspace, and how many values offend. In
    // the "m/s" row three layers and the halfspace exceed 10, giving 1 and 4.
    int where, count;
  } cases[] = {
      {"example", model({{4, 0.18}, {8, 0.30}, {12.5, 0.52}}, 2.5), {}, 0, 0},
      {"m/s", model({{4, 180}, {8, 300}, {12.5, 520}}, 2500), {UnitsFlag::kVsAboveLimit}, 1, 4},
      {"halfspace m/s", model({{4, 0.18}}, 2500), {UnitsFlag::kVsAboveLimit}, kHalfspace, 1},
      {"at the limit", model({{4, 10}}, 10), {}, 0, 0},
      {"a point misplaced", model({{4, 0.18}, {8, 0.0150f}}, 2.5), {UnitsFlag::kVsBelowLimit}, 2, 1},
      {"m/s / 1000 twice", model({{4, 0.00018}, {8, 0.0003}}, 0.0025), {UnitsFlag::kVsBelowLimit}, 1, 3},
      {"both limits",
       model({{4, 180}, {8, 0.0003}}, 2.5),
       {UnitsFlag::kVsAboveLimit, UnitsFlag::kVsBelowLimit},
       2,
       1},
      {"at the lower limit", model({{4, 0.03f}}, 0.03), {}, 0, 0},
      {"not above 0", model({{4, 0}, {8, -0.2}}, 2.5), {}, 0, 0},  // the check warns of these
      {"km",
       model({{0.004, 0.18}, {0.008, 0.3}, {0.0125, 0.52}}, 2.5),
       {UnitsFlag::kColumnUnderMetre},
       -1,
       1},
      {"one metre", model({{1, 0.18}}, 2.5), {}, 0, 0},
      {"every layer 0 m (a blank column, tabs)",
       model({{0, 0.18}, {0, 0.3}}, 2.5),
       {UnitsFlag::kNoThickness},
       1,
       2},
      {"one layer 0 m among others", model({{0, 0.18}, {4, 0.3}}, 2.5), {}, 0, 0},
      {"no layers", model({}, 2.5), {}, 0, 0},
      {"nan", model({{nan, nan}}, nan), {}, 0, 0},
      {"inf", model({{4, inf}}, inf), {}, 0, 0},  // the check warns of these; no unit is suggested
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UnitsVerdict v = units_plausibility(c.m, {});
    std::vector<UnitsFlag::Kind> kinds;
    for (const UnitsFlag& f : v.flags) kinds.push_back(f.kind);
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(v.trusted(), c.kinds.empty());
    // Only the last flag's place and count are compared: for "both limits" that is the slow layer
    // 2, not the fast layer 1. A flag on the whole column names no layer, so the -1 and 1 of the
    // "km" row go unchecked.
    if (!v.flags.empty() && v.flags.back().kind != UnitsFlag::kColumnUnderMetre) {
      EXPECT_EQ(v.flags.back().where, c.where);
      EXPECT_EQ(v.flags.back().count, c.count);
    }
  }
}

TEST(UnitsPlausibility, TitleWords) {
  struct {
    std::string_view title;
    std::string feet, metres_per_second;  // the word found, or empty
  } cases[] = {
      {"Vs in km/s, density in g/cm3, damping as Q", "", ""},
      {"Depths in FEET", "FEET", ""},
      {"h (ft), Vs (ft/s)", "ft", ""},
      {"10ft layers", "ft", ""},
      {"Vs ft/sec", "ft/sec", ""},
      {"Vs in m/s", "", "m/s"},
      {"300m/s at the top", "", "m/s"},
      {"Vs m/sec", "", "m/sec"},
      {"rates in mm/s and cm/s", "", ""},
      {"soft clay on the left bank, footing", "", ""},
      {"ft and m/s", "ft", "m/s"},
      {"", "", ""},
      {"\xff\xfe ft \x01", "ft", ""},
      // A unit named beside km/s or m, over 1000, or part of a name, is none.
      {"Vs in km/s (from ft/s)", "", ""},
      {"Vs [km/s] (1 ft/s = 0.0003048 km/s)", "", ""},
      {"Vs in km/s (m/s in the report)", "", ""},
      {"Vs (m/s) / 1000", "", ""},
      {"Vs in m/s divided by 1000", "", ""},
      {"Vs (mps/1000)", "", ""},
      {"Thickness in m (feet in the boring log)", "", ""},
      {"Station FT-2, Borehole MPS-3", "", ""},
      {"Ft. Worth station", "", ""},
      {"Vs in ft/s (divided by 1000)", "ft/s", ""},
  };
  // Raises no flag by its values, so every flag below comes from a title.
  const Model m = model({{4, 0.18}}, 2.5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // The harmless first title makes the tested one number 2, which shows that titles are counted
    // from 1.
    const std::string_view titles[] = {"Site A", c.title};
    const UnitsVerdict v = units_plausibility(m, titles);
    // Both stay empty when no flag comes, which is what the rows without a finding expect.
    std::string feet, mps;
    for (const UnitsFlag& f : v.flags) {
      EXPECT_EQ(f.where, 2);
      (f.kind == UnitsFlag::kTitleFeet ? feet : mps) = f.word;
    }
    EXPECT_EQ(feet, c.feet);
    EXPECT_EQ(mps, c.metres_per_second);
  }
}

TEST(UnitsPlausibility, Describe) {
  const UnitsVerdict v = units_plausibility(model({{4, 180}, {8, 300}}, 2.5), {});
  // Stops the test here on a wrong count, before flags[0] is read.
  ASSERT_EQ(v.flags.size(), 1u);
  EXPECT_EQ(
      describe(v.flags[0]),
      "layer 1 Vs 180 (and 1 more) are above 10: no earth material is that fast in km/s; it looks like m/s");
  const UnitsVerdict slow = units_plausibility(model({{4, 0.18}, {8, 0.015}}, 2.5), {});
  ASSERT_EQ(slow.flags.size(), 1u);
  EXPECT_EQ(
      describe(slow.flags[0]),
      "layer 2 Vs 0.015 is below 0.03: no earth material is that slow in km/s; a misplaced decimal point, "
      "or m/s divided by 1000 twice");
  const std::string_view titles[] = {"depth in feet"};
  // A column of 0.05 m is under one metre, and the title adds a second flag; flags from values
  // precede those from titles.
  const UnitsVerdict t = units_plausibility(model({{0.05, 0.18}}, 2.5), titles);
  ASSERT_EQ(t.flags.size(), 2u);
  EXPECT_EQ(describe(t.flags[0]), "the layers are 0.05 m thick in all: the thickness looks like km");
  EXPECT_EQ(describe(t.flags[1]), "the first title mentions \"feet\": thickness or Vs may be in feet");
}

}  // namespace
}  // namespace stackgen::sitecalc
