// The profile picture: a well-formed document for any model, steps that sit at the model's depths
// and values in the picture's units, round axes that hold every finite value, layer numbers and
// names that never overlap, every text inside the canvas, every warning at its layer, a size that
// grows with the layers only, and renders (rsvg-convert, headless Chromium) that show the lines where
// the axes put them and agree with each other.
#include "check/profile_svg.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "support/png_pixels.h"
#include "support/scratch_dir.h"
#include "support/xml_check.h"

namespace {

using stackgen::PictureUnits;
using stackgen::Profile;
using stackgen::ProfileAxis;
using stackgen::ProfileLayer;
using stackgen::ProfileScales;
using testing_support::XmlElement;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr double kWidth = 900, kHeight = 720;  // the picture's size in px

Profile example() {
  Profile p;
  p.title1 = "Site A: three soil layers over weathered rock";
  p.title2 = "Vs in km/s, density in g/cm3, damping as Q";
  p.layers = {{1, 4.0f, 0.18f, 1.8f, 10.0f, "silty sand"},
              {2, 8.0f, 0.30f, 1.9f, 15.0f, "dense sand"},
              {3, 12.5f, 0.52f, 2.0f, 25.0f, "gravel"}};
  p.halfspace_vs = 2.5f;
  p.halfspace_density = 2.4f;
  return p;
}

// n layers with varied values: thickness 0.1 to 0.5 m, Vs growing with depth, Q in steps.
Profile many_layers(int n) {
  Profile p;
  p.title1 = "many layers";
  for (int i = 1; i <= n; ++i) {
    p.layers.push_back({i, 0.1f + 0.2f * static_cast<float>(i % 3), 0.15f + 0.0002f * static_cast<float>(i),
                        1.7f + 0.03f * std::sin(static_cast<float>(i)),
                        10.0f + static_cast<float>(i / 1000)});
  }
  p.halfspace_vs = 3.0f;
  p.halfspace_density = 2.6f;
  return p;
}

struct Named {
  std::string name;
  Profile p;
};

// Models of every kind the picture must stand: the ordinary ones and the hostile ones.
std::vector<Named> all_kinds() {
  std::vector<Named> v;
  v.push_back({"example", example()});
  {
    Profile p = example();
    p.units = PictureUnits::File;
    v.push_back({"example in the file's units", p});
  }
  {
    Profile p = example();
    p.layers[0].name = std::string(200, 'W');  // the widest letters, far too many
    p.layers[1].name =
        "\xC3\xA9"
        "boulis \xE2\x80\x94 <&> \xFF\x01 t\xC3\xAA"
        "te de roche alt\xC3\xA9r\xC3\xA9"
        "e";
    p.layers[2].thickness = 0.2f;  // too thin for a row of its own
    p.caption = "units suspect: " + std::string(150, 'x');
    v.push_back({"long names, a thin layer and a long caption", p});
  }
  {
    Profile p;
    p.title1 = "halfspace only";
    p.halfspace_vs = 1.5f;
    p.halfspace_density = 2.2f;
    v.push_back({"no layers", p});
  }
  v.push_back({"empty profile", Profile{}});
  {
    Profile p = example();
    p.layers.resize(1);
    v.push_back({"one layer", p});
  }
  {
    Profile p = example();
    for (int b = 1; b < 256; ++b) p.title1 += static_cast<char>(b);
    p.title1 += "&amp; &<>\"']]> <!-- -->";
    const char title2[] = "\xC3\x28 \xED\xA0\x80 \xF4\x90\x80\x80 \xEF\xBF\xBE \xC0\xAF \0 \x1b[31m end";
    p.title2 = std::string(title2, sizeof title2 - 1);  // with its NUL byte
    v.push_back({"hostile titles", p});
  }
  {
    Profile p = example();
    p.layers = {{1, kNaN, kNaN, kNaN, kNaN},
                {2, kInf, kInf, kInf, kInf},
                {3, -kInf, -kInf, -kInf, -kInf},
                {4, 5.0f, 0.3f, 1.9f, 20.0f}};
    p.halfspace_vs = kNaN;
    p.halfspace_density = -kInf;
    v.push_back({"non-finite values", p});
  }
  {
    Profile p = example();
    p.layers = {{1, kNaN, kNaN, kNaN, kNaN}};
    p.halfspace_vs = kNaN;
    p.halfspace_density = kNaN;
    v.push_back({"nothing finite", p});
  }
  {
    Profile p = example();
    p.layers = {{1, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX},
                {2, FLT_MAX, -FLT_MAX, FLT_TRUE_MIN, -FLT_MAX},
                {3, FLT_TRUE_MIN, FLT_MIN, -FLT_MAX, 1.0f}};
    p.halfspace_vs = FLT_MAX;
    p.halfspace_density = -FLT_MAX;
    v.push_back({"extreme values", p});
  }
  {
    Profile p = example();
    p.layers = {{1, FLT_TRUE_MIN, 1e-40f, 1e-41f, 1e-42f}, {2, FLT_TRUE_MIN, 2e-40f, 2e-41f, 2e-42f}};
    p.halfspace_vs = 3e-40f;
    p.halfspace_density = 3e-41f;
    v.push_back({"tiny values", p});
  }
  {
    Profile p = example();
    p.layers = {{1, 0.0f, 0.2f, 1.8f, 10.0f}, {2, -3.0f, 0.3f, 1.9f, 10.0f}, {3, 0.0f, 0.4f, 2.0f, 10.0f}};
    v.push_back({"zero and negative thickness", p});
  }
  {
    Profile p = example();
    p.layers = {{1, 5.0f, 0.2f, 2.0f, 0.0f}, {2, 5.0f, 0.2f, 2.0f, 0.0f}};
    p.halfspace_vs = 0.2f;
    p.halfspace_density = 2.0f;
    v.push_back({"constant values", p});
  }
  {
    Profile p = example();
    const std::string hostile = "<b>&\"'\x01\xff]]>" + std::string(300, 'x');
    p.marks = {{0, "halfspace slower than layer 3"},
               {1, hostile},
               {1, ""},
               {2, "second"},
               {3, "third"},
               {4, "beyond the last layer"},
               {-1, "negative"},
               {INT_MIN, "min"},
               {INT_MAX, "max"}};
    v.push_back({"marks everywhere", p});
  }
  v.push_back({"9999 layers", many_layers(9999)});
  {
    Profile p = many_layers(9999);
    for (ProfileLayer& l : p.layers) l.vs = kNaN;
    for (int i = 0; i <= 9999; i += 3) p.marks.push_back({i, "mark " + std::to_string(i)});
    v.push_back({"9999 layers, all marked", p});
  }
  {
    Profile p = many_layers(2000);
    p.layers[1000].thickness = 10000.0f;  // one thick layer among thin ones
    v.push_back({"one thick layer among 2000 thin", p});
  }
  return v;
}

XmlElement parse_ok(const std::string& svg) {
  testing_support::XmlDocument d = testing_support::parse_xml(svg);
  EXPECT_EQ(d.error, "");
  return d.root;
}

bool parse_number(std::string_view s, double& v) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

struct Point {
  double x, y;
};

// The subpaths of a path's d, as drawn by profile_svg: M x y, then H x and V y.
std::vector<std::vector<Point>> subpaths(const std::string& d) {
  std::vector<std::vector<Point>> out;
  std::size_t i = 0;
  auto next = [&]() {
    while (i < d.size() && d[i] == ' ') ++i;
    const std::size_t from = i;
    while (i < d.size() && d[i] != ' ' && !std::isalpha(static_cast<unsigned char>(d[i]))) ++i;
    double v = NAN;
    EXPECT_TRUE(parse_number(d.substr(from, i - from), v)) << d.substr(from, i - from);
    return v;
  };
  while (i < d.size()) {
    while (i < d.size() && d[i] == ' ') ++i;
    if (i >= d.size()) break;
    const char cmd = d[i++];
    if (cmd == 'M') {
      const double x = next();
      out.push_back({{x, next()}});
    } else if (cmd == 'H' && !out.empty()) {
      out.back().push_back({next(), out.back().back().y});
    } else if (cmd == 'V' && !out.empty()) {
      out.back().push_back({out.back().back().x, next()});
    } else {
      ADD_FAILURE() << "unexpected path command " << cmd << " in " << d;
      break;
    }
  }
  return out;
}

std::vector<std::vector<Point>> line_of(const XmlElement& root, const char* id) {
  const XmlElement* e = testing_support::find_id(root, id);
  if (e == nullptr || e->attribute("d") == nullptr) return {};
  return subpaths(*e->attribute("d"));
}

// A step line read back through the axes: (value, depth) at each corner.
std::vector<std::vector<Point>> in_model_units(const std::vector<std::vector<Point>>& lines,
                                               const ProfileAxis& x, const ProfileAxis& depth) {
  std::vector<std::vector<Point>> out = lines;
  for (auto& line : out) {
    for (Point& p : line) p = {x.to_value(p.x), depth.to_value(p.y)};
  }
  return out;
}

// How far a value can be from the one drawn: a coordinate has two decimals, so half a hundredth of a
// px (and a little for the arithmetic), in the units of the axis.
double tolerance(const ProfileAxis& a) { return 0.0051 * (a.hi - a.lo) / std::fabs(a.pic_hi - a.pic_lo); }

void expect_line(const std::vector<std::vector<Point>>& got, const std::vector<std::vector<Point>>& want,
                 const ProfileAxis& x, const ProfileAxis& depth, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what << ": subpaths";
  for (std::size_t s = 0; s < want.size(); ++s) {
    ASSERT_EQ(got[s].size(), want[s].size()) << what << ": corners of subpath " << s;
    for (std::size_t k = 0; k < want[s].size(); ++k) {
      EXPECT_NEAR(got[s][k].x, want[s][k].x, tolerance(x)) << what << " value at corner " << k;
      EXPECT_NEAR(got[s][k].y, want[s][k].y, tolerance(depth)) << what << " depth at corner " << k;
    }
  }
}

// The elements with a given class attribute, or the children of the element with a given id.
std::vector<const XmlElement*> children_of(const XmlElement& root, const char* id) {
  std::vector<const XmlElement*> out;
  const XmlElement* g = testing_support::find_id(root, id);
  if (g != nullptr) {
    for (const XmlElement& c : g->children) out.push_back(&c);
  }
  return out;
}

double attr(const XmlElement& e, const char* name) {
  double v = NAN;
  const std::string* s = e.attribute(name);
  EXPECT_TRUE(s != nullptr && parse_number(*s, v)) << e.name << " " << name;
  return v;
}

const XmlElement* child(const XmlElement& e, const char* name) {
  for (const XmlElement& c : e.children) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

TEST(ProfileSvgDocument, IsWellFormedWithEveryCoordinateInsideThePictureForEveryKindOfModel) {
  for (const Named& m : all_kinds()) {
    SCOPED_TRACE(m.name);
    const std::string svg = stackgen::profile_svg(m.p);
    const testing_support::XmlDocument d = testing_support::parse_xml(svg);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(stackgen::profile_svg(m.p), svg) << "not the same bytes on a second call";
    EXPECT_EQ(d.root.name, "svg");
    ASSERT_NE(d.root.attribute("xmlns"), nullptr);
    EXPECT_EQ(*d.root.attribute("xmlns"), "http://www.w3.org/2000/svg");
    ASSERT_FALSE(d.root.children.empty());
    EXPECT_EQ(d.root.children.front().name, "title");
    EXPECT_NE(d.root.children.front().text, "");

    // Every coordinate a number, inside the picture.
    testing_support::for_each_element(d.root, [&](const XmlElement& e) {
      for (const auto& [key, value] : e.attributes) {
        const bool is_x = key == "x" || key == "x1" || key == "x2" || key == "cx";
        const bool is_y = key == "y" || key == "y1" || key == "y2" || key == "cy";
        const bool is_size = (key == "width" || key == "height" || key == "r") && value.back() != '%';
        if (!is_x && !is_y && !is_size) continue;
        double v = NAN;
        ASSERT_TRUE(parse_number(value, v)) << e.name << " " << key << "=\"" << value << "\"";
        EXPECT_GE(v, 0) << e.name << " " << key;
        EXPECT_LE(v, is_x || key == "width" ? kWidth : kHeight) << e.name << " " << key;
      }
      if (e.name == "path" && e.attribute("id") != nullptr) {  // the step lines (not the hatching's tile)
        for (const auto& line : subpaths(*e.attribute("d"))) {
          for (const Point& p : line) {
            EXPECT_TRUE(p.x >= 0 && p.x <= kWidth && p.y >= 0 && p.y <= kHeight) << p.x << " " << p.y;
          }
        }
      }
    });
  }
}

// Every text of the picture inside its canvas, by the estimate of its box (support/xml_check.h; the
// Chromium test below measures the boxes a browser lays out).
void expect_texts_inside(const std::string& svg) {
  const testing_support::TextsOutside r = testing_support::texts_outside(parse_ok(svg));
  EXPECT_GE(r.texts, 20u) << "the titles, the axes' labels and ticks, the layer column, the notes";
  EXPECT_EQ(r.outside, std::vector<std::string>{});
}

TEST(ProfileSvgText, EveryTextStaysInsideTheCanvasForEveryKindOfModel) {
  for (const Named& m : all_kinds()) {
    SCOPED_TRACE(m.name);
    expect_texts_inside(stackgen::profile_svg(m.p));
  }
}

TEST(ProfileSvgText, TitlesReadBackAsGivenWithEachInvalidByteSequenceAsOneReplacementCharacter) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  const struct {
    std::string given, read;
  } cases[] = {
      {"Tom & Jerry <site> \"A\" 'B' ]]>", "Tom & Jerry <site> \"A\" 'B' ]]>"},
      {"&amp; &#60; &lt;", "&amp; &#60; &lt;"},
      {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80"},
      {"tab\there", "tab\there"},
      {std::string("a\0b", 3), "a" + r + "b"},
      {"a\x01\x1b\x7f"
       "b",
       "a" + r + r +
           "\x7f"
           "b"},
      {"\x80", r},                                  // a continuation byte alone
      {"\xC3", r},                                  // a lead byte at the end
      {"\xC3(", r + "("},                           // a lead byte without its continuation
      {"\xE2\x82", r},                              // a three-byte form cut short
      {"\xC0\xAF", r + r},                          // an overlong form: C0 never leads
      {"\xE0\x80\xAF", r},                          // an overlong three-byte form
      {"\xED\xA0\x80", r},                          // a surrogate
      {"\xF4\x90\x80\x80", r},                      // beyond U+10FFFF
      {"\xF8\x88\x80\x80\x80", r + r + r + r + r},  // no five-byte forms
      {"\xEF\xBF\xBE", r},                          // U+FFFE, no XML character
      {"\xFF", r},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    Profile p = example();
    p.title1 = c.given;
    p.title2 = "";
    p.marks = {{1, c.given}};
    const XmlElement root = parse_ok(stackgen::profile_svg(p));
    EXPECT_EQ(root.children.front().text, c.read) << "document title";
    const XmlElement* shown = testing_support::find_id(root, "title1");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text, c.read) << "title in the picture";
    const std::vector<const XmlElement*> marks = children_of(root, "marks");
    ASSERT_EQ(marks.size(), 2u);  // the heading and the mark
    EXPECT_EQ(child(*marks[1], "title")->text, "layer 1: " + c.read) << "tooltip";
  }
}

TEST(ProfileSvgText, BothTitlesFormTheDocumentTitleAndALongOneIsCutOnlyInThePicture) {
  Profile p = example();
  XmlElement root = parse_ok(stackgen::profile_svg(p));
  EXPECT_EQ(root.children.front().text, p.title1 + " \xE2\x80\x94 " + p.title2);
  EXPECT_EQ(testing_support::find_id(root, "title1")->text, p.title1);
  EXPECT_EQ(testing_support::find_id(root, "title2")->text, p.title2);

  p.title1 = "";
  p.title2 = "";
  root = parse_ok(stackgen::profile_svg(p));
  EXPECT_EQ(root.children.front().text, "Layered model");
  EXPECT_EQ(testing_support::find_id(root, "title1"), nullptr);

  std::string long_title;
  for (int i = 0; i < 40; ++i) long_title += "\xC3\xA9t\xC3\xA9 ";  // 160 characters, 240 bytes
  p.title1 = long_title;
  root = parse_ok(stackgen::profile_svg(p));
  EXPECT_EQ(root.children.front().text, long_title);
  const std::string shown = testing_support::find_id(root, "title1")->text;
  ASSERT_GT(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6") << "ends in an ellipsis";
  EXPECT_EQ(long_title.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0)
      << "a prefix of the title";
  EXPECT_LT(shown.size(), long_title.size());
}

// A Vs step line read back: on the layers' axis, or past the break on the halfspace's segment.
std::vector<std::vector<Point>> vs_in_units(const std::vector<std::vector<Point>>& lines,
                                            const ProfileScales& s) {
  std::vector<std::vector<Point>> out = lines;
  for (auto& line : out) {
    for (Point& p : line) {
      const ProfileAxis& a = s.halfspace_off && p.x >= s.vs_far.pic_lo ? s.vs_far : s.vs;
      p = {a.to_value(p.x), s.depth.to_value(p.y)};
    }
  }
  return out;
}
// The coarser of the two Vs axes, for the tolerance of a line across both.
const ProfileAxis& coarser_vs(const ProfileScales& s) {
  return s.halfspace_off && tolerance(s.vs_far) > tolerance(s.vs) ? s.vs_far : s.vs;
}

TEST(ProfileSvgSteps, VsDensityAndDampingStepAtTheDepthsAndValuesOfTheModelInEitherUnits) {
  // The example in engineering units: 1 km/s = 1000 m/s, 1 g/cm3 = 1000 kg/m3, and the damping
  // ratio 100 * 0.5 / Q % (Q 10, 15, 25: 5, 3.33, 2 %); in the file's, as written and 1/Q.
  const struct {
    PictureUnits units;
    double vs, density;
    std::vector<double> damping;  // of the three layers, then the halfspace's
  } cases[] = {
      {PictureUnits::Engineering, 1000, 1000, {5, 50.0 / 15, 2, 0}},
      {PictureUnits::File, 1, 1, {0.1, 1 / 15.0, 0.04, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vs);
    Profile p = example();
    p.units = c.units;
    const ProfileScales s = stackgen::profile_scales(p);
    EXPECT_DOUBLE_EQ(s.base, 24.5);
    const double bottom = s.depth.hi;
    const XmlElement root = parse_ok(stackgen::profile_svg(p));
    // The halfspace's 2.5 km/s is more than twice the layers' 0.52: past the break, at its value.
    ASSERT_TRUE(s.halfspace_off);
    auto v = [&](double x) { return x * c.vs; };
    expect_line(vs_in_units(line_of(root, "vs-line"), s),
                {{{v(0.18), 0},
                  {v(0.18), 4},
                  {v(0.30), 4},
                  {v(0.30), 12},
                  {v(0.52), 12},
                  {v(0.52), 24.5},
                  {v(2.5), 24.5},
                  {v(2.5), bottom}}},
                coarser_vs(s), s.depth, "Vs");
    auto r = [&](double x) { return x * c.density; };
    expect_line(in_model_units(line_of(root, "density-line"), s.density, s.depth),
                {{{r(1.8), 0},
                  {r(1.8), 4},
                  {r(1.9), 4},
                  {r(1.9), 12},
                  {r(2.0), 12},
                  {r(2.0), 24.5},
                  {r(2.4), 24.5},
                  {r(2.4), bottom}}},
                s.density, s.depth, "density");
    const std::vector<double>& d = c.damping;
    expect_line(in_model_units(line_of(root, "damping-line"), s.damping, s.depth),
                {{{d[0], 0},
                  {d[0], 4},
                  {d[1], 4},
                  {d[1], 12},
                  {d[2], 12},
                  {d[2], 24.5},
                  {d[3], 24.5},
                  {d[3], bottom}}},
                s.damping, s.depth, "damping");
  }

  // A damping of 1 or less is a 1/Q, as the conversion reads it: 0.05 is 2.5 %, 1.0 is 50 %.
  Profile q = example();
  q.layers[0].damping = 0.05f;
  q.layers[1].damping = 1.0f;
  const ProfileScales qs = stackgen::profile_scales(q);
  const XmlElement qroot = parse_ok(stackgen::profile_svg(q));
  const auto damping = in_model_units(line_of(qroot, "damping-line"), qs.damping, qs.depth);
  ASSERT_EQ(damping.size(), 1u);
  EXPECT_NEAR(damping[0][0].x, 2.5, tolerance(qs.damping));
  EXPECT_NEAR(damping[0][2].x, 50, tolerance(qs.damping));
  std::vector<std::string> labels;
  for (const XmlElement* e : children_of(qroot, "damping-labels")) labels.push_back(e->text);
  EXPECT_EQ(labels, (std::vector<std::string>{"2.5 %", "50 %", "2 %"}));
}

TEST(ProfileSvgSteps, ValueThatCannotBeDrawnLeavesAGapAndIsMarkedAtItsLayer) {
  Profile p = example();
  p.layers[1].vs = kNaN;
  p.layers[2].thickness = -3.0f;  // no height: the halfspace begins at 12 m
  p.halfspace_density = kInf;
  const ProfileScales s = stackgen::profile_scales(p);
  EXPECT_DOUBLE_EQ(s.base, 12);
  const XmlElement root = parse_ok(stackgen::profile_svg(p));
  const double bottom = s.depth.hi;
  expect_line(vs_in_units(line_of(root, "vs-line"), s),
              {{{180, 0}, {180, 4}}, {{520, 12}, {520, 12}, {2500, 12}, {2500, bottom}}}, coarser_vs(s),
              s.depth, "Vs");
  expect_line(in_model_units(line_of(root, "density-line"), s.density, s.depth),
              {{{1800, 0}, {1800, 4}, {1900, 4}, {1900, 12}, {2000, 12}, {2000, 12}}}, s.density, s.depth,
              "density");

  std::vector<std::string> tips;
  for (const XmlElement* m : children_of(root, "marks")) {
    if (const XmlElement* t = child(*m, "title")) tips.push_back(t->text);
  }
  EXPECT_EQ(tips, (std::vector<std::string>{"layer 2: Vs is NaN: not drawn",
                                            "layer 3: thickness -3 m is negative: drawn with no height",
                                            "halfspace: density is +Inf: not drawn"}));
}

TEST(ProfileScales, AxesEndOnRoundTicksAndHoldEveryFiniteValue) {
  auto round_step = [](double step) {
    const double mag = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double f = step / mag;
    return std::fabs(f - 1) < 1e-9 || std::fabs(f - 2) < 1e-9 || std::fabs(f - 5) < 1e-9;
  };
  auto on_tick = [](double v, double step) { return std::fabs(v / step - std::round(v / step)) < 1e-6; };
  for (const Named& m : all_kinds()) {
    SCOPED_TRACE(m.name);
    const ProfileScales s = stackgen::profile_scales(m.p);
    const struct {
      const char* name;
      const ProfileAxis& a;
    } axes[] = {{"depth", s.depth}, {"vs", s.vs}, {"density", s.density}, {"damping", s.damping}};
    for (const auto& [name, a] : axes) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(std::isfinite(a.lo) && std::isfinite(a.hi) && std::isfinite(a.step));
      EXPECT_LT(a.lo, a.hi);
      EXPECT_GT(a.step, 0);
      EXPECT_TRUE(round_step(a.step)) << a.step;
      EXPECT_TRUE(on_tick(a.lo, a.step)) << a.lo << " step " << a.step;
      EXPECT_TRUE(on_tick(a.hi, a.step)) << a.hi << " step " << a.step;
      EXPECT_LE((a.hi - a.lo) / a.step, 100.5);
    }
    EXPECT_EQ(s.depth.lo, 0);
    EXPECT_GE(s.depth.hi, s.base * 1.1 * (1 - 1e-12)) << "the halfspace shows below the layers";
    EXPECT_GT(s.depth.hi, 30) << "the depth of Vs30 in view";
    // The values in the picture's units: here every kind is in engineering units but one.
    const double k = m.p.units == PictureUnits::Engineering ? 1000 : 1;
    auto holds = [](const ProfileAxis& a, double v) { return !std::isfinite(v) || (v >= a.lo && v <= a.hi); };
    auto damping = [&](double d) {
      const double q = d > 1 ? 1 / d : d;
      return m.p.units == PictureUnits::Engineering ? 50 * q : q;
    };
    for (const ProfileLayer& l : m.p.layers) {
      EXPECT_TRUE(holds(s.vs, k * l.vs)) << l.vs;
      EXPECT_TRUE(holds(s.density, k * l.density)) << l.density;
      EXPECT_TRUE(holds(s.damping, damping(l.damping))) << l.damping;
    }
    // The halfspace's Vs is on the axis, unless the axis breaks: then above twice every layer's, and
    // within half a step of the tick at the middle of the segment past the break.
    if (s.halfspace_off) {
      for (const ProfileLayer& l : m.p.layers)
        EXPECT_TRUE(!(l.vs * 2 >= m.p.halfspace_vs)) << l.vs << " " << m.p.halfspace_vs;
      EXPECT_GT(k * m.p.halfspace_vs, s.vs.hi);
      EXPECT_LE(std::fabs(k * m.p.halfspace_vs - (s.vs_far.lo + s.vs_far.hi) / 2), s.vs.step / 2 + 1e-9);
      EXPECT_GT(s.vs_far.pic_lo, s.vs.pic_hi) << "a gap";
    } else {
      EXPECT_TRUE(holds(s.vs, k * m.p.halfspace_vs));
    }
    EXPECT_TRUE(holds(s.density, k * m.p.halfspace_density));
  }
  // Vs and damping from 0; the example's depth to 35 m, past the 30 m of Vs30 and its halfspace's top
  // plus a tenth (27 m), and its Vs to the layers' 520 m/s, rounded up to a tick; past the break the
  // halfspace's 2500 m/s at the tick of its own value.
  const ProfileScales s = stackgen::profile_scales(example());
  EXPECT_EQ(s.vs.lo, 0);
  EXPECT_DOUBLE_EQ(s.vs.hi, 600);
  EXPECT_DOUBLE_EQ((s.vs_far.lo + s.vs_far.hi) / 2, 2500);
  EXPECT_EQ(s.damping.lo, 0);
  EXPECT_DOUBLE_EQ(s.depth.hi, 35);
  EXPECT_GT(s.density.lo, 1000) << "density is drawn around its values";
  // Past the break: 2380 m/s (2.38 as a float, 2.3799999 km/s) at a tick of its own, a multiple of
  // 20; 2383.7, no round number, at the nearest tick of a tenth of the layers' step of 200.
  for (const auto& [vs, tick] : {std::pair{2.38f, 2380.0}, {2.3837f, 2380.0}, {3.0f, 3000.0}}) {
    Profile odd = example();
    odd.halfspace_vs = vs;
    const ProfileScales os = stackgen::profile_scales(odd);
    EXPECT_NEAR((os.vs_far.lo + os.vs_far.hi) / 2, tick, 1e-6) << vs;
  }
  // 12 m over 1000 m/s: the depth axis to 30 m and more, with the mark.
  Profile shallow = example();
  shallow.layers = {{1, 12.0f, 0.2f, 1.8f, 20.0f}};
  shallow.halfspace_vs = 1.0f;
  const ProfileScales ss = stackgen::profile_scales(shallow);
  EXPECT_GE(ss.depth.hi, 31.5);
  EXPECT_LE(ss.depth.hi, 40);
  EXPECT_EQ(children_of(parse_ok(stackgen::profile_svg(shallow)), "depth-mark").size(), 4u)
      << "across each panel, two for the broken Vs axis";
}

TEST(ProfileSvgLabels, LayerNumbersAndNamesNeverOverlapAndEachStandsAtItsLayer) {
  for (const Named& m : all_kinds()) {
    SCOPED_TRACE(m.name);
    const ProfileScales s = stackgen::profile_scales(m.p);
    const ProfileAxis* depth = &s.depth;
    const XmlElement root = parse_ok(stackgen::profile_svg(m.p));
    std::vector<double> top, bottom;
    double z = 0;
    for (const ProfileLayer& l : m.p.layers) {
      top.push_back(z);
      if (std::isfinite(l.thickness) && l.thickness > 0) z += l.thickness;
      bottom.push_back(z);
    }
    double last = -1e9;
    std::vector<int> numbers;
    std::vector<const XmlElement*> names = children_of(root, "layer-names");
    std::size_t named = 0;
    for (const XmlElement* label : children_of(root, "layer-numbers")) {
      const double y = attr(*label, "y");
      EXPECT_GE(y - last, 13) << "layer " << label->text << " crowds the one above (11 px text)";
      last = y;
      const int k = std::stoi(label->text);
      ASSERT_GE(k, 1);
      ASSERT_LE(static_cast<std::size_t>(k), m.p.layers.size());
      numbers.push_back(k);
      // A name beside its number, on its row; cut with an ellipsis to 18 characters.
      if (const std::string& name = m.p.layers[k - 1].name; !name.empty()) {
        ASSERT_LT(named, names.size()) << "layer " << k << " has no name shown";
        const XmlElement& shown = *names[named++];
        EXPECT_EQ(attr(shown, "y"), y);
        // The number (centred, 7 px a digit at 11 px) ends before its name begins, and starts inside
        // the column (its left edge is the name's indent back from the name).
        const double half = 3.5 * static_cast<double>(label->text.size());
        EXPECT_LT(attr(*label, "x") + half, attr(shown, "x")) << "layer " << k << " runs into its name";
        if (shown.text != name) {
          const std::string e = "\xE2\x80\xA6";
          ASSERT_GE(shown.text.size(), e.size());
          EXPECT_EQ(shown.text.substr(shown.text.size() - e.size()), e);
          EXPECT_LE(testing_support::xml_detail::code_point_count(shown.text), 18u) << shown.text;
          ASSERT_NE(child(shown, "title"), nullptr) << "the whole name as the tooltip";
          const std::string& whole = child(shown, "title")->text;
          const std::string prefix = shown.text.substr(0, shown.text.size() - e.size());
          EXPECT_EQ(whole.compare(0, prefix.size(), prefix), 0) << whole;
          EXPECT_GT(whole.size(), prefix.size());
        }
      }
      // The baseline is 4 px below the middle of the layer, or held inside the panel.
      const double mid = (depth->to_picture(top[k - 1]) + depth->to_picture(bottom[k - 1])) / 2;
      if (std::fabs(y - 4 - mid) > 0.02) {
        EXPECT_TRUE(std::fabs(y - depth->pic_lo - 12) < 0.02 || std::fabs(y - depth->pic_hi + 3) < 0.02)
            << "layer " << k << " at " << y << ", its middle at " << mid;
      }
    }
    EXPECT_EQ(named, names.size()) << "a name without its number";
    if (!m.p.layers.empty()) {
      ASSERT_FALSE(numbers.empty());
      EXPECT_EQ(numbers.front(), 1);
    }
  }
  // The example's names as they are, each beside its number.
  std::vector<std::string> names;
  const XmlElement named = parse_ok(stackgen::profile_svg(example()));
  for (const XmlElement* e : children_of(named, "layer-names")) names.push_back(e->text);
  EXPECT_EQ(names, (std::vector<std::string>{"silty sand", "dense sand", "gravel"}));
  // 9999 layers of nearly equal thickness: numbered at a round stride, and enough of them to read;
  // named, their four-digit numbers clear of the names.
  Profile many = many_layers(9999);
  for (ProfileLayer& l : many.layers) l.name = "material " + std::to_string(l.number % 7);
  const XmlElement root = parse_ok(stackgen::profile_svg(many));
  const std::vector<const XmlElement*> many_names = children_of(root, "layer-names");
  const std::vector<const XmlElement*> labels = children_of(root, "layer-numbers");
  ASSERT_GE(labels.size(), 15u);
  const int stride = std::stoi(labels[1]->text);
  const double mag = std::pow(10.0, std::floor(std::log10(stride)));
  EXPECT_TRUE(stride == mag || stride == 2 * mag || stride == 5 * mag) << stride;
  ASSERT_EQ(many_names.size(), labels.size());
  for (std::size_t i = 1; i < labels.size(); ++i) {
    EXPECT_EQ(std::stoi(labels[i]->text), stride * static_cast<int>(i)) << "label " << i;
    EXPECT_LT(attr(*labels[i], "x") + 3.5 * static_cast<double>(labels[i]->text.size()),
              attr(*many_names[i], "x"))
        << "layer " << labels[i]->text << " runs into its name";
  }
}

TEST(ProfileSvgMarks, EveryMarkIsADotAtItsLayerWithAllItsTextsInTheTooltip) {
  Profile p = example();
  const std::string long_text = "Vs of the halfspace is not above that of layer 3; " + std::string(150, '.');
  p.marks = {{3, "Vs inversion"}, {0, long_text}, {1, "units?"},
             {3, "second"},       {7, "beyond"},  {-2, "before"}};
  const ProfileScales s = stackgen::profile_scales(p);
  const XmlElement root = parse_ok(stackgen::profile_svg(p));
  const std::vector<const XmlElement*> marks = children_of(root, "marks");
  ASSERT_EQ(marks.size(), 5u);  // the heading and four dots
  EXPECT_EQ(marks[0]->text, "warnings");
  auto y = [&](double z) { return s.depth.to_picture(z); };
  const struct {
    double cy;
    std::string tip, shown;
  } want[] = {
      {s.depth.pic_lo + 6, "layer 7 (not in the model): beyond\nbefore",  // -2: the model as a whole
       "layer 7 (not in th\xE2\x80\xA6 (+1)"},                            // cut to the column's 156 px
      {(y(0) + y(4)) / 2, "layer 1: units?", "1: units?"},
      {(y(12) + y(24.5)) / 2, "layer 3: Vs inversion\nlayer 3: second", "3: Vs inversion (+1)"},
      {(y(24.5) + y(s.depth.hi)) / 2, "halfspace: " + long_text, "Vs of the halfspace is \xE2\x80\xA6"},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const XmlElement& m = *marks[i + 1];
    ASSERT_NE(child(m, "title"), nullptr);
    EXPECT_EQ(child(m, "title")->text, want[i].tip);
    ASSERT_NE(child(m, "circle"), nullptr);
    EXPECT_NEAR(attr(*child(m, "circle"), "cy"), want[i].cy, 0.006);
    ASSERT_NE(child(m, "text"), nullptr);
    EXPECT_EQ(child(m, "text")->text, want[i].shown);
  }

  // No marks and nothing to mark: no warnings column.
  EXPECT_EQ(testing_support::find_id(parse_ok(stackgen::profile_svg(example())), "marks"), nullptr);
}

TEST(ProfileSvgSize, GrowsWithTheLayersOnlyAndStaysUnderTwoMegabytesFor9999) {
  auto size = [](int n, bool marked) {
    Profile p = many_layers(n);
    if (marked) {
      for (int i = 1; i <= n; ++i) p.marks.push_back({i, "a warning for layer " + std::to_string(i)});
    }
    return static_cast<double>(stackgen::profile_svg(p).size());
  };
  const double plain = size(9999, false), marked = size(9999, true);
  EXPECT_LT(plain, 1e6);
  EXPECT_LT(marked, 2e6) << "a warning at every layer";
  // Per layer: the three step lines (under 50 bytes) and an interface line in the layer column.
  EXPECT_LT((plain - size(999, false)) / 9000, 100);
}

// An extra panel (the amplification, say): the picture grows by kExtraPanelWidth, the box handed to
// the caller lies right of the panels and the warnings, as tall as the panels, and its markup stands
// in the picture as given; every text still inside.
TEST(ProfileSvgExtraPanel, TheCallersMarkupFillsABoxRightOfThePanels) {
  Profile p = example();
  p.marks = {{1, "a warning"}};
  int calls = 0;
  stackgen::PanelBox got;
  p.extra_panel = [&](const stackgen::PanelBox& box) {
    ++calls;
    got = box;
    return std::string("<text x=\"") + std::to_string(box.x) + "\" y=\"" + std::to_string(box.y + 20) +
           "\" id=\"amplification\">amplification</text>\n";
  };
  const std::string svg = stackgen::profile_svg(p);
  EXPECT_EQ(calls, 1);
  const XmlElement root = parse_ok(svg);
  EXPECT_DOUBLE_EQ(attr(root, "width"), kWidth + stackgen::kExtraPanelWidth);
  const ProfileScales s = stackgen::profile_scales(p);
  std::vector<double> mark_x;
  for (const XmlElement* m : children_of(root, "marks")) {
    if (const XmlElement* c = child(*m, "circle")) mark_x.push_back(attr(*c, "cx"));
  }
  ASSERT_EQ(mark_x.size(), 1u);
  EXPECT_GT(got.x, mark_x[0] + 150) << "right of the warnings";
  EXPECT_GT(got.x, s.damping.pic_hi);
  EXPECT_LE(got.x + got.width, kWidth + stackgen::kExtraPanelWidth - 10);
  EXPECT_DOUBLE_EQ(got.y, s.depth.pic_lo);
  EXPECT_DOUBLE_EQ(got.y + got.height, s.depth.pic_hi);
  const XmlElement* placed = testing_support::find_id(root, "amplification");
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->text, "amplification");
  expect_texts_inside(svg);
}

// --------------------------------------------------------------------------------------------------
// Rendering with rsvg-convert.

std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t at = 0; at <= dirs.size();) {
    std::size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(at, end - at) + "/" + name;
    if (end > at && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return "";
}

// rsvg-convert, or "" with the test skipped (failed under CI=true, where setup must have installed it).
std::string rsvg_convert() {
  const std::string path = find_program("rsvg-convert");
  if (path.empty()) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") {
      ADD_FAILURE() << "rsvg-convert is not installed (scripts/setup installs librsvg2-bin)";
    }
  }
  return path;
}

