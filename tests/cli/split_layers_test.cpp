// `stackgen --split-layers`, end to end with the built program: the split model checks clean,
// converts, keeps the site's figures and its transfer function; the refusals write nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Outcome;
using testing_support::ScratchDir;

const fs::path kExamples = fs::path(STACKGEN_SOURCE_DIR) / "examples";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

Outcome run(const ScratchDir& dir, std::vector<std::string> args) {
  testing_support::RunOptions opt;
  opt.args = std::move(args);
  return testing_support::run_program(dir.path(), opt);
}

// The example's control file converting `model` (to `model`.out).
std::string control_for(const std::string& model) {
  std::string ctl = slurp(kExamples / "stackgen.ctl");
  const std::size_t at = ctl.find("model.txt\n");
  ctl.replace(at, 10, model + "\n");
  const std::size_t out = ctl.find("stackgen.out\n");
  ctl.replace(out, 13, model + ".out\n");
  return ctl;
}

// 30 layers of 1 to 4 m with Vs rising from 160 to 450 m/s, a depth column, over 1.2 km/s.
std::string thirty_layers() {
  std::string s =
      "Site C: thirty layers (Vs km/s, density g/cm3)\n"
      "Halfspace Vs, density      1.200      2.300 third value (cols 81-86):              0.0\n"
      "\nLayers above the halfspace\nNumber of layers:                  30\n"
      "layer  material                                          depth(m)    thick(m)         Vs    density"
      "          Q\n";
  double top = 0;
  for (int i = 1; i <= 30; ++i) {
    const double h = 1 + i % 4;
    char line[200];
    std::snprintf(line, sizeof line, "%5d  %-50s%-9.1f %10.1f %10.3f %10.2f %10.1f\n", i, "clayey silt", top,
                  h, 0.15 + 0.01 * i, 1.8 + 0.01 * i, 10.0 + i % 5);
    s += line;
    top += h;
  }
  return s;
}

// Three thin soft layers, whose sub-layers at 1000 Hz need more digits than columns 68-77 hold
// (0.316798 m in 42 is 0.0075428095 m): written to the nearest text that fits.
std::string thin_layers() {
  std::string s =
      "Site D: thin soft layers (Vs km/s, density g/cm3)\n"
      "Halfspace Vs, density      0.800      2.100 third value (cols 81-86):              0.0\n"
      "\nLayers above the halfspace\nNumber of layers:                   3\n"
      "layer  material                                          depth(m)    thick(m)         Vs    density"
      "          Q\n";
  const double thickness[] = {0.316798, 0.8, 1.2}, vs[] = {0.0304, 0.05, 0.1};
  double top = 0;
  for (int i = 0; i < 3; ++i) {
    char line[200];
    std::snprintf(line, sizeof line, "%5d  %-50s%-9.4f %10.6f %10.4f %10.2f %10.1f\n", i + 1, "peat", top,
                  thickness[i], vs[i], 1.2, 20.0);
    s += line;
    top += thickness[i];
  }
  return s;
}

// The numbers of a CSV line after its first field.
std::vector<double> csv_numbers(const std::string& line) {
  std::vector<double> out;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, ',');)
    out.push_back(cell.empty() ? NAN : std::atof(cell.c_str()));
  return out;
}

