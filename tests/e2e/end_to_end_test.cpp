// The built program, run end to end in a temporary directory with real files and standard input.
//
// Each directory under cases/ is one run without arguments:
//   in/      the files the directory holds before the run (control file, model file, older output)
//   stdin    what is typed at the console (absent: nothing, the console is at its end)
//   out/     every file the run creates or changes, with its exact bytes
//   stdout, stderr, status   what the run writes and its exit status (absent: empty, empty, 0)
// After the run the directory must hold exactly the files of in/ with those of out/ laid over them:
// an input file that is not in out/ is unchanged to the byte, and nothing else is left behind.
//
// Each directory under cli_cases/ is the same with one more file, `args`: the run's arguments, one
// per line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCases = fs::path(STACKGEN_SOURCE_DIR) / "tests" / "e2e" / "cases";
const fs::path kCliCases = fs::path(STACKGEN_SOURCE_DIR) / "tests" / "e2e" / "cli_cases";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string slurp_or(const fs::path& p, std::string fallback) { return fs::exists(p) ? slurp(p) : fallback; }

// What a directory holds: each regular file with its bytes, each link with its target, each
// directory as such, by path relative to the directory.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  if (!fs::exists(dir)) return files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = e.path().lexically_relative(dir).string();  // links not followed
    if (e.is_symlink()) {
      files[rel] = "(link to " + fs::read_symlink(e.path()).string() + ")";
    } else if (e.is_directory()) {
      files[rel] = "(directory)";
    } else {
      files[rel] = slurp(e.path());
    }
  }
  return files;
}

using testing_support::Outcome;

