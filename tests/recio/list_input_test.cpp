// The list-directed READ on real files: separators, nulls, the slash, repeat counts, values continued
// over records, how many records a statement uses, and the diagnostics.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "read_fixture.h"
#include "recio/statements.h"

namespace recio {
namespace {

using read_fixture::bits;
using read_fixture::first_line;
using read_fixture::kUnit;
using read_fixture::UnitOnFile;

constexpr std::int32_t kKeptInt = -1;  // the items' values before the statement
constexpr float kKeptReal = -1.0f;
constexpr std::uint32_t B(float f) { return bits(f); }

struct Case {
  std::string bytes;
  std::int32_t i;
  std::uint32_t r;
  std::string next;  // the record the following READ gets: shows how many records were used
};

// An integer and a real, as the program reads its parameter lines.
TEST(ListRead, IntegerAndReal) {
  // clang-format off
  const Case cases[] = {
      // separators: blanks, tabs, commas, the end of the record
      {"5 2.5\nnext",                5, B(2.5f),      "next"},
      {"5,2.5\nnext",                5, B(2.5f),      "next"},
      {"  5 , 2.5  \nnext",          5, B(2.5f),      "next"},
      {"5\t2.5\r\nnext",             5, B(2.5f),      "next"},
      {"\t5\t\t,\t2.5",              5, B(2.5f),      "<eof>"},
      // values continued over records, empty and all-blank ones included
      {"5\n2.5\nnext",               5, B(2.5f),      "next"},
      {"\n   \n5 2.5\nnext",         5, B(2.5f),      "next"},
      {"\r\n\t\r\n5\n\n\n2.5\nnext", 5, B(2.5f),      "next"},
      // the rest of the record is ignored
      {"5 2.5 7 text\nnext",         5, B(2.5f),      "next"},
      {"5 2.5 'x' * ( \nnext",       5, B(2.5f),      "next"},
      // null values: a comma at the start, two commas in a row, also across a record end
      {",2.5\nnext",                 kKeptInt, B(2.5f),     "next"},
      {"5,,\nnext",                  5, B(kKeptReal),       "next"},
      {" , , \nnext",                kKeptInt, B(kKeptReal), "next"},
      {"5,\n,2.5\nnext",             5, B(kKeptReal),       "next"},
      // the slash ends the statement: the items after it keep their values, no further record is read
      {"5/\n6 7\nnext",              5, B(kKeptReal),       "6 7"},
      {"5 ,/ 7\nnext",               5, B(kKeptReal),       "next"},
      {"/ 5 2.5\nnext",              kKeptInt, B(kKeptReal), "next"},
      {"5\n/\nnext",                 5, B(kKeptReal),       "next"},
      // repeat counts: a value, a null, a slash after the asterisk; a leftover repeat is dropped
      {"2*7\nnext",                  7, B(7.0f),            "next"},
      {"2*\nnext",                   kKeptInt, B(kKeptReal), "next"},
      {"2*/\nnext",                  kKeptInt, B(kKeptReal), "next"},
      {"1*5 1*2.5\nnext",            5, B(2.5f),            "next"},
      {"5 3*2.5\nnext",              5, B(2.5f),            "next"},
      {"1* 2.5\nnext",               kKeptInt, B(2.5f),     "next"},
      {"5 2*\nnext",                 5, B(kKeptReal),       "next"},
      {"2147483647*3\nnext",         3, B(3.0f),            "next"},
      // the editors with the value's width and d = 0
      {"5 5\nnext",                  5, B(5.0f),            "next"},
      {"5 1.5+2\nnext",              5, B(150.0f),          "next"},
      {"5 -\nnext",                  5, 0,                  "next"},
      {"5 .\nnext",                  5, 0,                  "next"},
      {"- -0.0\nnext",               0, 0,                  "next"},
      {"+007 1.5D2",                 7, B(150.0f),          "<eof>"},
      {"5 3.4028235E38",             5, 0x7F7FFFFF,         "<eof>"},
      {"5 -INF",                     5, 0xFF800000,         "<eof>"},
      {"5 1.23456789012345",         5, B(1.23456789f),     "<eof>"},
  };
  // clang-format on
  for (const Case& c : cases) {
    UnitOnFile f(c.bytes);
    std::int32_t i = kKeptInt;
    float r = kKeptReal;
    EXPECT_EQ(f.diagnostic([&] { read_list(f.io(), kUnit, f.site(), i, r); }), "") << c.bytes;
    EXPECT_EQ(i, c.i) << c.bytes;
    EXPECT_EQ(bits(r), c.r) << c.bytes << " gives " << r;
    EXPECT_EQ(f.next_record(), c.next) << c.bytes;
  }
}

TEST(ListRead, RepeatedNullThenCommaAndRepeatedValueConvertedPerItem) {
  {  // integer, real, real: 2* nulls the first two, the comma after it separates
    UnitOnFile f("2*,1.5\n");
    std::int32_t i = kKeptInt;
    float a = kKeptReal, b = kKeptReal;
    read_list(f.io(), kUnit, f.site(), i, a, b);
    EXPECT_EQ(i, kKeptInt);
    EXPECT_EQ(bits(a), bits(kKeptReal));
    EXPECT_EQ(bits(b), bits(1.5f));
  }
  {  // real, integer: the repeated 3.5 suits the real and is an invalid character for the integer
    UnitOnFile f("2*3.5\n");
    float a = kKeptReal;
    std::int32_t i = kKeptInt;
    EXPECT_EQ(first_line(f.diagnostic([&] { read_list(f.io(), kUnit, f.site(), a, i); })),
              "Invalid decimal character . was detected (unit=99).");
    EXPECT_EQ(bits(a), bits(3.5f));
    EXPECT_EQ(i, kKeptInt);
  }
}

TEST(ListRead, WithoutItemsConsumesExactlyOneRecord) {
  // clang-format off
  const Case cases[] = {
      {"anything 1 2 3 / , *\nnext",  0, 0, "next"},
      {"\nnext",                      0, 0, "next"},
      {"'\nnext",                     0, 0, "next"},
      {"last",                        0, 0, "<eof>"},
  };
  // clang-format on
  for (const Case& c : cases) {
    UnitOnFile f(c.bytes);
    EXPECT_EQ(f.diagnostic([&] { read_list(f.io(), kUnit, f.site()); }), "") << c.bytes;
    EXPECT_EQ(f.next_record(), c.next) << c.bytes;
  }
  UnitOnFile f("");
  EXPECT_EQ(first_line(f.diagnostic([&] { read_list(f.io(), kUnit, f.site()); })),
            "An endfile record was detected in a READ statement (unit=99).");
}

TEST(ListRead, Diagnostics) {
  struct Fail {
    std::string bytes;
    std::string text;  // the lines before the traceback
  };
  // clang-format off
  const Fail cases[] = {
      {"",          "An endfile record was detected in a READ statement (unit=99).\n"},
      {"5\n\n  \n", "An endfile record was detected in a READ statement (unit=99).\n"},
      {"5,",        "An endfile record was detected in a READ statement (unit=99).\n"},
      {"3.5 1",     "Invalid decimal character . was detected (unit=99).\n"
                    "(the relative position causing an error in a record = 1 )\n3.5 1\n ?\n"},
      {"5 1.5.2",   "Invalid decimal character . was detected (unit=99).\n"
                    "(the relative position causing an error in a record = 5 )\n5 1.5.2\n     ?\n"},
      {"5 2*'x'",   "Invalid decimal character ' was detected (unit=99).\n"
                    "(the relative position causing an error in a record = 4 )\n5 2*'x'\n    ?\n"},
      {" (1,2)",    "Invalid decimal character ( was detected (unit=99).\n"
                    "(the relative position causing an error in a record = 1 )\n (1,2)\n ?\n"},
      {"x*5 1",     "Invalid decimal character x was detected (unit=99).\n"
                    "(the relative position causing an error in a record = 0 )\nx*5 1\n?\n"},
      {"5 *3",      "The invalid REPEAT count was detected in LIST-DIRECTED or NAMELIST input data (unit=99).\n"
                    "5 *3\n"},
      {"0*5 1",     "The invalid REPEAT count was detected in LIST-DIRECTED or NAMELIST input data (unit=99).\n"
                    "0*5 1\n"},
      {"-1*5",      "The invalid REPEAT count was detected in LIST-DIRECTED or NAMELIST input data (unit=99).\n"
                    "-1*5\n"},
      {"+*5",       "The invalid REPEAT count was detected in LIST-DIRECTED or NAMELIST input data (unit=99).\n"
                    "+*5\n"},
      {"5 '2.5'",   "A LIST-DIRECTED input data item for a non-character list item is a character constant "
                    "(unit=99).\n"},
      {"5 \"2.5\"", "A LIST-DIRECTED input data item for a non-character list item is a character constant "
                    "(unit=99).\n"},
      {"99999999999 1",  "Integer*1, integer*2 or integer*4 number (99999999999)is out of range (unit=99).\n"},
      {"2147483648*5",   "Integer*1, integer*2 or integer*4 number (2147483648)is out of range (unit=99).\n"},
      {"5 1.0E39",       "Real number (1.0e39)is out of range (unit=99).\n"},
      {"5 2*1E-46",      "Real number (1e-46)is out of range (unit=99).\n"},
  };
  // clang-format on
  const std::string trace = " Error occurs at or near line 146 of _MAIN__   \n";
  for (const Fail& c : cases) {
    UnitOnFile f(c.bytes);
    std::int32_t i = kKeptInt;
    float r = kKeptReal;
    EXPECT_EQ(f.diagnostic([&] { read_list(f.io(), kUnit, f.site(), i, r); }), c.text + trace) << c.bytes;
    EXPECT_EQ(bits(r), bits(kKeptReal)) << c.bytes;
  }
}

}  // namespace
}  // namespace recio