// The picture rendered to PNG and decoded, or an image with the error.
testing_support::PngImage render(const std::string& rsvg, const std::string& svg) {
  testing_support::ScratchDir dir;
  const std::string in = dir.file("p.svg"), out = dir.file("p.png");
  testing_support::write_file(in, svg);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(rsvg.c_str(), rsvg.c_str(), "-o", out.c_str(), in.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  testing_support::PngImage img;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    img.error = "rsvg-convert failed with status " + std::to_string(status);
    return img;
  }
  return testing_support::read_png(testing_support::read_file(out));
}

bool near_colour(std::array<int, 3> px, std::array<int, 3> c, int within) {
  return std::abs(px[0] - c[0]) <= within && std::abs(px[1] - c[1]) <= within &&
         std::abs(px[2] - c[2]) <= within;
}
bool is_red(std::array<int, 3> px) { return px[0] > 180 && px[1] < 90 && px[2] < 90; }
constexpr std::array<int, 3> kVsBlue = {0x1f, 0x5f, 0xbf}, kDensityGreen = {0x2b, 0x8a, 0x3e};

TEST(ProfileSvgRender, TheExampleShowsItsStepsWhereTheAxesPutThem) {
  const std::string rsvg = rsvg_convert();
  if (rsvg.empty()) GTEST_SKIP() << "rsvg-convert is not installed (apt-get install librsvg2-bin)";
  const Profile p = example();
  const ProfileScales s = stackgen::profile_scales(p);
  const testing_support::PngImage img = render(rsvg, stackgen::profile_svg(p));
  ASSERT_EQ(img.error, "");
  ASSERT_EQ(img.width, 900);
  ASSERT_EQ(img.height, 720);
  int ink = 0, red = 0;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const auto px = img.pixel(x, y);
      ink += px[0] < 200 || px[1] < 200 || px[2] < 200;
      red += is_red(px);
    }
  }
  EXPECT_GT(ink, 900 * 720 / 50) << "the picture is (nearly) blank";
  EXPECT_EQ(red, 0) << "red is for warnings, and there are none";

  // In the middle row of each layer and of the halfspace, the line's colour is found in its panel
  // only within 2 px of the value, and there: the halfspace's 2500 m/s past the Vs axis's break.
  ASSERT_TRUE(s.halfspace_off);
  const struct {
    const char* what;
    const ProfileAxis& x;
    const ProfileAxis& halfspace_x;
    double right;  // of the panel
    std::array<int, 3> colour;
    std::vector<double> values;
  } panels[] = {{"Vs", s.vs, s.vs_far, s.vs_far.pic_hi, kVsBlue, {180, 300, 520, 2500}},
                {"density", s.density, s.density, s.density.pic_hi, kDensityGreen, {1800, 1900, 2000, 2400}}};
  const double mids[] = {2, 8, 18.25, (24.5 + s.depth.hi) / 2};
  for (const auto& panel : panels) {
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(std::string(panel.what) + " row " + std::to_string(i));
      const int row = static_cast<int>(std::lround(s.depth.to_picture(mids[i])));
      const double want = (i == 3 ? panel.halfspace_x : panel.x).to_picture(panel.values[i]);
      int found = 0;
      for (int x = static_cast<int>(panel.x.pic_lo) + 2; x < static_cast<int>(panel.right) - 1; ++x) {
        if (!near_colour(img.pixel(x, row), panel.colour, 40)) continue;
        ++found;
        EXPECT_NEAR(x + 0.5, want, 2.0) << "colour at x " << x;
      }
      EXPECT_GE(found, 1) << "no line at x " << want;
    }
  }
}

