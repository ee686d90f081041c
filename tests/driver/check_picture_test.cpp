// The picture of `--check --svg`: the profile the check read, its warnings marked at their layers,
// written where the user asks, and never onto an input file.
#include "check/check_picture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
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

TEST(PictureProfile, WarningsAreMarkedAtTheirLayer) {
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
  const Profile p = profile_of(m, found, stop);
  EXPECT_EQ(p.title1, "Site A");
  ASSERT_EQ(p.layers.size(), 2u);
  EXPECT_EQ(p.layers[1].number, 2);
  EXPECT_EQ(p.layers[1].vs, 8.0f);
  EXPECT_EQ(p.halfspace_vs, 1200.0f);
  ASSERT_EQ(p.marks.size(), 4u);
  EXPECT_EQ(p.marks[0].layer, 2);
  EXPECT_EQ(p.marks[0].text, "the thickness is blank");  // the picture names the layer itself
  EXPECT_EQ(p.marks[1].layer, kHalfspace);
  EXPECT_EQ(p.marks[2].layer, -1);  // the control file's warning: the model as a whole
  EXPECT_EQ(p.marks[3].layer, 3);   // a layer the model lacks: shown above the panels
  EXPECT_EQ(p.marks[3].text, "the conversion would stop here: layer 3 (line 10): the file ends after line 9");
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
                           bool older_output = false) {
  ScratchDir dir;
  fs::copy(kExamples / "stackgen.ctl", dir.path() / "stackgen.ctl");
  write_file(dir.file("model.txt"), model);
  if (older_output) write_file(dir.file("stackgen.out"), kOlderOutput);
  Outcome o;
  o.status = testing_support::in_directory(dir.path(), [&] {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    const int err = ::open(".err", O_WRONLY | O_CREAT, 0644);
    return check_files({"stackgen.ctl"}, recio::Console{in, out, err}, recio::native_system(), svg_name);
  });
  o.err = read_file(dir.file(".err"));
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().filename() != ".err") o.names.push_back(e.path().filename().string());
  std::sort(o.names.begin(), o.names.end());
  if (fs::is_regular_file(dir.path() / svg_name)) o.svg = read_file(dir.file(svg_name));
  return o;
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
