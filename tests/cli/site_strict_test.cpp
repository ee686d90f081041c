// `--strict`: only the files that check clean are converted; a warned or failing file keeps its older
// output (and a missing model file is not created), its report goes to standard error, and the
// status is the highest of all.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "cli/strict.h"
#include "support/memory_system.h"

namespace stackgen {
namespace {

std::string example(const std::string& name) {
  std::ifstream f(std::string(STACKGEN_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The shipped example under other names: control file X.ctl, model X.txt, output X.out.
void add_site(fuzz_support::MemorySystem& sys, const std::string& x, bool with_model = true) {
  std::string ctl = example("stackgen.ctl");
  ctl.replace(ctl.find("model.txt"), 9, x + ".txt");
  ctl.replace(ctl.find("stackgen.out"), 12, x + ".out");
  sys.files[x + ".ctl"] = ctl;
  if (with_model) sys.files[x + ".txt"] = example("model.txt");
}

TEST(Strict, ConvertsTheCleanFilesAndLeavesAWarnedOneAsItWas) {
  fuzz_support::MemorySystem sys;
  for (const char* x : {"a", "b", "c"}) add_site(sys, x);
  // b's damping of layer 2 typed in percent: 3.0 would be Q = 3.
  std::string& b = sys.files["b.txt"];
  b.replace(b.find("      15.0"), 10, "       3.0");
  sys.files["b.out"] = "older output\n";
  const int status = strict_files({"a.ctl", "b.ctl", "c.ctl"}, recio::Console{}, sys);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(sys.files["a.out"].substr(0, 20), "! First title. This ");
  EXPECT_EQ(sys.files["c.out"], sys.files["a.out"]);
  EXPECT_EQ(sys.files["b.out"], "older output\n");
  EXPECT_EQ(sys.output, "");
  EXPECT_EQ(sys.error.substr(0, 72),
            "stackgen: b.ctl: not converted (the check warns):\ncheck of b.ctl\ncontrol");
  EXPECT_NE(sys.error.find(
                "\nb.txt:8:101: layer 2: the damping (columns 101-110) 3 from \"       3.0\" is read as Q = "
                "3, that is 1/Q = 0.333 (16.7 % damping): is it a percentage?"),
            std::string::npos)
      << sys.error;
  EXPECT_EQ(sys.open_handles(), 0u);
}

TEST(Strict, AFileThatWouldStopIsNotRunAndItsStatusCounts) {
  fuzz_support::MemorySystem sys;
  add_site(sys, "a");
  add_site(sys, "d", false);  // its model file does not exist: a run would create it empty and stop
  const int status = strict_files({"d.ctl", "a.ctl"}, recio::Console{}, sys);
  EXPECT_EQ(status, 12);
  EXPECT_FALSE(sys.files.contains("d.txt"));
  EXPECT_FALSE(sys.files.contains("d.out"));
  EXPECT_TRUE(sys.files.contains("a.out"));
  EXPECT_NE(sys.error.find("stackgen: d.ctl: not converted (the conversion would stop):\n"),
            std::string::npos);
  EXPECT_NE(sys.error.find("\nstatus 12\n"), std::string::npos) << sys.error;
}

// A blank output-file entry is asked for once, by the check; the run converts into the name answered
// there (standard input holds one answer: a second prompt that waited for one would end the run).
TEST(Strict, ABlankNameIsAskedOnceAndTheRunTakesTheCheckedAnswer) {
  fuzz_support::MemorySystem sys;
  add_site(sys, "a");
  std::string& ctl = sys.files["a.ctl"];
  ctl.replace(ctl.find("a.out"), 5, "");
  sys.input = "typed.out\n";
  const int status = strict_files({"a.ctl"}, recio::Console{}, sys);
  EXPECT_EQ(status, 0) << sys.error;
  EXPECT_EQ(sys.files["typed.out"].substr(0, 20), "! First title. This ");
  EXPECT_FALSE(sys.files.contains("a.out"));
  EXPECT_EQ(sys.error, "");
}

}  // namespace
}  // namespace stackgen