// Soft layers over a much stiffer halfspace: the Vs axis is the layers', so their steps use more than
// half of the panel, broken before the halfspace's value, which is written beside its band; the 30 m
// of Vs30 is marked, and the caption is the last line. A halfspace at most twice as stiff is drawn
// to scale, and the 30 m mark stands below a shallow site too.
TEST(ProfileSvgSite, StiffHalfspaceBreaksTheVsAxisAndTheLayersKeepThePanel) {
  Profile p;
  p.layers = {{1, 2.0f, 0.12f, 1.7f, 8.0f},
              {2, 6.0f, 0.15f, 1.75f, 10.0f},
              {3, 5.0f, 0.22f, 1.85f, 12.0f},
              {4, 4.0f, 0.28f, 1.9f, 15.0f},
              {5, 3.0f, 0.35f, 1.95f, 20.0f}};
  p.halfspace_vs = 3.2f;
  p.halfspace_density = 2.4f;
  p.caption = "H 20.00 m  Vs30 284.7 m/s";
  const ProfileScales s = stackgen::profile_scales(p);
  ASSERT_TRUE(s.halfspace_off);
  EXPECT_DOUBLE_EQ(s.vs.hi, 400);
  // Drawn to the scale of 0 to 3200 m/s, the steps from 120 to 350 would use 7 % of the panel.
  EXPECT_GT(s.vs.to_picture(350) - s.vs.to_picture(120), 0.5 * (s.vs.pic_hi - s.vs.pic_lo));
  const XmlElement root = parse_ok(stackgen::profile_svg(p));
  const std::vector<const XmlElement*> off = children_of(root, "halfspace-vs");
  ASSERT_EQ(off.size(), 1u);
  EXPECT_EQ(off[0]->text, "halfspace 3200 m/s");
  EXPECT_GT(attr(*off[0], "y"), s.depth.to_picture(s.base)) << "in the halfspace's band";
  std::string far_labels;
  testing_support::for_each_element(*testing_support::find_id(root, "vs-far-axis"), [&](const XmlElement& e) {
    if (e.name == "text") far_labels += e.text + ";";
  });
  EXPECT_EQ(far_labels, "3200;") << "the one tick past the break";
  // A halfspace Vs written in m/s where km/s are meant (1200 km/s): plain digits, its tick label clear
  // of the last one before the break.
  {
    Profile wrong = example();
    wrong.halfspace_vs = 1200.0f;
    wrong.marks = {{-1, "units?"}};  // the warnings column narrows the panels
    const XmlElement w = parse_ok(stackgen::profile_svg(wrong));
    const std::string end = std::to_string(std::lround(stackgen::profile_scales(wrong).vs.hi));  // "1000"
    std::vector<testing_support::TextBox> last, far_label;
    for (const testing_support::TextBox& b : testing_support::text_boxes(w)) {
      if (b.text == end) last.push_back(b);
      if (b.text == "1200000") far_label.push_back(b);
    }
    ASSERT_EQ(last.size(), 1u);
    ASSERT_EQ(far_label.size(), 1u);
    EXPECT_GT(far_label[0].left, last[0].right) << "the labels either side of the break overlap";
    std::vector<std::string> lines;
    for (const XmlElement* e : children_of(w, "halfspace-vs")) lines.push_back(e->text);
    EXPECT_EQ(lines, (std::vector<std::string>{"halfspace", "1200000 m/s"}));
  }
  ASSERT_NE(testing_support::find_id(root, "vs-break"), nullptr);
  EXPECT_EQ(children_of(root, "vs-break").size(), 4u) << "two strokes at each end of the gap";
  const XmlElement* caption = testing_support::find_id(root, "caption");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text, p.caption);
  const std::vector<const XmlElement*> mark = children_of(root, "depth-mark");
  ASSERT_EQ(mark.size(), 4u) << "a line across each panel, two for the broken Vs axis";
  for (const XmlElement* line : mark) EXPECT_NEAR(attr(*line, "y1"), s.depth.to_picture(30), 0.006);

  // 0.52 over 1.04 km/s: exactly twice, drawn to scale, its value beside its line; 10 m of layers
  // and the mark at 30 m all the same.
  Profile q = example();
  q.halfspace_vs = 1.04f;
  q.layers.resize(1);
  q.layers[0].thickness = 10.0f;
  q.layers[0].vs = 0.52f;
  const ProfileScales qs = stackgen::profile_scales(q);
  EXPECT_FALSE(qs.halfspace_off);
  EXPECT_GE(qs.vs.hi, 1040);
  EXPECT_GT(qs.depth.hi, 30);
  const XmlElement qroot = parse_ok(stackgen::profile_svg(q));
  EXPECT_EQ(testing_support::find_id(qroot, "vs-far-axis"), nullptr);
  EXPECT_EQ(testing_support::find_id(qroot, "vs-break"), nullptr);
  const std::vector<const XmlElement*> label = children_of(qroot, "halfspace-vs");
  ASSERT_EQ(label.size(), 1u);
  EXPECT_EQ(label[0]->text, "halfspace 1040 m/s");
  EXPECT_NEAR(attr(*label[0], "x"), qs.vs.to_picture(1040) - 5, 0.006) << "beside its line, on the left";
  // Where one line does not fit left of the break (a warnings column narrows the panels): two.
  p.marks = {{1, "a warning"}};
  p.halfspace_vs = 3.21f;
  std::vector<std::string> lines;
  const XmlElement narrow = parse_ok(stackgen::profile_svg(p));
  for (const XmlElement* e : children_of(narrow, "halfspace-vs")) lines.push_back(e->text);
  EXPECT_EQ(lines, (std::vector<std::string>{"halfspace", "3210 m/s"}));
  EXPECT_EQ(children_of(qroot, "depth-mark").size(), 3u);
}

