// One UTF-8 sequence as Unicode 15 Table 3-7 states the well-formed ones.
#include "site/utf8.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(Utf8Sequence, WellFormedOrTheMaximalSubpart) {
  struct Case {
    std::string_view bytes;
    std::size_t length;
    char32_t cp;
    std::size_t bad;
  };
  // clang-format off
  const Case cases[] = {
      {"a",                1, U'a',      0},
      {"\xC3\xA9",         2, 0xE9,      0},
      {"\xE2\x80\xA8",     3, 0x2028,    0},
      {"\xF0\x9F\x8C\x8B", 4, 0x1F30B,   0},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF,  0},
      {"\xC0\xAF",         0, 0,         1},  // C0 and C1 start no sequence
      {"\x80",             0, 0,         1},  // a lone continuation byte
      {"\xE0\x80\x80",     0, 0,         1},  // overlong
      {"\xED\xA0\x80",     0, 0,         1},  // a surrogate
      {"\xF4\x90\x80\x80", 0, 0,         1},  // above U+10FFFF
      {"\xE2\x82",         0, 0,         2},  // cut at the end
      {"\xF0\x9F\x8C" "a", 0, 0,         3},
  };
  // clang-format on
  for (const Case& c : cases) {
    char32_t cp = 0;
    std::size_t bad = 0;
    EXPECT_EQ(stackgen::sitecalc::utf8_sequence(c.bytes, 0, cp, bad), c.length) << c.bytes;
    if (c.length > 0) {
      EXPECT_EQ(cp, c.cp) << c.bytes;
    } else {
      EXPECT_EQ(bad, c.bad) << c.bytes;
    }
  }
}

}  // namespace