// A temporary directory with a working directory for the program; its streams go beside it.
class Scratch {
 public:
  Scratch() {
    std::string tmpl = (fs::temp_directory_path() / "stackgen_e2e.XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
    root_ = tmpl;
    fs::create_directory(work());
  }
  ~Scratch() { fs::remove_all(root_); }
  fs::path work() const { return root_ / "work"; }

  // Runs the program in work() with `input` as its standard input and the arguments `args` (none:
  // the program's name alone, as a user starts it).
  Outcome run(const std::string& input, const std::vector<std::string>& args = {}) const {
    testing_support::RunOptions opt;
    opt.args = args;
    opt.input = input;
    return testing_support::run_program(work(), opt);
  }

 private:
  fs::path root_;
};

std::vector<std::string> case_names(const fs::path& cases) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(cases)) {
    if (e.is_directory()) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The lines of an args file, each one argument.
std::vector<std::string> args_of(const fs::path& file) {
  std::vector<std::string> args;
  std::istringstream in(slurp(file));
  for (std::string line; std::getline(in, line);) args.push_back(line);
  return args;
}

// Runs the case in `dir` and compares the streams, the status and the directory afterwards.
void run_case(const fs::path& dir, const std::vector<std::string>& args) {
  Scratch scratch;
  if (fs::exists(dir / "in")) {
    fs::copy(dir / "in", scratch.work(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  const Outcome o = scratch.run(slurp_or(dir / "stdin", ""), args);

  EXPECT_EQ(o.status, std::stoi(slurp_or(dir / "status", "0")));
  EXPECT_EQ(o.err, slurp_or(dir / "stderr", ""));
  EXPECT_EQ(o.out, slurp_or(dir / "stdout", ""));

  std::map<std::string, std::string> expected = snapshot(dir / "in");
  for (auto& [name, bytes] : snapshot(dir / "out")) expected[name] = bytes;
  const std::map<std::string, std::string> actual = snapshot(scratch.work());
  for (const auto& [name, bytes] : expected) {
    auto it = actual.find(name);
    if (it == actual.end()) {
      ADD_FAILURE() << name << " is missing after the run";
    } else {
      EXPECT_EQ(it->second, bytes) << name << " after the run";
    }
  }
  for (const auto& [name, bytes] : actual) {
    if (!expected.contains(name)) ADD_FAILURE() << name << " was left behind";
  }
}

class Conversion : public ::testing::TestWithParam<std::string> {};

TEST_P(Conversion, WritesExactlyTheExpectedFilesAndStreams) { run_case(kCases / GetParam(), {}); }

INSTANTIATE_TEST_SUITE_P(Cases, Conversion, ::testing::ValuesIn(case_names(kCases)),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

class CommandLine : public ::testing::TestWithParam<std::string> {};

TEST_P(CommandLine, WritesExactlyTheExpectedFilesAndStreams) {
  const fs::path dir = kCliCases / GetParam();
  ASSERT_TRUE(fs::exists(dir / "args")) << "a case under cli_cases/ needs an args file";
  const std::vector<std::string> args = args_of(dir / "args");
  ASSERT_FALSE(args.empty());
  run_case(dir, args);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, ::testing::ValuesIn(case_names(kCliCases)),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The shipped example converts when the user presses Enter, and writes the file the README shows.
TEST(Example, PressingEnterConvertsTheShippedExample) {
  const fs::path examples = fs::path(STACKGEN_SOURCE_DIR) / "examples";
  Scratch scratch;
  for (const char* name : {"stackgen.ctl", "model.txt"}) fs::copy(examples / name, scratch.work() / name);
  const Outcome o = scratch.run("\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "Enter name of control file (cr=stackgen.ctl; ctl-brk to quit): ");
  EXPECT_EQ(slurp(scratch.work() / "stackgen.ctl"), slurp(examples / "stackgen.ctl"));
  EXPECT_EQ(slurp(scratch.work() / "model.txt"), slurp(examples / "model.txt"));
  const std::string written = slurp(scratch.work() / "stackgen.out");
  EXPECT_EQ(written, slurp(fs::path(STACKGEN_SOURCE_DIR) / "tests" / "e2e" / "example.out"));
}

// The shipped example as it stands passes the check without a warning, and the check creates nothing.
TEST(Example, CheckOfTheShippedExampleIsClean) {
  const fs::path examples = fs::path(STACKGEN_SOURCE_DIR) / "examples";
  Scratch scratch;
  for (const char* name : {"stackgen.ctl", "model.txt"}) fs::copy(examples / name, scratch.work() / name);
  const Outcome o = scratch.run("", {"--check"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_NE(o.out.find("\nno warnings\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\nstatus 0\n"), std::string::npos) << o.out;
  EXPECT_EQ(snapshot(scratch.work()).size(), 2u);
  // Its site figures, by hand from the values as read (single precision: 0.18 is 0.180000007):
  //   H = 4 + 8 + 12.5 = 24.5 m
  //   t = 4/180 + 8/300 + 12.5/520 = 0.0222222 + 0.0266667 + 0.0240385 = 0.0729274 s
  //   T0 = 4 t = 0.29171 s -> 0.292
  //   Vs30 = 30 / (t + 5.5/2500) = 30 / 0.0751274 = 399.32 m/s -> 399.3 (the halfspace's 5.5 m)
  //   ASCE 7-16 C (360 to 760), ASCE 7-22 CD (305 to 442), EN 1998-1 B (360 to 800)
  for (const char* line :
       {"\n  H, depth to the halfspace       24.50 m\n", "\n  T0 = 4 H / Vs,avg               0.292 s ",
        "\n  Vs30 = 30 / sum(h/Vs)           399.3 m/s  the halfspace supplies 5.50 m of the 30 m\n",
        "\n  site class by Vs30              ASCE 7-16  C ",
        "\n                                  ASCE 7-22  CD ",
        "\n                                  EN 1998-1  B "})
    EXPECT_NE(o.out.find(line), std::string::npos) << line << "\n" << o.out;
}

// Names beyond ASCII are bytes to the program on Linux, whatever they encode: UTF-8, or bytes of
// code page 1252 that are no UTF-8. Each names its files exactly, on the command line, at the prompt
// and in the control file; the model named in another spelling is refused as the output; the
// diagnostic of a missing control file shows the name's bytes as given.
TEST(Names, BytesBeyondAsciiNameTheirFilesUnchanged) {
  const fs::path examples = fs::path(STACKGEN_SOURCE_DIR) / "examples";
  const std::string expected = slurp(fs::path(STACKGEN_SOURCE_DIR) / "tests" / "e2e" / "example.out");
  const std::string refusal =
      "The output file named in the control file is one of its input files (unit=98).";
  // The example's control file with its model-file and output-file entries.
  auto control = [&](const std::string& model, const std::string& output) {
    std::istringstream in(slurp(examples / "stackgen.ctl"));
    std::string text;
    int n = 0;
    for (std::string line; std::getline(in, line);) {
      ++n;
      text += (n == 3 ? model : n == 5 ? output : line) + "\n";
    }
    return text;
  };
  // clang-format off
  const std::string names[] = {
      "Donn\xC3\xA9" "es",                            // Données in UTF-8
      "Donn\xE9" "es",                                // Données in code page 1252: no UTF-8
      "M\xFC" "ller-Stra\xDF" "e",                    // Müller-Straße in code page 1252
      "\xCE\xA0\xCE\xAD\xCF\x84\xCF\x81\xCE\xB1-\xCE\xA9mega",  // Πέτρα-Ωmega
      "\xE3\x82\xB5\xE3\x82\xA4\xE3\x83\x88",         // サイト
      "Vulkan-\xF0\x9F\x8C\x8B",                      // Vulkan-🌋
  };
  // clang-format on
  for (const std::string& name : names) {
    Scratch scratch;
    const fs::path dir = scratch.work() / name;
    fs::create_directory(dir);
    fs::copy(examples / "model.txt", dir / (name + ".txt"));
    std::ofstream(dir / (name + ".ctl"), std::ios::binary)
        << control(name + "/" + name + ".txt", name + "/" + name + ".out");
    Outcome o = scratch.run("", {name + "/" + name + ".ctl"});
    EXPECT_EQ(o.status, 0) << name << o.err;
    EXPECT_EQ(slurp(dir / (name + ".out")), expected) << name;
    fs::remove(dir / (name + ".out"));
    o = scratch.run(name + "/" + name + ".ctl\n");
    EXPECT_EQ(o.status, 0) << name << o.err;
    EXPECT_EQ(slurp(dir / (name + ".out")), expected) << name;
    // Exactly the three files, under the bytes of their names.
    std::vector<std::string> listed;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
      listed.push_back(e.path().filename().string());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{name + ".ctl", name + ".out", name + ".txt"})) << name;

    std::ofstream(dir / "refused.ctl", std::ios::binary)
        << control(name + "/" + name + ".txt", "./" + name + "/" + name + ".txt");
    o = scratch.run("", {name + "/refused.ctl"});
    EXPECT_EQ(o.status, 8) << name;
    EXPECT_NE(o.err.find(refusal), std::string::npos) << name << o.err;
    EXPECT_EQ(slurp(dir / (name + ".txt")), slurp(examples / "model.txt")) << name;

    o = scratch.run("", {name + "/missing.ctl"});
    EXPECT_EQ(o.status, 8) << name;
    EXPECT_TRUE(o.err.starts_with("stackgen: " + name + "/missing.ctl:\n")) << name << o.err;
  }
}

}  // namespace