// --------------------------------------------------------------------------------------------------
// Rendering in a browser: headless Chromium (Debian's chromium; scripts/setup installs it), started
// once for every kind of model. A page of the test's own (the pictures carry no script) loads each
// picture as an image, reads its size and the box of its ink (every pixel darker than 200 in a
// channel) from a canvas, and sets it inline to measure the box the browser lays out for each text;
// the results come back in the page's DOM (--dump-dom). The same sizes and ink boxes, within 2 px,
// as rsvg-convert's; every text inside the canvas.

std::string chromium() {
  if (const char* set = std::getenv("STACKGEN_CHROMIUM"); set != nullptr && *set != '\0') return set;
  for (const char* name : {"chromium", "chromium-browser"}) {
    if (std::string path = find_program(name); !path.empty()) return path;
  }
  return "";
}

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

// The box of the ink of a rendering: x0, y0, x1, y1 (inclusive), or -1s for none.
std::array<int, 4> ink_box(const testing_support::PngImage& img) {
  std::array<int, 4> b = {img.width, img.height, -1, -1};
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const auto px = img.pixel(x, y);
      if (px[0] >= 200 && px[1] >= 200 && px[2] >= 200) continue;
      b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
    }
  }
  return b;
}

constexpr std::string_view kPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><script src="pictures.js"></script></head>
<body style="margin:0"><pre id="out">not run</pre><script>
function text(b64) {
  const s = atob(b64), a = new Uint8Array(s.length);
  for (let i = 0; i < s.length; ++i) a[i] = s.charCodeAt(i);
  return new TextDecoder().decode(a);
}
async function measure(b64) {
  const img = new Image();
  img.src = "data:image/svg+xml;base64," + b64;
  await img.decode();
  const w = img.naturalWidth, h = img.naturalHeight;
  const c = document.createElement("canvas");
  c.width = w; c.height = h;
  const g = c.getContext("2d");
  g.fillStyle = "#fff"; g.fillRect(0, 0, w, h); g.drawImage(img, 0, 0);
  const d = g.getImageData(0, 0, w, h).data;
  let x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (let y = 0; y < h; ++y) for (let x = 0; x < w; ++x) {
    const i = 4 * (y * w + x);
    if (d[i] >= 200 && d[i + 1] >= 200 && d[i + 2] >= 200) continue;
    x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
  }
  const svg = document.importNode(new DOMParser().parseFromString(text(b64), "image/svg+xml").documentElement, true);
  document.body.appendChild(svg);
  const r = svg.getBoundingClientRect(), outside = [];
  let texts = 0;
  for (const t of svg.querySelectorAll("text")) {
    const b = t.getBoundingClientRect();
    if (b.width === 0) continue;
    ++texts;
    if (b.left < r.left - 0.5 || b.right > r.right + 0.5 || b.top < r.top - 0.5 || b.bottom > r.bottom + 0.5)
      outside.push(t.textContent + " at " + (b.left - r.left).toFixed(1) + ".." + (b.right - r.left).toFixed(1) +
                   " x " + (b.top - r.top).toFixed(1) + ".." + (b.bottom - r.top).toFixed(1));
  }
  svg.remove();
  return [w, h, x0, y0, x1, y1, texts, outside.join(" | ")].join("\t");
}
(async () => {
  const lines = [];
  for (const b64 of pictures) lines.push(await measure(b64));
  document.getElementById("out").textContent = lines.join("\n");
})().catch(e => { document.getElementById("out").textContent = "failed: " + e; });
</script></body></html>
)";

