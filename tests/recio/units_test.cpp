// The units layer on real files and standard streams: record delimiting, BACKSPACE, rewriting and
// cutting, creation at OPEN, the name rules and the failures of the platform calls.
#include "recio/units.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/formats.h"
#include "support/diagnostic.h"
#include "support/scratch_dir.h"

namespace recio {
namespace {

using testing_support::diagnostic_of;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

constexpr Site kAt{&stackgen::kMain, 42};

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// All records of a file up to its end.
std::vector<std::string> records_of(const std::string& bytes) {
  ScratchDir dir;
  write_file(dir.file("f"), bytes);
  Io io(Console{});
  io.open(99, dir.file("f"), "unknown", kAt);
  std::vector<std::string> out;
  std::string end = diagnostic_of([&] {
    for (;;) out.emplace_back(io.read_record(99, kAt));
  });
  EXPECT_EQ(first_line(end), "An endfile record was detected in a READ statement (unit=99).");
  io.end_run();
  return out;
}

using Records = std::vector<std::string>;

TEST(FileRecords, LineEnds) {
  struct Case {
    std::string bytes;
    Records records;
  };
  // clang-format off
  const Case cases[] = {
      {"",                                 {}},
      {"abc\r\ndef\r\n",                   {"abc", "def"}},
      {"abc\ndef\n",                       {"abc", "def"}},
      {"abc\rjunk\ndef\n",                 {"abc", "def"}},
      {"abc\r\r\n\n",                      {"abc", ""}},
      {"abc\ndef",                         {"abc", "def"}},
      {"abc\ndef\r",                       {"abc", "def"}},
      {"\n\r\n \n",                        {"", "", " "}},
      {std::string("a\0b\032c\n", 6),      {std::string("a\0b\032c", 5)}},
      {"\t x \t\n",                        {"\t x \t"}},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(records_of(c.bytes), c.records) << c.bytes;
}

TEST(FileRecords, LongerThanAnyBuffer) {
  std::string big(300000, 'x');
  big[123456] = 'y';
  EXPECT_EQ(records_of(big + "\r\nshort\n" + big + "\rjunk" + std::string(200000, 'z') + "\nlast"),
            (Records{big, "short", big, "last"}));
}

// Standard input through a pipe, read as text.
std::vector<std::string> stdin_records_of(const std::string& bytes) {
  ScratchDir dir;
  write_file(dir.file("in"), bytes);
  int fd = ::open(dir.file("in").c_str(), O_RDONLY);
  Io io(Console{fd, 1, 2});
  std::vector<std::string> out;
  std::string end = diagnostic_of([&] {
    for (;;) out.emplace_back(io.read_record(Io::kStdin, kAt));
  });
  EXPECT_EQ(first_line(end), "An endfile record was detected in a READ statement (unit= 5).");
  ::close(fd);
  return out;
}

TEST(StdinRecords, TextRules) {
  struct Case {
    std::string bytes;
    Records records;
  };
  // clang-format off
  const Case cases[] = {
      {"abc\r\ndef\n",                     {"abc", "def"}},
      {"a\rb\r\n",                         {"ab"}},
      {std::string("ab\0cd\nef\n", 9),     {"ab", "ef"}},
      {std::string("\0\n", 2),             {""}},
      {"ab\032cd\nef\n",                   {"ab"}},
      {"\032\n",                           {}},
      {"ab\ncd",                           {"ab", "cd"}},
      {"\n\n",                             {"", ""}},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(stdin_records_of(c.bytes), c.records) << c.bytes;
}

// BACKSPACE steps back over exactly the record last read, whatever its line end.
TEST(Backspace, ExactlyOneRecordWhateverItsEnd) {
  const std::string files[] = {"a\r\n\r\nb\r\nlast", "a\n\nb\nlast", "a\rx\n\rx\nb\r\nlast\r"};
  for (const std::string& bytes : files) {
    ScratchDir dir;
    write_file(dir.file("f"), bytes);
    Io io(Console{});
    io.open(99, dir.file("f"), "unknown", kAt);
    io.backspace(99, kAt);  // at the start: nothing
    for (const char* want : {"a", "", "b", "last"}) {
      EXPECT_EQ(io.read_record(99, kAt), want) << bytes;
      io.backspace(99, kAt);
      EXPECT_EQ(io.read_record(99, kAt), want) << bytes;
    }
    io.backspace(99, kAt);
    io.backspace(99, kAt);  // twice: back over "b" too
    EXPECT_EQ(io.read_record(99, kAt), "b") << bytes;
    io.end_run();
    EXPECT_EQ(read_file(dir.file("f")), bytes);
  }
}

TEST(Rewrite, HundredLinesRewrittenWithTwentyHoldExactlyThose) {
  ScratchDir dir;
  std::string old, want;
  for (int i = 0; i < 100; ++i) old += "old line " + std::to_string(i) + "\r\n";
  for (int i = 0; i < 20; ++i) want += "new " + std::to_string(i) + "\r\n";
  write_file(dir.file("out"), old);
  Io io(Console{});
  io.open(98, dir.file("out"), "unknown", kAt);
  for (int i = 0; i < 20; ++i) io.write_record(98, "new " + std::to_string(i), false, kAt);
  io.close(98, kAt);
  EXPECT_EQ(read_file(dir.file("out")), want);
}

TEST(Rewrite, DiagnosticCutsTheFileAfterTheRecordsWritten) {
  ScratchDir dir;
  write_file(dir.file("out"), std::string(1000, 'o'));
  write_file(dir.file("empty"), "");
  Io io(Console{-1, -1, -1});
  io.open(98, dir.file("out"), "unknown", kAt);
  io.open(99, dir.file("empty"), "unknown", kAt);
  io.write_record(98, "one", false, kAt);
  io.write_record(98, "two", true, kAt);  // left open: no line end
  EXPECT_NE(diagnostic_of([&] { io.read_record(99, kAt); }), "");
  io.end_run();
  EXPECT_EQ(read_file(dir.file("out")), "one\r\ntwo");
}

TEST(Open, MissingFileIsCreatedEmptyAtOnce) {
  ScratchDir dir;
  Io io(Console{});
  EXPECT_FALSE(io.exists(dir.file("new"), kAt));
  io.open(99, "  " + dir.file("new") + "  ", "  UnKnown ", kAt);
  EXPECT_TRUE(io.exists(dir.file("new"), kAt));
  EXPECT_TRUE(io.opened(99));
  io.close(99, kAt);
  EXPECT_FALSE(io.opened(99));
  EXPECT_EQ(read_file(dir.file("new")), "");
  EXPECT_TRUE(io.exists(dir.path().string(), kAt));  // a directory exists too
}

TEST(Open, DirectoryFailsAtTheFirstTransfer) {
  ScratchDir dir;
  Io io(Console{});
  io.open(99, dir.path().string(), "unknown", kAt);
  EXPECT_EQ(diagnostic_of([&] { io.read_record(99, kAt); }),
            "An I/O statement cannot be executed for a directory (unit=99).\n"
            " Error occurs at or near line 42 of _MAIN__   \n");
}

TEST(Open, InvalidNames) {
  for (std::string name : {"dir/", "a//b", "a /b", "a \\b", "a\\"}) {
    Io io(Console{});
    EXPECT_EQ(first_line(diagnostic_of([&] { io.open(98, name, "unknown", kAt); })),
              "The value of the FILE specifier in an OPEN statement is invalid (unit=98).")
        << name;
    EXPECT_EQ(first_line(diagnostic_of([&] { io.exists(name, kAt); })),
              "The value of the FILE specifier in an INQUIRE statement is invalid.")
        << name;
  }
  Io io(Console{});  // a NUL would cut the name short at the system call
  EXPECT_NE(diagnostic_of([&] { io.open(98, std::string("a\0b", 3), "unknown", kAt); }), "");
}

TEST(Open, MissingDirectoryIsSystemCallOpen) {
  ScratchDir dir;
  Io io(Console{});
  EXPECT_EQ(diagnostic_of([&] { io.open(98, dir.file("none/out.txt"), "unknown", kAt); }),
            "An I/O error was detected (system call=open, errno=2, system message=\"no such file or "
            "directory\", unit=98).\n"
            " Error occurs at or near line 42 of _MAIN__   \n");
}

TEST(Open, RefusesAFileThatIsOneOfTheInputs) {
  ScratchDir dir;
  write_file(dir.file("ctl"), "keep\n");
  ::symlink(dir.file("ctl").c_str(), dir.file("link").c_str());
  // The rule and its message are the program's; the unit table applies it once the name is known.
  constexpr Message kRefused{1001, Severity::Error, Echo::None, "Refused (unit={unit})."};
  const std::string ctl = dir.file("ctl");
  const std::string_view inputs[] = {"none", ctl};
  Io io(Console{});
  for (std::string name : {dir.file("ctl"), dir.file("link"), dir.path().string() + "/./ctl"}) {
    EXPECT_EQ(first_line(diagnostic_of([&] {
                io.open(98, name, "unknown", kAt, {inputs, &kRefused});
              })),
              "Refused (unit=98).");
  }
  EXPECT_EQ(read_file(dir.file("ctl")), "keep\n");
  io.open(98, dir.file("other"), "unknown", kAt, {inputs, &kRefused});
  EXPECT_TRUE(io.opened(98));
}

TEST(Write, FullDeviceIsSystemCallWriteAtTheWrite) {
  Io io(Console{});
  io.open(98, "/dev/full", "unknown", kAt);
  EXPECT_EQ(first_line(diagnostic_of([&] { io.write_record(98, "record", false, kAt); })),
            "An I/O error was detected (system call=write, errno=28, system message=\"no space left on "
            "device\", unit=98).");
  io.end_run();
}

TEST(Units, FreeAfterClose) {
  ScratchDir dir;
  Io io(Console{});
  EXPECT_FALSE(io.opened(99));
  io.open(99, dir.file("a"), "unknown", kAt);
  io.open(98, dir.file("b"), "unknown", kAt);
  io.close(99, kAt);
  EXPECT_FALSE(io.opened(99));
  EXPECT_TRUE(io.opened(98));
  EXPECT_TRUE(io.opened(Io::kStdin) && io.opened(Io::kStdout) && io.opened(Io::kStderr));
}

// The file-name prompt of an OPEN with a blank name: asked again for an empty or invalid answer;
// the end of standard input ends the run on unit 5 at the OPEN.
TEST(FileNamePrompt, AsksUntilTheAnswerIsAName) {
  ScratchDir dir;
  std::string answer = dir.file("named.txt");
  write_file(dir.file("in"), "\n   \nbad/\n  " + answer + "  \n");
  write_file(dir.file("out"), "");
  int in = ::open(dir.file("in").c_str(), O_RDONLY);
  int out = ::open(dir.file("out").c_str(), O_WRONLY);
  Io io(Console{in, out, 2});
  io.open(98, "    ", "unknown", kAt);
  io.write_record(98, "x", false, kAt);
  io.end_run();
  std::string prompt = "Please enter file name\n UNIT 98:";
  EXPECT_EQ(read_file(dir.file("out")), prompt + prompt + prompt + prompt);
  EXPECT_EQ(read_file(answer), "x\r\n");
  ::close(in);
  ::close(out);
}

TEST(FileNamePrompt, LongAnswerLeavesItsRest) {
  ScratchDir dir;
  std::string name = dir.file(std::string(255 - dir.path().string().size() - 1, 'n'));
  ASSERT_EQ(name.size(), 255u);
  write_file(dir.file("in"), name + "\n" + name + "tail\n");
  int in = ::open(dir.file("in").c_str(), O_RDONLY);
  int out = ::open("/dev/null", O_WRONLY);
  Io io(Console{in, out, 2});
  io.open(98, "", "unknown", kAt);  // exactly 255: the line end goes with it
  io.open(97, "", "unknown", kAt);  // longer: "tail" stays for the next read
  EXPECT_EQ(io.read_record(Io::kStdin, kAt), "tail");
  EXPECT_TRUE(io.exists(name, kAt));
  ::close(in);
  ::close(out);
}

TEST(FileNamePrompt, EndOfInputIsEndOfFileOnUnitFive) {
  int in = ::open("/dev/null", O_RDONLY);
  Io io(Console{in, ::open("/dev/null", O_WRONLY), 2});
  EXPECT_EQ(diagnostic_of([&] { io.open(98, "", "unknown", kAt); }),
            "An endfile record was detected in a READ statement (unit= 5).\n"
            " Error occurs at or near line 42 of _MAIN__   \n");
  ::close(in);
}

}  // namespace
}  // namespace recio
