// The line and unit utilities, run through a real Io on files in a temporary directory.
#include "program/lines.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program/formats.h"
#include "recio/diagnostic.h"
#include "recio/units.h"
#include "support/diagnostic.h"

namespace stackgen {
namespace {

namespace fs = std::filesystem;

const recio::Procedure& kCaller = stackgen::kMain;

std::string padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// A fresh directory per test, removed afterwards.
class LinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "lines_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes a file and connects it to unit 99.
  std::int32_t open_with(const std::string& bytes) {
    const std::string name = (dir_ / "in.txt").string();
    std::ofstream(name, std::ios::binary) << bytes;
    io_.open(99, name, "unknown", site_);
    return 99;
  }

  // Runs f, which must end the run with a diagnostic; returns what it reports.
  template <class F>
  recio::Ended ended_by(F f) {
    recio::Ended e = testing_support::ended_by(f);
    if (e.text().empty()) ADD_FAILURE() << "no diagnostic";
    return e;
  }

  fs::path dir_;
  recio::Io io_{recio::Console{}};
  recio::Site site_{&kCaller, 1};
};

TEST(TrimC, MovesTheTextToTheFrontAndBlanksTheRest) {
  struct Case {
    std::string in, out;
    std::int32_t length;
  };
  // clang-format off
  const Case cases[] = {
      {"  ab cd     ",         "ab cd       ",       5},   // leading and trailing, inner blank kept
      {"x           ",         "x           ",       1},   // nothing to move
      {padded("  in.txt", 60), padded("in.txt", 60), 6},   // a file name in 60 characters
      {std::string(60, ' '),   std::string(60, ' '), 0},   // all blanks: unchanged
      {"abcdefghijkl",         "abcdefghijkl",       12},  // no blanks at all
      {" abcdefghijk",         "abcdefghijk ",       11},  // overlapping move by one
      {"\tab  ",               "\tab  ",             3},   // a tab is text, not a blank
      {"  \t ",                "\t   ",              1},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string text = c.in;
    std::int32_t length = -7;
    trim_c(std::span<char>(text.data(), text.size()), length);
    EXPECT_EQ(text, c.out) << '|' << c.in << '|';
    EXPECT_EQ(length, c.length) << '|' << c.in << '|';
  }
  std::int32_t length = -7;
  trim_c(std::span<char>(), length);
  EXPECT_EQ(length, 0);  // declared length 0
}

TEST_F(LinesTest, GetLunHandsOutNinetyNineDownToTenThenMinusOne) {
  std::int32_t unit = 0;
  get_lun(io_, unit);
  EXPECT_EQ(unit, 99);
  io_.open(99, (dir_ / "a").string(), "unknown", site_);
  get_lun(io_, unit);
  EXPECT_EQ(unit, 98);
  io_.open(98, (dir_ / "b").string(), "unknown", site_);
  get_lun(io_, unit);
  EXPECT_EQ(unit, 97);
  io_.close(99, site_);
  get_lun(io_, unit);
  EXPECT_EQ(unit, 99);  // free again after CLOSE
  for (int u = 99; u >= 10; --u) {
    if (!io_.opened(u)) io_.open(u, (dir_ / ("u" + std::to_string(u))).string(), "unknown", site_);
  }
  get_lun(io_, unit);
  EXPECT_EQ(unit, -1);
  io_.close(10, site_);
  get_lun(io_, unit);
  EXPECT_EQ(unit, 10);
}

TEST_F(LinesTest, SkipTakesWholeRecordsWhateverTheyHold) {
  const std::int32_t unit = open_with("1 2 3\n'text' / ,,\n\nfourth\r\nfifth\n");
  skip(io_, unit, 0, site_);   // nothing read
  skip(io_, unit, -3, site_);  // nothing read
  EXPECT_EQ(io_.read_record(unit, site_), "1 2 3");
  skip(io_, unit, 2, site_);  // a quoted text and an empty line are taken like any record
  EXPECT_EQ(io_.read_record(unit, site_), "fourth");
}

TEST_F(LinesTest, SkipPastTheEndIsEndOfFileAtItsReadCalledFromTheCaller) {
  const std::int32_t unit = open_with("first\nlast\n");
  EXPECT_EQ(io_.read_record(unit, site_), "first");
  const recio::Site call{&kCaller, 165};
  recio::Ended e = ended_by([&] { skip(io_, unit, 2, call); });
  EXPECT_EQ(e.text(),
            "An endfile record was detected in a READ statement (unit=99).\n"
            " Error occurs at or near line 100 of _skip_    \n"
            " Called from or near line 165 of _MAIN__       \n");
  EXPECT_EQ(e.status, 12);
}

TEST_F(LinesTest, SkipcmntStoresTheBlockAndLeavesTheEntryToBeRead) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> block;
    std::string next;
  };
  const std::string long_line = "!" + std::string(89, 'c') + "0123456789";  // 100 characters
  std::vector<std::string> many;
  for (int i = 0; i < 25; ++i) many.push_back("! line " + std::to_string(i));
  std::string many_file;
  for (const std::string& l : many) many_file += l + "\n";
  // clang-format off
  const Case cases[] = {
      {"BangAndBar",          "! a\n| b\nx\ny\n",    {"! a", "| b"},            "x"},
      {"FirstLineAlways",     "x\n! a\ny\n",         {"x", "! a"},              "y"},
      {"SingleLine",          "x\ny\n",              {"x"},                     "y"},
      {"EmptyEntryLf",        "! a\n\nz\n",          {"! a"},                   ""},
      {"EmptyEntryCrLf",      "! a\r\n\r\nz\r\n",    {"! a"},                   ""},
      {"BlankBeforeBang",     "! a\n !b\n",          {"! a"},                   " !b"},
      {"EmptyFirstLine",      "\n! a\nx\n",          {"", "! a"},               "x"},
      {"LastLineWithoutEnd",  "! a\nx",              {"! a"},                   "x"},
      {"LongLineCut",         long_line + "\nx\n",   {long_line.substr(0, 80)}, "x"},
      {"MoreThanTwentyLines", many_file + "entry\n", many,                      "entry"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t unit = open_with(c.file);
    CommentLines lines;
    std::int32_t count = -1;
    skipcmnt(io_, unit, lines, count, site_);
    ASSERT_EQ(count, static_cast<std::int32_t>(c.block.size()));
    ASSERT_EQ(lines.size(), count);
    std::size_t i = 0;
    for (std::string_view kept : lines) {
      EXPECT_EQ(std::string(CommentLines::padded(kept).data(), 80), padded(c.block[i], 80)) << "line " << i;
      ++i;
    }
    EXPECT_EQ(io_.read_record(unit, site_), c.next);
    io_.close(unit, site_);
  }
}