// The lines the page writes, one per picture (size, ink box, texts measured, texts outside), or a
// failure added and none.
std::vector<std::string> measure_in_chromium(const std::string& browser,
                                             const std::vector<std::string>& svgs) {
  testing_support::ScratchDir dir;
  std::string js = "const pictures = [\n";
  for (const std::string& svg : svgs) js += "\"" + base64(svg) + "\",\n";
  js += "];\n";
  testing_support::write_file(dir.file("pictures.js"), js);
  testing_support::write_file(dir.file("page.html"), std::string(kPage));

  // One start of the browser, with the flags that keep it off the network and its profile in the
  // scratch folder; --no-sandbox only where it must run as root, which the sandbox refuses.
  const std::string out = dir.file("dom.html");
  std::vector<std::string> args = {browser,
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + dir.file("profile"),
                                   "--virtual-time-budget=60000",
                                   "--dump-dom",
                                   "file://" + dir.file("page.html")};
  if (::geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(fd, 1);
    ::dup2(null, 2);
    ::dup2(null, 0);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(browser.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  for (int waited = 0;; ++waited) {  // at most 120 s, then the browser is stopped
    if (::waitpid(pid, &status, WNOHANG) == pid) break;
    if (waited == 1200) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "chromium did not finish in 120 s";
      return {};
    }
    ::usleep(100 * 1000);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "chromium ended with status " << status;
    return {};
  }
  const std::string dom = testing_support::read_file(out);
  const std::size_t from = dom.find("<pre id=\"out\">"), to = dom.find("</pre>");
  if (from == std::string::npos || to == std::string::npos || to < from) {
    ADD_FAILURE() << "no results in the page: " << dom.substr(0, 2000);
    return {};
  }
  std::string body = dom.substr(from + 14, to - from - 14);
  for (const auto& [entity, c] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
    for (std::size_t at = 0; (at = body.find(entity, at)) != std::string::npos; at += 1)
      body.replace(at, std::strlen(entity), c);
  }
  std::vector<std::string> lines;
  for (std::size_t at = 0; at <= body.size();) {
    const std::size_t end = std::min(body.find('\n', at), body.size());
    lines.push_back(body.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Every kind of model renders with rsvg-convert, shows its warnings in red, and (where Chromium is
// installed) renders in a browser to the same size and ink box, every text laid out inside.
TEST(ProfileSvgRender, EveryKindOfModelRendersShowsItsWarningsInRedAndABrowserAgrees) {
  const std::string rsvg = rsvg_convert();
  if (rsvg.empty()) GTEST_SKIP() << "rsvg-convert is not installed (apt-get install librsvg2-bin)";
  const std::vector<Named> kinds = all_kinds();
  std::vector<std::string> svgs;
  std::vector<testing_support::PngImage> images;
  for (const Named& m : kinds) {
    SCOPED_TRACE(m.name);
    svgs.push_back(stackgen::profile_svg(m.p));
    images.push_back(render(rsvg, svgs.back()));
    const testing_support::PngImage& img = images.back();
    ASSERT_EQ(img.error, "");
    int ink = 0, red = 0;
    for (int y = 0; y < img.height; ++y) {
      for (int x = 0; x < img.width; ++x) {
        const auto px = img.pixel(x, y);
        ink += px[0] < 200 || px[1] < 200 || px[2] < 200;
        red += is_red(px);
      }
    }
    EXPECT_GT(ink, 900 * 720 / 100) << "the picture is (nearly) blank";
    const bool marked = svgs.back().find("id=\"marks\"") != std::string::npos;
    if (marked) {
      EXPECT_GT(red, 20) << "warnings not shown in red";
    } else {
      EXPECT_EQ(red, 0);
    }
  }

  const std::string browser = chromium();
  if (browser.empty()) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true")
      ADD_FAILURE() << "chromium is not installed (scripts/setup installs it)";
    GTEST_SKIP() << "chromium is not installed (apt-get install chromium): rendered with rsvg-convert only";
  }
  const std::vector<std::string> lines = measure_in_chromium(browser, svgs);
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  ASSERT_EQ(lines.size(), kinds.size()) << all;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    SCOPED_TRACE(kinds[i].name);
    std::vector<std::string> f;
    for (std::size_t at = 0; at <= lines[i].size();) {
      const std::size_t end = std::min(lines[i].find('\t', at), lines[i].size());
      f.push_back(lines[i].substr(at, end - at));
      at = end + 1;
    }
    ASSERT_EQ(f.size(), 8u) << lines[i];
    const testing_support::PngImage& img = images[i];
    EXPECT_EQ(std::stoi(f[0]), img.width) << "width";
    EXPECT_EQ(std::stoi(f[1]), img.height) << "height";
    const std::array<int, 4> ink = ink_box(img);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(std::stoi(f[2 + k]), ink[k], 2) << "ink box, side " << k;
    EXPECT_GE(std::stoi(f[6]), 20) << "texts measured";
    EXPECT_EQ(f[7], "") << "texts outside the canvas";
  }
}

}  // namespace
