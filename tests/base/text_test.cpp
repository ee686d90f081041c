// The leaf's text helpers: CSV cells that no spreadsheet takes for a formula, and back; the shortest
// texts of every finite float, without an exponent, read back to the same float.
#include "base/text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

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
  // The point moved within the digits, past them, and before them; the same bytes through an Out.
  const std::pair<float, std::string> texts[] = {{1.5e-7f, "0.00000015"},
                                                 {-2.5f, "-2.5"},
                                                 {1234.5f, "1234.5"},
                                                 {-120000.0f, "-120000"},
                                                 {1e-45f, "0.000000000000000000000000000000000000000000001"}};
  for (const auto& [v, text] : texts) {
    EXPECT_EQ(shortest_fixed(v), text);
    Out o;
    o.shortest_fixed(v).put(' ').shortest_fixed(static_cast<double>(v));
    EXPECT_EQ(o.view(), text + " " + shortest_fixed(static_cast<double>(v)));
  }
  EXPECT_EQ(shortest_fixed(std::numeric_limits<double>::infinity()), "inf");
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

// Out::fixed against std::to_chars' fixed form, the independent computation it stands for: the values
// the site figures print (rounded to their decimals), halves that round to even, values near 2^49 where
// the fast digits give way, tiny and huge values, the signed zero and what is not finite.
TEST(Out, FixedWritesTheBytesOfToCharsFixed) {
  const auto want = [](double v, int d) {
    char buf[800];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d).ptr);
  };
  std::vector<double> values = {0.0,
                                -0.0,
                                0.125,
                                0.375,
                                2.5,
                                -2.5,
                                0.005,
                                1e-300,
                                -1e-300,
                                1e300,
                                -1e300,
                                0.1,
                                399.25,
                                360.0000143,
                                24.5,
                                502024.37,
                                5e-324,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                562949953421311.75,
                                562949953421312.0,
                                56294995342131.25,
                                0.045,
                                -0.0049};
  std::mt19937_64 random(20270104);
  for (int i = 0; i < 20000; ++i) {
    const double scale = std::ldexp(1.0, static_cast<int>(random() % 80) - 30);
    const double v = (static_cast<double>(random() >> 11) / 9007199254740992.0 - 0.5) * scale;
    values.push_back(v);
    double p = 1;
    for (int d = 0; d < static_cast<int>(i % 7); ++d) p *= 10;
    values.push_back(std::round(v * p) / p);  // a figure as rounded for printing
  }
  for (const double v : values) {
    for (int d = 0; d <= 10; ++d) {
      Out o;
      o.fixed(v, d);
      ASSERT_EQ(o.view(), want(v, d)) << v << " " << d;
    }
  }
}

TEST(Out, PartsAreHandedOnAtTheirEndsAndTogetherAreTheText) {
  std::vector<std::string> parts;
  Out o([&](std::string_view s) { parts.emplace_back(s); });
  Out whole;
  for (int i = 0; i < 30000; ++i) {
    for (Out* x : {&o, &whole}) {
      x->put("line ").integer(i - 15000).put(' ').shortest(0.18f).put(' ').shortest(1e300).fill(3).put('|');
      x->trim_blanks(x->size() - 1);  // nothing to trim after the bar
      x->fill(2);
      x->trim_blanks(0);
      x->put('\n');
      x->part();
    }
  }
  o.flush();
  std::string joined;
  for (const std::string& p : parts) {
    EXPECT_LE(p.size(), kOutPart + 64);
    EXPECT_EQ(p.back(), '\n');  // parts end where the writer said
    joined += p;
  }
  EXPECT_GT(parts.size(), 5u);
  EXPECT_EQ(joined, whole.str());
  EXPECT_EQ(whole.str().substr(0, 29), "line -15000 0.18 1e+300   |\nl");
}

TEST(Cells, RowsOfCellsMeasuredAndReadBack) {
  Cells c;
  c.cell("layer");
  c.cell("Vs");
  c.end_row();
  c.out().integer(12345);
  c.end_cell();
  EXPECT_EQ(c.last(), "12345");
  c.out().shortest(0.18f);
  c.end_cell();
  c.cell("");
  c.end_row();
  c.end_row();  // an empty row
  ASSERT_EQ(c.rows(), 3u);
  EXPECT_EQ(c.size(0), 2u);
  EXPECT_EQ(c.size(1), 3u);
  EXPECT_EQ(c.size(2), 0u);
  EXPECT_EQ(c.at(1, 0), "12345");
  EXPECT_EQ(c.at(1, 1), "0.18");
  EXPECT_EQ(c.at(1, 2), "");
  EXPECT_EQ(c.widths(), (std::vector<std::size_t>{5, 4, 0}));
}

}  // namespace
}  // namespace stackgen::text
