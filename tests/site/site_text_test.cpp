// The printed figures, the site block of the shipped example, and the summary's CSV line.
#include "site/site_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "site/rounding.h"

namespace stackgen::sitecalc {
namespace {

// Checks the text written from site figures (single numbers, the report block, the one-line
// caption, the summary's CSV) against literal strings, so one changed space or digit in the output
// fails here. Past the single numbers, each test sends a Model through site_figures for the
// numbers, pairs them with a units verdict, either from units_plausibility or an empty one, and
// hands both to the writer under test. The three-layer profile of example() and the titles in
// kTitles are shared inputs; a test that needs a bad value changes its own copy. The last test
// ties the guide's listings to the same writers.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Model example() {
  // As the program reads it: single precision.
  auto f = [](double x) { return static_cast<double>(static_cast<float>(x)); };
  Model m;
  // Top down, each layer is thickness in m, Vs in km/s, density and damping. The expected figures
  // follow from these: travel time 4/180 + 8/300 + 12.5/520 = 0.0729 s, so Vs,avg = 24.5/0.0729 =
  // 336.0 m/s and T0 = 4 x 0.0729 = 0.292 s. Changing a value here changes the strings in several
  // tests and the listings in the guide.
  m.layers = {
      {f(4), f(0.18), f(1.8), f(10)}, {f(8), f(0.30), f(1.9), f(15)}, {f(12.5), f(0.52), f(2.0), f(25)}};
  // The 5.50 m between 24.50 and 30 m is taken at this speed: 30 / (0.072927 + 5.5/2500) = 399.3
  // m/s.
  m.halfspace_vs = f(2.5);
  m.halfspace_density = f(2.4);
  return m;
}

constexpr std::string_view kTitles[] = {"Site A: three soil layers over weathered rock",
                                        "Vs in km/s, density in g/cm3, damping as Q"};

TEST(SiteText, FiguresAsPrinted) {
  // The edges of each format: an exact half goes away from zero (399.25 gives 399.3, where
  // half-to-even would give 399.2), a negative that rounds to zero loses its sign, and NaN or an
  // infinity prints as "-" in a figure but by name in format_value. The float 0.18 widened to
  // double is about 0.180000007, yet has to print as 0.18. 1e300 is checked by length alone, its
  // fixed form having over 300 characters.
  struct {
    std::string got, want;
  } cases[] = {
      {format_speed(399.3219491), "399.3"},
      {format_speed(335.95), "336.0"},
      {format_speed(399.25), "399.3"},
      {format_seconds(0.2917094), "0.292"},
      {format_seconds(0.0725), "0.073"},
      {format_metres(24.5), "24.50"},
      {format_metres(-0.0001), "0.00"},
      {format_hertz(9.375), "9.38"},
      {format_hertz(11.2500004), "11.25"},
      {format_ratio(6000.0 / 1040), "5.77"},
      {format_speed(kNaN), "-"},
      {format_metres(-kInf), "-"},
      {format_speed(1e300).size() > 300 ? "long" : "short", "long"},
      {format_value(static_cast<float>(0.18)), "0.18"},
      {format_value(180), "180"},
      {format_value(-3), "-3"},
      {format_value(kNaN), "NaN"},
      {format_value(kInf), "inf"},
      {format_value(1e30), "1e+30"},
      {depth_average_name(30), "Vs30"},
      {depth_average_name(12.5), "Vs12.5"},
      {depth_average_name(30.48), "Vs30.48"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);

  // Against the value rounded (site/rounding.h) in std::to_chars' fixed form, -0 as 0: halves, values
  // near 2^49 / 10^d where the digits are no longer taken from round(v 10^d), and random ones.
  std::vector<double> values = {0.125,
                                -0.125,
                                0.005,
                                -0.005,
                                399.25,
                                -399.25,
                                2.5,
                                1e-9,
                                -1e-9,
                                562949953421311.0,
                                56294995342131.2,
                                5629499534213.12,
                                5629499534213.125,
                                1e20,
                                -1e300,
                                0.0,
                                -0.0};
  // The seed is fixed and the standard defines this engine's sequence, so a failure repeats on
  // every platform. The values are scaled by hand below because the results of the library's
  // distributions may differ between implementations.
  std::mt19937_64 random(2027);
  for (int i = 0; i < 30000; ++i) {
    // The exponent runs from -20 to 49. Drawing the scale in its own statement also fixes the
    // order of the two calls to random().
    const double scale = std::ldexp(1.0, static_cast<int>(random() % 70) - 20);
    // Dropping 11 of 64 bits leaves 53, which a double holds exactly; dividing by 2^53 gives [0,
    // 1), and the shift gives [-0.5, 0.5), so both signs occur. At the largest scale the values
    // reach 2^48, and times 10^4 that is well past 2^49, so both ways of taking the digits are
    // exercised.
    values.push_back((static_cast<double>(random() >> 11) / 9007199254740992.0 - 0.5) * scale);
  }
  for (const double v : values) {
    for (int d = 0; d <= 4; ++d) {
      double r = rounded(v, d);
      // Not a no-op: -0.0 compares equal to 0, and the assignment replaces it with +0. Without it
      // std::to_chars would write a minus sign, as in "-0.00", which fixed() must not print.
      if (r == 0) r = 0;
      // Room for the longest case, -1e300 with 4 decimals: a sign, 301 digits, the point and 4
      // more, 307 characters.
      char want[400];
      // std::to_chars writes no terminating null, so the string below is built from the range up
      // to the returned end.
      char* end = std::to_chars(want, want + sizeof want, r, std::chars_format::fixed, d).ptr;
      // ASSERT rather than EXPECT: a rounding error would otherwise be reported for a large share
      // of some 150,000 comparisons.
      ASSERT_EQ(fixed(v, d), std::string(want, end)) << v << " " << d;
    }
  }
}

// The block of the shipped example with a target of 25 Hz; its figures are those of the hand
// computation in site_test.cpp, to the printed digit.
TEST(SiteText, BlockOfTheShippedExample) {
  const Model m = example();
  // The target decides the sub-layer column: each layer needs 25 / fmax rounded up, as in 25 /
  // 9.375 = 2.67, so 3, for layer 2. Without a target the block has no such advice.
  const SiteFigures f = site_figures(m, {}, 25.0);
  // The whole block is compared, alignment and final newline included. No model name is passed, so
  // the command that splits the layers does not appear; SplitCommandNamesAsAShellTakesThem covers
  // it.
  EXPECT_EQ(site_block(f, units_plausibility(m, kTitles)),
            R"(site (thickness in m and Vs in km/s assumed; figures in m, m/s, s and Hz)
  H, depth to the halfspace       24.50 m
  travel time through the layers  0.073 s
  Vs,avg = H / sum(h/Vs)          336.0 m/s
  T0 = 4 H / Vs,avg               0.292 s  an estimate, high where Vs grows with depth
  f0, 1-D SH transfer function    4.54 Hz (1/f0 = 0.220 s), amplification 7.46 (surface over outcrop)
  second peak                     10.45 Hz, amplification 5.65
  Vs30 = 30 / sum(h/Vs)           399.3 m/s  the halfspace supplies 5.50 m of the 30 m
  site class by Vs30              ASCE 7-16  C   very dense soil and soft rock
                                  ASCE 7-22  CD  dense sand or very stiff clay
                                  EN 1998-1  B   very dense sand, gravel or very stiff clay
  EN 1998-1 ground type E         no: the material above 800 m/s begins at 24.50 m (type E: about 5 to 20 m)
  not decided by Vs:
    ASCE 7-16  class F (liquefiable or sensitive soils, peat and highly organic clay over 10 ft (3 m), clay of
               PI > 75 over 25 ft (7.6 m), soft to medium stiff clay over 120 ft (37 m)) needs a site response
               analysis, and more than 10 ft (3 m) of soft clay (PI > 20, w >= 40 %, su < 500 psf) makes the
               site E whatever its Vs30
    ASCE 7-22  class F (soils that may fail or collapse under seismic loading, peat, clay of very high
               plasticity, very thick soft clay) needs a site response analysis and is decided from the soil,
               not from Vs30
    EN 1998-1  type E (5 to 20 m of C or D material over Vs > 800 m/s) is flagged from the profile; S1 (at
               least 10 m of soft clay or silt of high plasticity, PI > 40, and high water content) and S2
               (liquefiable soils, sensitive clays, any profile not of types A to E or S1) need special
               studies and are decided from the soil, not from Vs
  layer      top (m)  thickness (m)  Vs (m/s)  fmax (Hz)  ratio below  sub-layers for 25 Hz
  1             0.00           4.00     180.0      11.25         1.76                     3
  2             4.00           8.00     300.0       9.38         1.82                     3
  3            12.00          12.50     520.0      10.40         5.77                     3
  halfspace    24.50                   2500.0
  (ratio below: rho Vs of the next layer down over the layer's own; fmax = Vs / (4 thickness))
  largest impedance ratio 5.77 at 24.50 m, layer 3 over the halfspace
  velocity inversions: none
  3 layers are too thick for 25 Hz: split each into the sub-layers the table gives
)");
}

// A model with every kind of trouble: m/s values, a negative thickness, a layer of thickness 0, a Vs
// that is no number, a halfspace Vs of 0; the places of the values are named by the caller's map.
TEST(SiteText, BlockWithUnusableValuesAndWrongUnits) {
  Model m;
  // One fault per layer: 180 is m/s in a km/s field, -3 is a negative thickness, the third is all
  // zero and the last has no Vs. The halfspace's Vs is left unset, and the expected text reports
  // it as 0.
  m.layers = {{4, 180, 1.8, 10}, {-3, 0.3, 1.9, 15}, {0, 0, 0, 0}, {5, kNaN, 2, 1}};
  // Places are opaque numbers that only the caller's map turns into text: the lambda below adds 7,
  // so 1 becomes model.txt:8 and 2 becomes model.txt:9. Values left without a place, such as layer
  // 3's thickness, are reported with no location in front.
  m.layers[1].thickness_place = 1;
  m.layers[0].vs_place = 2;
  m.halfspace_density = 2;
  const std::string_view titles[] = {"depth in feet"};
  const SiteFigures f = site_figures(m);
  const std::string block = site_block(f, units_plausibility(m, titles),
                                       [](Place p) { return "model.txt:" + std::to_string(p + 7) + ":68"; });
  // Fragments, not the whole block, so other wording may change freely. They also show how far a
  // fault reaches: layer 2 still has its top at 4.00 m, from layer 1, but below its thickness of
  // -3 no depth is known and layer 3's top prints as "-".
  for (std::string_view want : {
           "  the units look wrong, so the figures cannot be trusted:\n"
           "    model.txt:9:68: layer 1 Vs 180 is above 10: no earth material is that fast in km/s; it looks "
           "like "
           "m/s\n"
           "    the first title mentions \"feet\": thickness or Vs may be in feet\n",
           "  H, depth to the halfspace       not computed: layer 2: thickness -3 is below 0; no depth below "
           "its "
           "top\n",
           "  site class by Vs30              ASCE 7-16  -\n",
           "  EN 1998-1 ground type E         not decided: a value is in the way (see below)\n",
           "  2             4.00          -3.00     300.0          -            -\n",
           "  3                -           0.00       0.0          -\n",
           "  values in the way of figures:\n"
           "    model.txt:8:68: layer 2: thickness -3 is below 0; no depth below its top\n"
           "    layer 3: thickness 0; the layer is left out of every figure\n"
           "    layer 4: Vs NaN is not a number; no travel time through it\n"
           "    the halfspace: Vs 0 is not above 0; no figure that reaches below its top\n",
       }) {
    EXPECT_NE(block.find(want), std::string::npos) << want << "\nin\n" << block;
  }
}

TEST(SiteText, BlockNotes) {
  // One short profile per note, as layers, halfspace Vs and halfspace density. With a target of 25
  // Hz, 1 m at 200 m/s carries 200/4 = 50 Hz and passes, while 3 m carries 200/12 = 16.7 Hz and
  // does not, with the singular "1 layer is". The last case sits between two limits that are not
  // quite equal: 363 m/s is above 360 m/s, but as 1190.9 ft/s it is below 1200 ft/s.
  struct {
    const char* name;
    Model m;
    std::optional<double> target;
    std::string want;
  } cases[] = {
      {"inversion",
       {{{5, 0.3, 1.9, 0}, {5, 0.2, 1.8, 0}}, 1.0, 2.2},
       {},
       "  velocity inversions (a note: they are often real):\n"
       "    layer 1 over layer 2 at 5.00 m: Vs 300.0 over 200.0 m/s\n"},
      {"thin enough",
       {{{1, 0.2, 1.9, 0}}, 1.0, 2.2},
       25,
       "  every layer carries 25 Hz (fmax at least 25 Hz)\n"},
      {"one too thick",
       {{{3, 0.2, 1.9, 0}}, 1.0, 2.2},
       25,
       "  1 layer is too thick for 25 Hz: split each into the sub-layers the table gives\n"},
      {"type E",
       {{{10, 0.2, 1.8, 0}}, 0.9, 2.2},
       {},
       "  EN 1998-1 ground type E         yes, if the soil fits: 10.00 m of Vs <= 360 m/s over Vs > 800 "
       "m/s\n"},
      {"soft base",
       {{{10, 0.2, 1.8, 0}}, 0.5, 2.2},
       {},
       "  EN 1998-1 ground type E         no: the halfspace is not above 800 m/s\n"},
      {"no layers",
       {{}, 0.8, 2.2},
       {},
       "  Vs,avg = H / sum(h/Vs)          none: no layer above the halfspace\n"},
      {"ft/s limit",
       {{{30, 0.363, 1.8, 0}}, 0.9, 2.2},
       {},
       "  site class by Vs30              ASCE 7-16  C   very dense soil and soft rock (D by the standard's "
       "limits in ft/s: Vs30 is 1190.9 ft/s)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty units verdict keeps remarks about units out of the block, so each case turns on
    // its profile alone.
    const std::string block = site_block(site_figures(c.m, {}, c.target), {});
    EXPECT_NE(block.find(c.want), std::string::npos) << block;
  }
}

TEST(SiteText, Caption) {
  const Model m = example();
  EXPECT_EQ(site_caption(site_figures(m), units_plausibility(m, kTitles)),
            "H 24.50 m  Vs30 399.3 m/s  T0 0.292 s  ASCE 7-16 C  ASCE 7-22 CD  EN 1998-1 B");
  // 10 m of 200 m/s over 900 m/s: Vs30 = 30 / (10/200 + 20/900) = 415.4 m/s gives class B, while
  // the thin soft layer over fast rock also fits type E. The caption therefore adds the question
  // mark instead of choosing.
  const Model e{{{10, 0.2, 1.8, 0}}, 0.9, 2.2};
  EXPECT_EQ(site_caption(site_figures(e), {}),
            "H 10.00 m  Vs30 415.4 m/s  T0 0.200 s  ASCE 7-16 C  ASCE 7-22 CD  EN 1998-1 B (type E?)");
  Model bad = m;
  // The two edits act separately: 180 km/s brings the "units suspect" prefix, and the thickness of
  // -3 is by itself enough to leave H without a value.
  bad.layers[0].vs = 180;
  bad.layers[1].thickness = -3;
  EXPECT_EQ(site_caption(site_figures(bad), units_plausibility(bad, {})),
            "units suspect: H -  Vs30 -  T0 -  ASCE 7-16 -  ASCE 7-22 -  EN 1998-1 -");
}

TEST(SiteText, SummaryCsv) {
  EXPECT_EQ(summary_header(),
            "file,layers,H_m,Vs30_m_s,ASCE7-16,ASCE7-22,EN1998-1,EN1998-1_type_E,T0_s,f0_Hz,f0_amplification,"
            "second_peak_Hz,fmax_min_Hz,units,warnings,status\n");
  const Model m = example();
  const SiteFigures f = site_figures(m);
  const UnitsVerdict ok = units_plausibility(m, kTitles);
  // The last two arguments fill the warnings and status columns. The lowest fmax, 9.38 Hz, is
  // layer 2's: 300 / (4 x 8).
  EXPECT_EQ(summary_line("examples/stackgen.ctl", f, ok, 0, 0),
            "examples/stackgen.ctl,3,24.50,399.3,C,CD,B,no,0.292,4.54,7.46,10.45,9.38,trusted,0,0\n");
  // Names that need quoting; unknown figures are empty fields (layer 2 of -3 m stops H; its fmax is
  // unknown, layer 1's is that of 0.18 km/s, so layer 3's 10.40 Hz is the lowest).
  Model bad = m;
  bad.layers[1].thickness = -3;
  const SiteFigures g = site_figures(bad);
  // The comma and the quotes force the name into quotes, with each inner quote doubled. The units
  // stay "trusted": a negative thickness is a bad value, not a sign of wrong units.
  EXPECT_EQ(summary_line("a,b \"x\".ctl", g, units_plausibility(bad, {}), 3, 1),
            "\"a,b \"\"x\"\".ctl\",3,,,,,,,,,,,10.40,trusted,3,1\n");
  // Units that look wrong leave every figure empty: the classes of a halfspace of 2500 km/s, or of a
  // Vs of 0.015 km/s, are no site's.
  for (const auto& [layer, vs] : {std::pair{-1, 2500.0}, std::pair{0, 180.0}, std::pair{1, 0.015}}) {
    // A fresh copy each time, so exactly one value is wrong per pass. Layer -1 selects the
    // halfspace; the conditional below yields the chosen member itself, so the assignment writes
    // into the copy.
    Model odd = m;
    (layer < 0 ? odd.halfspace_vs : odd.layers[static_cast<std::size_t>(layer)].vs) = vs;
    EXPECT_EQ(summary_line("odd.ctl", site_figures(odd), units_plausibility(odd, kTitles), 1, 1),
              "odd.ctl,3,,,,,,,,,,,,suspect,1,1\n")
        << vs;
  }
  // A line break also forces quoting and is kept as it is. The 17 characters are the quoted name
  // and its comma; the rest of the line is not under test.
  EXPECT_EQ(summary_line("line\nbreak.ctl", g, {}, 0, 8).substr(0, 17), "\"line\nbreak.ctl\",");
  // --vs-depth: a column per depth after Vs30 (30 itself has its own), empty where Vs30 is.
  const double depths[] = {10, 30, 30.48};
  EXPECT_EQ(summary_header(depths),
            "file,layers,H_m,Vs30_m_s,Vs10_m_s,Vs30.48_m_s,ASCE7-16,ASCE7-22,EN1998-1,EN1998-1_type_E,T0_s,"
            "f0_Hz,f0_amplification,second_peak_Hz,fmax_min_Hz,units,warnings,status\n");
  const SiteFigures at = site_figures(m, depths);
  // Vs10 ends inside layer 2: 10 / (4/180 + 6/300) = 236.8 m/s. Vs30.48 takes 5.98 m from the
  // halfspace, which gives 404.7 m/s.
  EXPECT_EQ(summary_line("a.ctl", at, ok, 0, 0),
            "a.ctl,3,24.50,399.3,236.8,404.7,C,CD,B,no,0.292,4.54,7.46,10.45,9.38,trusted,0,0\n");
  Model fast = m;
  fast.halfspace_vs = 2500;
  // Vs10 does not reach the halfspace, yet it is left empty too: suspect units withhold every
  // figure, not just those the odd value enters.
  EXPECT_EQ(summary_line("b.ctl", site_figures(fast, depths), units_plausibility(fast, kTitles), 1, 1),
            "b.ctl,3,,,,,,,,,,,,,,suspect,1,1\n");
  // The line for a model with no figures at all: even the layer count and the units verdict are
  // empty, and only name, warnings and status are filled. The depths must still be passed, or the
  // row would be two fields short of its header.
  EXPECT_EQ(summary_line_without_figures("c.ctl", 0, 12, depths), "c.ctl,,,,,,,,,,,,,,,,0,12\n");
  const std::string header = summary_header(depths);
  // Counting commas compares the number of fields only while no field holds a comma itself, so the
  // names used here are plain ones.
  const auto commas = [](const std::string& t) { return std::count(t.begin(), t.end(), ','); };
  for (const std::string& line :
       {summary_line("a.ctl", at, ok, 0, 0), summary_line_without_figures("c.ctl", 0, 12, depths)})
    EXPECT_EQ(commas(line), commas(header)) << line;
}

// The command the block gives for layers too thick: the names as a shell takes them.
TEST(SiteText, SplitCommandNamesAsAShellTakesThem) {
  const Model m = example();
  // The command is written only where some layer is too thick, so the target is needed: at 25 Hz
  // all three are.
  const SiteFigures f = site_figures(m, {}, 25.0);
  struct Case {
    std::string_view model, line;
  };
  // The output name gets "-split" before its extension, or "-split.txt" where there is none; the
  // dot in "d.x/model" belongs to the directory and does not count. A single quote is written by
  // closing the quotes, escaping it and opening them again. The leading ./ keeps a name such as
  // -m.dat from being read as an option.
  const Case cases[] = {
      {"model.txt", "  stackgen --split-layers 25 model.txt model-split.txt writes the model with them\n"},
      {"site a/m.txt",
       "  stackgen --split-layers 25 'site a/m.txt' 'site a/m-split.txt' writes the model with them\n"},
      {"it's", "  stackgen --split-layers 25 'it'\\''s' 'it'\\''s-split.txt' writes the model with them\n"},
      {"-m.dat", "  stackgen --split-layers 25 ./'-m.dat' ./'-m-split.dat' writes the model with them\n"},
      {"d.x/model",
       "  stackgen --split-layers 25 d.x/model d.x/model-split.txt writes the model with them\n"},
  };
  for (const Case& c : cases)
    EXPECT_NE(site_block(f, {}, {}, c.model).find(c.line), std::string::npos) << c.model;
  // Without a model name there is nothing to put in the command, so it is left out.
  EXPECT_EQ(site_block(f, {}).find("--split-layers"), std::string::npos);
}

// The guide shows the block and the summary of the example: they are what the library writes.
TEST(SiteText, GuideShowsWhatIsWritten) {
  // If the guide cannot be opened the text stays empty, no heading is found, and the comparisons
  // below fail with "no heading" as the value instead of passing unnoticed.
  std::ifstream in(std::string(STACKGEN_SOURCE_DIR) + "/docs/guide.md");
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string guide = ss.str();
  auto code_after = [&](std::string_view heading) {
    const std::size_t h = guide.find(heading);
    if (h == std::string::npos) return std::string("no heading ") + std::string(heading);
    // The opening fence must be bare: with a language tag after the backticks this search would
    // pass over it and stop at a later fence. The 4 skips the three backticks and the newline.
    const std::size_t open = guide.find("```\n", h) + 4;
    // The newline before the closing fence stays in the result, matching the one that ends the
    // library's text.
    return guide.substr(open, guide.find("```\n", open) - open);
  };
  const Model m = example();
  const SiteFigures f = site_figures(m, {}, 25.0);
  const UnitsVerdict units = units_plausibility(m, kTitles);
  // A change to the wording or layout of the block needs the same change in the guide. Here the
  // model name is given, so the guide's listing includes the split command.
  EXPECT_EQ(code_after("### The site block"), site_block(f, units, {}, "model.txt"));
  EXPECT_EQ(code_after("### The summary and the JSON report"),
            summary_header() + summary_line("stackgen.ctl", f, units, 0, 0));
}

}  // namespace
}  // namespace stackgen::sitecalc