// Split, then: the split model checks clean with --fmax (every layer within the rule) and converts;
// the summary's figures (H, Vs30, the classes, T0, f0, its amplification, the second peak) are the
// original's to the printed digit; the transfer function is the original's to 1e-5 at every point.
TEST(SplitLayers, TheSplitModelChecksCleanConvertsAndKeepsTheSite) {
  struct Case {
    const char* scenario;
    std::string model;
    const char* hz;
    int layers;  // of the split model
  };
  const Case cases[] = {
      {"the shipped example at 25 Hz", slurp(kExamples / "model.txt"), "25", 9},
      {"thirty layers at 25 Hz", thirty_layers(), "25", 42},
      {"thin layers at 1000 Hz, rounded to the columns", thin_layers(), "1000", 154},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    ScratchDir dir;
    put(dir.path() / "model.txt", c.model);
    put(dir.path() / "a.ctl", control_for("model.txt"));
    put(dir.path() / "b.ctl", control_for("split.txt"));
    const Outcome split = run(dir, {"--split-layers", c.hz, "model.txt", "split.txt"});
    ASSERT_EQ(split.status, 0) << split.err;
    EXPECT_EQ(split.err, "");
    EXPECT_NE(split.out.find("stackgen: split.txt: " + std::to_string(c.layers) + " layers from the "),
              std::string::npos)
        << split.out;
    EXPECT_EQ(slurp(dir.path() / "model.txt"), c.model);

    const Outcome check = run(dir, {"--check", "--fmax", c.hz, "b.ctl"});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(run(dir, {"b.ctl"}).status, 0);
    EXPECT_TRUE(fs::exists(dir.path() / "split.txt.out"));

    const Outcome summary = run(dir, {"--summary", "a.ctl", "b.ctl"});
    ASSERT_EQ(summary.status, 0) << summary.out;
    std::stringstream lines(summary.out);
    std::string header, a, b;
    std::getline(lines, header);
    std::getline(lines, a);
    std::getline(lines, b);
    // file,layers,H_m,...,second_peak_Hz | fmax_min_Hz differs, as it should.
    const std::size_t fmax_at = header.find(",fmax_min_Hz");
    const auto figures = [&](const std::string& line) {
      std::string rest = line.substr(line.find(',') + 1);
      rest = rest.substr(rest.find(',') + 1);  // past the count of layers
      const std::size_t commas = static_cast<std::size_t>(
          std::count(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(fmax_at), ',') - 2);
      std::size_t at = 0;
      for (std::size_t k = 0; k < commas; ++k) at = rest.find(',', at) + 1;
      return rest.substr(0, at);
    };
    EXPECT_EQ(figures(a), figures(b)) << summary.out;
    EXPECT_NE(b.find("," + std::to_string(c.layers) + ","), std::string::npos) << b;

    ASSERT_EQ(run(dir, {"--check", "--transfer", "a.csv", "a.ctl"}).status, 0);
    ASSERT_EQ(run(dir, {"--check", "--transfer", "b.csv", "b.ctl"}).status, 0);
    std::stringstream ta(slurp(dir.path() / "a.csv")), tb(slurp(dir.path() / "b.csv"));
    std::size_t points = 0;
    for (std::string la, lb; std::getline(ta, la) && std::getline(tb, lb); ++points) {
      if (points == 0) continue;
      const std::vector<double> x = csv_numbers(la), y = csv_numbers(lb);
      ASSERT_EQ(x.size(), 3u);
      ASSERT_EQ(y.size(), 3u);
      for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(x[k], y[k], 1e-5 * x[k]) << la << " | " << lb;
    }
    EXPECT_GT(points, 600u);
  }
}

// The lines around the layers stay byte for byte: CR LF line ends, a name that fills its columns (cut
// for the suffix), no depth column (columns 58-66 left as they are), a line after the layers.
TEST(SplitLayers, EverythingButTheLayerLinesStaysAsItWas) {
  std::string model = slurp(kExamples / "model.txt");
  const std::string name49(49, 'n');
  const std::string first = "silty sand" + std::string(40, ' ') + "0.0";  // columns 8-60 of layer 1
  ASSERT_NE(model.find(first), std::string::npos);
  model.replace(model.find(first), first.size(), name49 + "    ");  // and no depth in 58-66
  for (std::size_t at = 0; (at = model.find('\n', at)) != std::string::npos; at += 2) model.insert(at, "\r");
  model += "\r\n";  // a blank line after the layers (a line of text there is a warning of the check)
  ScratchDir dir;
  put(dir.path() / "model.txt", model);
  const Outcome o = run(dir, {"--split-layers", "25", "model.txt", "split.txt"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string split = slurp(dir.path() / "split.txt");
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < split.size();) {
    const std::size_t end = split.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "a line without CR LF at byte " << at;
    lines.push_back(split.substr(at, end - at));
    at = end + 2;
  }
  // At 25 Hz each layer in 3 (1.80, 3.00 and 5.20 m at most): 6 + 9 + 1 lines.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[4], "Number of layers:                   9");
  EXPECT_EQ(lines[6].substr(7, 49), std::string(43, 'n') + " (1/3)");  // cut for its suffix
  EXPECT_EQ(lines[6].substr(56, 4), "    ");
  EXPECT_EQ(lines[9].substr(0, 23), "    4  dense sand (1/3)");
  EXPECT_EQ(lines[10].substr(57, 9), "4.0      ");  // no depth column: the layer's own bytes
  EXPECT_EQ(lines[10].substr(67, 10), " 2.6666667");
  EXPECT_EQ(lines[10].substr(77), "      0.300       1.90       15.0");
  EXPECT_EQ(lines[15], "");
  std::stringstream in(model);
  for (std::size_t i = 0; i < 6; ++i) {
    std::string line;
    std::getline(in, line);
    if (i != 4) {
      EXPECT_EQ(lines[i] + "\r", line) << "line " << i + 1;
    }
  }
}

// Names beyond the 60 characters of a control file's name entry: the check holds the model under a
// name of its own, and its lines name the user's file.
TEST(SplitLayers, NamesLongerThanAControlFileHolds) {
  ScratchDir dir;
  const std::string model(70, 'm'), split(70, 's');
  put(dir.path() / model, slurp(kExamples / "model.txt"));
  const Outcome o = run(dir, {"--split-layers", "25", model, split});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::exists(dir.path() / split));
  std::string warned = slurp(kExamples / "model.txt");
  warned.replace(warned.find("     0.300"), 10, "     300.0");
  put(dir.path() / model, warned);
  const Outcome w = run(dir, {"--split-layers", "25", model, "other.txt"});
  EXPECT_EQ(w.status, 8);
  EXPECT_NE(w.err.find("\n  " + model + ":8:79: layer 2: the Vs 300"), std::string::npos) << w.err;
}