TEST_F(LinesTest, SkipcmntOverwritesTheBlockFromTheFirstLine) {
  const std::int32_t unit = open_with("! a\n! b\n! c\nentry 1\n| d\nentry 2\n");
  CommentLines lines;
  std::int32_t count = 0;
  skipcmnt(io_, unit, lines, count, site_);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(io_.read_record(unit, site_), "entry 1");
  skipcmnt(io_, unit, lines, count, site_);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(std::string(CommentLines::padded(*lines.begin()).data(), 80), padded("| d", 80));
  EXPECT_EQ(io_.read_record(unit, site_), "entry 2");
}

TEST_F(LinesTest, SkipcmntAtTheEndIsEndOfFileAtItsReadCalledFromTheCaller) {
  const recio::Site call{&kCaller, 91};
  const std::string expected =
      "An endfile record was detected in a READ statement (unit=99).\n"
      " Error occurs at or near line 119 of _skipcmnt_                       \n"
      " Called from or near line 91 of _MAIN__       \n";
  for (const std::string file : {"", "! a\n! b\n", "! a\r\n| b"}) {
    SCOPED_TRACE('|' + file + '|');
    const std::int32_t unit = open_with(file);
    CommentLines lines;
    std::int32_t count = 0;
    recio::Ended e = ended_by([&] { skipcmnt(io_, unit, lines, count, call); });
    EXPECT_EQ(e.text(), expected);
    EXPECT_EQ(e.status, 12);
    io_.close(unit, site_);
  }
}

}  // namespace
}  // namespace stackgen

namespace stackgen {
namespace {

// A comment line keeps its first 80 characters, trailing blanks aside; padded again it is exactly the
// 80 characters the output file gets. Only the blank is dropped: a tab or a NUL at the end stays.
TEST(CommentLinesStore, KeepsTheFirstEightyCharactersAndPadsThemBack) {
  struct Case {
    std::string line;
    std::string kept;
  };
  const std::string x99 = "!" + std::string(98, 'x') + "y";
  // clang-format off
  const Case cases[] = {
      {"! a",                           "! a"},
      {"! a   ",                        "! a"},
      {std::string(80, ' '),            ""},
      {"",                              ""},
      {x99,                             x99.substr(0, 80)},
      {std::string(79, ' ') + "z",      std::string(79, ' ') + "z"},
      {std::string(80, ' ') + "z",      ""},
      {"\t! a \t ",                     "\t! a \t"},
      {std::string("!\0 ", 3),          std::string("!\0", 2)},
      {std::string(255, '|'),           std::string(80, '|')},
  };
  // clang-format on
  CommentLines lines;
  for (int round = 0; round < 2; ++round) {  // the second time over the bytes of the first
    lines.clear();
    for (const Case& c : cases) lines.add(c.line);
    ASSERT_EQ(lines.size(), static_cast<std::int32_t>(std::size(cases)));
    std::size_t i = 0;
    for (std::string_view kept : lines) {
      EXPECT_EQ(kept, cases[i].kept) << i;
      std::string want = cases[i].line.substr(0, 80);
      want.resize(80, ' ');
      EXPECT_EQ(std::string(CommentLines::padded(kept).data(), 80), want) << i;
      ++i;
    }
  }
}

// A block of many chunks (kChunkBytes each), filled, cleared and filled again with fewer lines, and
// more: each line comes back as kept, in order, wherever a chunk ended.
TEST(CommentLinesStore, ManyChunksFilledAgainAfterClear) {
  auto line_of = [](int i, int round) {
    std::string line =
        "!" + std::to_string(i * 7 + round) + std::string(static_cast<std::size_t>(i % 83), 'x');
    line.resize(line.size() + static_cast<std::size_t>(i % 11), ' ');  // blanks the store drops
    return line;
  };
  CommentLines lines;
  for (int round = 0; round < 3; ++round) {
    const int n = round == 1 ? 1500 : 4000 + round;  // about 3 chunks, then 1, then 3 again
    lines.clear();
    for (int i = 0; i < n; ++i) lines.add(line_of(i, round));
    ASSERT_EQ(lines.size(), n);
    int i = 0;
    for (std::string_view kept : lines) {
      std::string want = line_of(i, round).substr(0, CommentLines::kWidth);
      want.erase(want.find_last_not_of(' ') + 1);
      ASSERT_EQ(kept, want) << round << " " << i;
      ++i;
    }
    EXPECT_EQ(i, n);
  }
}

}  // namespace
}  // namespace stackgen
