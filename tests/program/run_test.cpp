// A run inside the test process: stackgen::run works on the console streams it is given and returns
// the exit status, here on the worked example with absolute file names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "program/stackgen.h"

namespace {

namespace fs = std::filesystem;

// Bytes are read unchanged, line ends included. A file that cannot be opened gives an empty
// string, not an error.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Changes the first occurrence only. The text must be present: otherwise find gives npos and
// std::string::replace throws std::out_of_range.
void replace(std::string& s, const std::string& from, const std::string& to) {
  s.replace(s.find(from), from.size(), to);
}

TEST(Run, ConvertsOnTheGivenConsoleStreams) {
  const fs::path cases = fs::path(STACKGEN_SOURCE_DIR) / "tests" / "e2e" / "cases" / "worked";
  std::string tmpl = (fs::temp_directory_path() / "stackgen_run.XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  std::string control = slurp(cases / "in" / "stackgen.ctl");
  // The line ends on both sides make the match a whole line, so a name that merely contains
  // model.txt is left alone.
  replace(control, "\nmodel.txt\n", "\n" + (dir / "model.txt").string() + "\n");
  replace(control, "\nstackgen.out\n", "\n" + (dir / "stackgen.out").string() + "\n");
  std::ofstream(dir / "control.ctl", std::ios::binary) << control;
  fs::copy(cases / "in" / "model.txt", dir / "model.txt");
  // The three blanks put the name away from the start of the line. The temporary stream closes at
  // the end of the statement, so the text is on disk before the file is opened again below.
  std::ofstream(dir / "stdin", std::ios::binary) << "   " << (dir / "control.ctl").string() << "\n";

  recio::Console console;
  console.in = ::open((dir / "stdin").c_str(), O_RDONLY);
  console.out = ::open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  console.err = ::open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(console.in, 0);
  ASSERT_GE(console.out, 0);
  ASSERT_GE(console.err, 0);
  const int status = stackgen::run(console);
  ::close(console.in);
  ::close(console.out);
  ::close(console.err);

  EXPECT_EQ(status, 0);
  // The expected text comes from the case with relative names, so this holds only while the output
  // shows none of the temporary paths.
  EXPECT_EQ(slurp(dir / "stdout"), slurp(cases / "stdout"));
  EXPECT_EQ(slurp(dir / "stderr"), "");
  EXPECT_EQ(slurp(dir / "stackgen.out"), slurp(cases / "out" / "stackgen.out"));
  EXPECT_EQ(slurp(dir / "model.txt"), slurp(cases / "in" / "model.txt"));
  fs::remove_all(dir);
}

}  // namespace
