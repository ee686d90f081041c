// The leaf's text helpers: CSV cells that no spreadsheet takes for a formula, and back; the shortest
// texts of every finite float, without an exponent, read back to the same float.
#include "base/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace stackgen::text {
namespace {

TEST(CsvCell, AFormulaGetsAnApostropheANumberDoesNotAndTheCellReadsBack) {
  struct Case {
    std::string text, cell;
  };
  // clang-format off
  const Case cases[] = {
      {"silty sand",             "silty sand"},
      {"=cmd|' /C calc'!A0",     "'=cmd|' /C calc'!A0"},
      {"=1+1",                   "'=1+1"},
      {"+1+1",                   "'+1+1"},
      {"-1+1",                   "'-1+1"},
      {"@SUM(1)",                "'@SUM(1)"},
      {"\tx",                    "'\tx"},
      {"\rx",                    "\"'\rx\""},
      {"=a,b",                   "\"'=a,b\""},
      {"say \"hi\"",             "\"say \"\"hi\"\"\""},
      {"-1.5e3",                 "-1.5e3"},
      {"+12",                    "+12"},
      {"-.5",                    "-.5"},
      {"-",                      "'-"},
      {"-e5",                    "'-e5"},
      {"'=1+1",                  "''=1+1"},  // guarded by its author: one more, read back as it was
      {"'x",                     "'x"},
      {"",                       ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(csv_cell(c.text), c.cell) << c.text;
    // The cell's text, as a reader of RFC 4180 unquotes it, and the apostrophe off again.
    std::string unquoted = c.cell;
    if (unquoted.size() > 1 && unquoted.front() == '"') {
      unquoted = unquoted.substr(1, unquoted.size() - 2);
      for (std::size_t at = unquoted.find("\"\""); at != std::string::npos;
           at = unquoted.find("\"\"", at + 1))
        unquoted.erase(at, 1);
    }
    EXPECT_EQ(csv_cell_text(unquoted), c.text) << c.text;
  }
}

TEST(Shortest, EveryFiniteFloatWithoutAnExponentReadsBack) {
  using L = std::numeric_limits<float>;
  const float values[] = {L::max(), L::lowest(), L::min(), L::denorm_min(), -L::denorm_min(),
                          1e32f,    2e38f,       1e-31f,   1.0e-35f,        0.18f,
                          4.0f,     0.0f,        -0.0f,    123456789.0f};
  for (float v : values) {
    const std::string s = shortest_fixed(v);
    EXPECT_EQ(s.find_first_of("eE?"), std::string::npos) << s;
    EXPECT_EQ(std::strtof(s.c_str(), nullptr), v) << s;
    EXPECT_LE(s.size(), 48u) << s;
  }
  EXPECT_EQ(shortest_fixed(0.18f), "0.18");
  EXPECT_EQ(shortest_fixed(1e32f), "100000000000000000000000000000000");  // 1e32f is 1.00000003e32
  const double depths[] = {1234599940.25, 1e8 + 0.5, 3.4e38 + 1e30, 1e-45,
                           std::numeric_limits<double>::max()};
  for (double d : depths) EXPECT_EQ(std::strtod(shortest_fixed(d).c_str(), nullptr), d) << shortest_fixed(d);
  EXPECT_EQ(shortest(0.18), "0.18");
  EXPECT_EQ(shortest(0.18f), "0.18");
  EXPECT_EQ(trim(" \t a b \t"), "a b");
  EXPECT_EQ(quoted("x.ctl"), "'x.ctl'");
}

TEST(XmlText, SpecialCharactersAndLineEndsAsReferences) {
  struct {
    std::string_view text, xml;
  } cases[] = {
      {"silty sand", "silty sand"},
      {"a<b & 'c' \"d\">", "a&lt;b &amp; &apos;c&apos; &quot;d&quot;&gt;"},
      {"tab\there\r\n", "tab&#9;here&#13;&#10;"},
      {"\xc3\xa9", "\xc3\xa9"},  // UTF-8 passes unchanged
  };
  for (const auto& c : cases) EXPECT_EQ(xml_text(c.text), c.xml) << c.text;
}

}  // namespace
}  // namespace stackgen::text