// Each refusal and usage error writes nothing and leaves the model as it was.
TEST(SplitLayers, RefusalsAndUsageErrorsWriteNothing) {
  const std::string example = slurp(kExamples / "model.txt");
  std::string warned = example;  // layer 2's Vs in m/s: a warning of the check
  warned.replace(warned.find("     0.300"), 10, "     300.0");
  std::string thick =
      example;  // layer 3 of 1250 m: 0.026 m at most (0.05 x 520 / 1000): 445 + 534 + 48077 sub-layers
  thick.replace(thick.find("      12.5"), 10, "    1250.0");
  struct Case {
    const char* scenario;
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {"a frequency of 0",
       {"--split-layers", "0", "model.txt", "s.txt"},
       2,
       "takes a frequency in Hz above 0 and at most 1000: '0'"},
      {"a negative frequency", {"--split-layers", "-5", "model.txt", "s.txt"}, 2, "'-5'"},
      {"not a number", {"--split-layers", "25Hz", "model.txt", "s.txt"}, 2, "'25Hz'"},
      {"above 1000 Hz", {"--split-layers", "1001", "model.txt", "s.txt"}, 2, "'1001'"},
      {"a fraction below 0.05",
       {"--split-layers", "25", "model.txt", "s.txt", "--wave-fraction", "0.04"},
       2,
       "from 0.05 to 0.5: '0.04'"},
      {"a fraction above 0.5",
       {"--wave-fraction=0.6", "--split-layers", "25", "model.txt", "s.txt"},
       2,
       "'0.6'"},
      {"a file missing",
       {"--split-layers", "25", "model.txt"},
       2,
       "takes a frequency in Hz, the model file and the file to write"},
      {"another option",
       {"--split-layers", "25", "model.txt", "s.txt", "--check"},
       2,
       "--check does not go with --split-layers, a command of its own"},
      {"over the model file",
       {"--split-layers", "25", "model.txt", "model.txt"},
       8,
       "would overwrite the model file"},
      {"over a file not a model",
       {"--split-layers", "25", "model.txt", "notes.txt"},
       8,
       "would replace a file that is not a model file"},
      {"a model with a warning",
       {"--split-layers", "25", "warned.txt", "s.txt"},
       8,
       "warned.txt: the model does not check clean"},
      {"a model missing",
       {"--split-layers", "25", "none.txt", "s.txt"},
       12,
       "none.txt: cannot be read (No such file or directory)"},
      {"beyond 9999 layers",
       {"--split-layers", "1000", "thick.txt", "s.txt", "--wave-fraction", "0.05"},
       8,
       "the split would need 49056 layers, more than the 9999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    ScratchDir dir;
    put(dir.path() / "model.txt", example);
    put(dir.path() / "warned.txt", warned);
    put(dir.path() / "notes.txt", "my notes\n");
    put(dir.path() / "thick.txt", thick);
    const Outcome o = run(dir, c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(fs::exists(dir.path() / "s.txt"));
    EXPECT_EQ(slurp(dir.path() / "model.txt"), example);
    EXPECT_EQ(slurp(dir.path() / "notes.txt"), "my notes\n");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 4u);
  }
}

}  // namespace
