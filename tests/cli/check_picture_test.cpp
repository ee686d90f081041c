// The picture of `--check --svg`: the profile the check read, its warnings marked at their layers,
// written where the user asks, and never onto an input file.
#include "check/check_picture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/check_command.h"
#include "support/check_layers.h"
#include "support/scratch_dir.h"
#include "support/xml_check.h"

namespace stackgen::check {
namespace {

namespace fs = std::filesystem;
using testing_support::layer_of;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

const fs::path kExamples = fs::path(STACKGEN_SOURCE_DIR) / "examples";

TEST(PictureProfile, WarningsAreMarkedAtTheirLayerAndMaterialsNameThem) {
  Model m;
  m.title1 = "Site A";
  m.layers = {layer_of(1, 7, 4.0f, 0.18f, 1.8f, 10.0f), layer_of(2, 8, 0.0f, 8.0f, 0.3f, 0.9f)};
  m.halfspace_vs = 1200.0f;
  const std::vector<Warning> found = {
      {"model.txt", 8, 68, "layer 2: the thickness is blank", "value-not-positive", 2, {}},
      {"model.txt", 2, 23, "the halfspace Vs 1200 is above 10", "vs-implausible", kHalfspace, {}},
      {"stackgen.ctl", 12, 7, "section 5: more values than are read", "extra-value", kNoLayer, {}},
  };
  Warning stop{"model.txt", 10, 1, "layer 3 (line 10): the file ends after line 9", "", 3, {}};
  m.layers[0].name = "silty sand";
  m.layers[1].name = "12.0   -----";  // no material: a depth and a rule
  const Profile p = profile_of(m, found, stop);
  EXPECT_EQ(p.title1, "Site A");
  EXPECT_EQ(p.layers[0].name, "silty sand");
  EXPECT_EQ(p.layers[1].name, "");
  ASSERT_EQ(p.layers.size(), 2u);
  EXPECT_EQ(p.layers[1].number, 2);
  EXPECT_EQ(p.layers[1].vs, 8.0f);
  EXPECT_EQ(p.halfspace_vs, 1200.0f);
  ASSERT_EQ(p.marks.size(), 4u);
  EXPECT_EQ(p.marks[0].layer, 2);
  EXPECT_EQ(p.marks[0].text, "the thickness is blank");  // the picture names the layer itself
  EXPECT_EQ(p.marks[1].layer, kHalfspace);
  EXPECT_EQ(p.marks[2].layer, -1);  // the control file's warning: the model as a whole
  EXPECT_EQ(p.marks[3].layer, 3);   // the layer the conversion stops at: marked at the base of layer 2
  EXPECT_EQ(p.marks[3].text, "the conversion would stop here: layer 3 (line 10): the file ends after line 9");
  EXPECT_EQ(p.stopped_at, 3);
  EXPECT_EQ(profile_of(m, found, std::nullopt).stopped_at, 0);
}

// `stackgen --check --svg NAME` on the example in a scratch directory: the status, and what the
// directory holds afterwards.
struct Outcome {
  int status = -1;
  std::string err;
  std::vector<std::string> names;
  std::string svg;
};

std::string example_model() { return read_file((kExamples / "model.txt").string()); }

const std::string kOlderOutput = "an older output file\r\n";

Outcome check_with_picture(const std::string& svg_name, const std::string& model = example_model(),
                           bool older_output = false, bool file_units = false,
                           const std::string& control = "") {
  ScratchDir dir;
  if (control.empty())
    fs::copy(kExamples / "stackgen.ctl", dir.path() / "stackgen.ctl");
  else
    write_file(dir.file("stackgen.ctl"), control);
  write_file(dir.file("model.txt"), model);
  if (older_output) write_file(dir.file("stackgen.out"), kOlderOutput);
  Outcome o;
  o.status = testing_support::in_directory(dir.path(), [&] {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    const int err = ::open(".err", O_WRONLY | O_CREAT, 0644);
    return check_files({"stackgen.ctl"}, recio::Console{in, out, err}, recio::native_system(), svg_name, "",
                       {}, false, false, file_units);
  });
  o.err = read_file(dir.file(".err"));
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().filename() != ".err") o.names.push_back(e.path().filename().string());
  std::sort(o.names.begin(), o.names.end());
  if (fs::is_regular_file(dir.path() / svg_name)) o.svg = read_file(dir.file(svg_name));
  return o;
}

// The texts of the elements under the one with `id` (itself included), in document order.
std::vector<std::string> texts_of(const testing_support::XmlElement& root, const char* id) {
  std::vector<std::string> out;
  const testing_support::XmlElement* e = testing_support::find_id(root, id);
  if (e == nullptr) return out;
  testing_support::for_each_element(*e, [&](const testing_support::XmlElement& t) {
    if (t.name == "text") out.push_back(t.text);
  });
  return out;
}

double number_attr(const testing_support::XmlElement& e, const char* key) {
  const std::string* v = e.attribute(key);
  return v == nullptr ? -1 : std::stod(*v);
}

// The x of each step of the Vs line (after M and each H), read as Vs by the picture's own tick
// labels of the Vs axis (the first axis): its first and its last tick.
std::vector<double> vs_steps(const testing_support::XmlElement& root) {
  const testing_support::XmlElement* axis = nullptr;
  testing_support::for_each_element(root, [&](const testing_support::XmlElement& e) {
    const std::string* c = e.attribute("class");
    if (axis == nullptr && c != nullptr && *c == "axis") axis = &e;
  });
  std::vector<std::pair<double, double>> ticks;  // (x, value)
  testing_support::for_each_element(*axis, [&](const testing_support::XmlElement& e) {
    if (e.name == "text" && e.attribute("font-size") == nullptr)
      ticks.push_back({number_attr(e, "x"), std::stod(e.text)});
  });
  const auto [x0, v0] = ticks.front();
  const auto [x1, v1] = ticks.back();
  std::vector<double> steps;
  const std::string d = *testing_support::find_id(root, "vs-line")->attribute("d");
  for (std::size_t i = 0; i < d.size(); ++i) {
    if (d[i] == 'M' || d[i] == 'H')
      steps.push_back(v0 + (std::stod(d.substr(i + 1)) - x0) / (x1 - x0) * (v1 - v0));
  }
  return steps;
}

// The example as a figure for a report: its materials beside their numbers, Vs in m/s (180, 300,
// 520), damping as the ratio (Q 10, 15, 25: 5, 3.33, 2 %), the halfspace's 2500 m/s written in its
// band past a break of the Vs axis, and the 30 m mark; in the file's units on request.
TEST(PictureFile, TheExampleIsAFigureForAReport) {
  const Outcome o = check_with_picture("profile.svg");
  ASSERT_EQ(o.status, 0);
  const testing_support::XmlDocument doc = testing_support::parse_xml(o.svg);
  ASSERT_EQ(doc.error, "");
  EXPECT_EQ(texts_of(doc.root, "layer-names"),
            (std::vector<std::string>{"silty sand", "dense sand", "gravel"}));
  EXPECT_EQ(texts_of(doc.root, "layer-numbers"), (std::vector<std::string>{"1", "2", "3"}));
  const std::vector<double> vs = vs_steps(doc.root);
  ASSERT_EQ(vs.size(), 4u);  // three layers and the halfspace, past the break
  EXPECT_NEAR(vs[0], 180, 1);
  EXPECT_NEAR(vs[1], 300, 1);
  EXPECT_NEAR(vs[2], 520, 1);
  EXPECT_EQ(texts_of(doc.root, "damping-labels"), (std::vector<std::string>{"5 %", "3.33 %", "2 %"}));
  EXPECT_EQ(texts_of(doc.root, "halfspace-vs"), std::vector<std::string>{"halfspace 2500 m/s"});
  EXPECT_EQ(texts_of(doc.root, "vs-far-axis"), std::vector<std::string>{"2500"});
  EXPECT_NE(testing_support::find_id(doc.root, "vs-break"), nullptr);
  EXPECT_NE(testing_support::find_id(doc.root, "depth-mark"), nullptr);
  EXPECT_NE(o.svg.find(">Vs (m/s)<"), std::string::npos);
  EXPECT_NE(o.svg.find(">density (kg/m\u00B3)<"), std::string::npos);
  EXPECT_NE(o.svg.find(">damping ratio (%)<"), std::string::npos);

  const Outcome f = check_with_picture("profile.svg", example_model(), false, true);
  ASSERT_EQ(f.status, 0);
  const testing_support::XmlDocument file = testing_support::parse_xml(f.svg);
  const std::vector<double> km = vs_steps(file.root);
  ASSERT_EQ(km.size(), 4u);
  EXPECT_NEAR(km[0], 0.18, 0.001);
  EXPECT_NEAR(km[2], 0.52, 0.001);
  EXPECT_EQ(texts_of(file.root, "damping-labels"), (std::vector<std::string>{"Q 10", "Q 15", "Q 25"}));
  EXPECT_EQ(texts_of(file.root, "halfspace-vs"), std::vector<std::string>{"halfspace 2.5 km/s"});
  EXPECT_NE(f.svg.find(">density (g/cm3)<"), std::string::npos);
}

// The picture of every end-to-end case's control file (its standard input answering a prompt): every
// text inside the canvas.
TEST(PictureFile, EveryTextOfEveryFixturesPictureStaysInsideTheCanvas) {
  const fs::path e2e = fs::path(STACKGEN_SOURCE_DIR) / "tests" / "e2e";
  std::size_t pictures = 0;
  for (const char* set : {"cases", "cli_cases"}) {
    for (const auto& c : fs::directory_iterator(e2e / set)) {
      if (!fs::is_directory(c.path() / "in")) continue;
      for (const auto& f : fs::directory_iterator(c.path() / "in")) {
        if (f.path().extension() != ".ctl") continue;
        SCOPED_TRACE(c.path().filename().string() + "/" + f.path().filename().string());
        ScratchDir dir;
        fs::copy(c.path() / "in", dir.path(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        const fs::path stdin_file = c.path() / "stdin";
        testing_support::in_directory(dir.path(), [&] {
          const int in = ::open(fs::exists(stdin_file) ? stdin_file.c_str() : "/dev/null", O_RDONLY);
          const int out = ::open("/dev/null", O_WRONLY);
          const int status = check_files({f.path().filename().string()}, recio::Console{in, out, out},
                                         recio::native_system(), "picture-of-the-case.svg");
          ::close(in);
          ::close(out);
          return status;
        });
        if (!fs::exists(dir.path() / "picture-of-the-case.svg")) continue;  // refused: the run's own name
        ++pictures;
        const testing_support::XmlDocument doc =
            testing_support::parse_xml(read_file((dir.path() / "picture-of-the-case.svg").string()));
        ASSERT_EQ(doc.error, "");
        EXPECT_EQ(testing_support::texts_outside(doc.root).outside, std::vector<std::string>{});
      }
    }
  }
  EXPECT_GE(pictures, 50u);
}

TEST(PictureFile, TheExampleIsDrawnAndNothingElseIsWritten) {
  const Outcome o = check_with_picture("profile.svg");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.names, (std::vector<std::string>{"model.txt", "profile.svg", "stackgen.ctl"}));
  const testing_support::XmlDocument doc = testing_support::parse_xml(o.svg);
  EXPECT_EQ(doc.error, "");
  EXPECT_NE(o.svg.find("Site A: three soil layers over weathered rock"), std::string::npos);
  EXPECT_NE(o.svg.find("id=\"vs-line\""), std::string::npos);
  EXPECT_EQ(o.svg.find("class=\"mark\""), std::string::npos);  // a clean check marks nothing
}

TEST(PictureFile, AWarningOfTheCheckIsMarked) {
  // Layer 3's density written as 0.20: not plausible in g/cm3, a warning that belongs to layer 3.
  std::string model = example_model();
  const std::size_t line9 = model.find("    3  gravel");
  ASSERT_NE(line9, std::string::npos);
  model.replace(model.find("2.00", line9), 4, "0.20");
  const Outcome o = check_with_picture("p.svg", model);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(testing_support::parse_xml(o.svg).error, "");
  EXPECT_NE(o.svg.find("class=\"mark\"><title>layer 3: "), std::string::npos) << o.svg;
}

TEST(PictureFile, AModelTheConversionStopsInEndsWhereItsReadingStops) {
  // Layer 2's Vs "0.3x0": the conversion stops there, after layer 1 (0-4 m). The picture draws layer
  // 1, no halfspace below it (the layers between are unknown: the band is "not read", and neither the
  // halfspace's Vs nor the axis break that its 2500 m/s would bring is drawn), the stop's mark at 4 m.
  std::string model = example_model();
  const std::size_t line8 = model.find("    2  dense sand");
  ASSERT_NE(line8, std::string::npos);
  model.replace(model.find("0.300", line8), 5, "0.3x0");
  const Outcome o = check_with_picture("p.svg", model);
  EXPECT_EQ(o.status, 4);
  const testing_support::XmlDocument doc = testing_support::parse_xml(o.svg);
  EXPECT_EQ(doc.error, "");
  EXPECT_EQ(testing_support::texts_outside(doc.root).outside, std::vector<std::string>{});
  for (const char* shown :
       {"id=\"not-read\"", ">not read<", ">1 layer read: the conversion stops at layer 2<",
        ">2: reading stops here<", "<title>layer 2: the conversion would stop here: "})
    EXPECT_NE(o.svg.find(shown), std::string::npos) << shown;
  for (const char* absent : {"id=\"halfspace\"", "id=\"halfspace-vs\"", ">halfspace<", "over the halfspace"})
    EXPECT_EQ(o.svg.find(absent), std::string::npos) << absent;
  EXPECT_EQ(o.svg.find(">2500<"), std::string::npos);             // no far Vs axis for the halfspace
  EXPECT_EQ(o.svg.find("id=\"depth-mark\""), std::string::npos);  // no Vs30 of a model read in part

  // A stop before any layer line (line 2's halfspace Vs, the count, a section of the control file):
  // no layer, no halfspace, the stop at the top, the place named below the column.
  struct Before {
    const char* name;
    const char* from;
    const char* to;
    bool control;
    const char* place;
  };
  for (const Before& b : {Before{"line 2", "2.500", "2.5x0", false, "model.txt line 2"},
                          Before{"the count", "   3\n", "   x\n", false, "model.txt line 5"},
                          Before{"section 6", "  1.0\n", "  1.0x\n", true, "stackgen.ctl line 14"}}) {
    SCOPED_TRACE(b.name);
    std::string text = b.control ? read_file((kExamples / "stackgen.ctl").string()) : example_model();
    ASSERT_NE(text.find(b.from), std::string::npos);
    text.replace(text.find(b.from), std::string_view(b.from).size(), b.to);
    const Outcome stopped = b.control ? check_with_picture("p.svg", example_model(), false, false, text)
                                      : check_with_picture("p.svg", text);
    EXPECT_NE(stopped.status, 0);
    EXPECT_EQ(testing_support::parse_xml(stopped.svg).error, "");
    for (const std::string& shown : {std::string(">no layer read: the conversion stops at ") + b.place + "<",
                                     std::string(">reading stops here<"), std::string("id=\"not-read\"")})
      EXPECT_NE(stopped.svg.find(shown), std::string::npos) << shown << "\n" << stopped.svg;
    for (const char* absent : {"id=\"halfspace\"", "id=\"halfspace-vs\"", "id=\"vs-line\" d=\"M"})
      EXPECT_EQ(stopped.svg.find(absent), std::string::npos) << absent;
  }
}

TEST(PictureFile, NeverOntoAnInputAndAFailureIsReported) {
  struct Case {
    std::string name;
    int status;
    std::string err;
  };
  // clang-format off
  const Case cases[] = {
      {"model.txt",       8,  "stackgen: model.txt: the picture would overwrite the model file model.txt\n"},
      {"./stackgen.ctl",  8,  "stackgen: ./stackgen.ctl: the picture would overwrite the control file stackgen.ctl\n"},
      {"none/p.svg",      12, "stackgen: none/p.svg: cannot write the picture (No such file or directory)\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const Outcome o = check_with_picture(c.name);
    EXPECT_EQ(o.status, c.status) << c.name;
    EXPECT_EQ(o.err, c.err) << c.name;
    EXPECT_EQ(o.names, (std::vector<std::string>{"model.txt", "stackgen.ctl"})) << c.name;
  }
  EXPECT_EQ(check_with_picture("model.txt").svg, example_model());
  // The output file a run would write: the check leaves it as it is, the picture too.
  const Outcome o = check_with_picture("stackgen.out", example_model(), true);
  EXPECT_EQ(o.status, 8);
  EXPECT_EQ(o.err, "stackgen: stackgen.out: the picture would overwrite the output file stackgen.out\n");
  EXPECT_EQ(o.svg, kOlderOutput);
}

}  // namespace
}  // namespace stackgen::check
