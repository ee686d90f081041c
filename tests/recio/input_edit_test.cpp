// The integer, real and text field editors, and the formatted READ statement on real files: fields
// cut at the format's positions, blank padding beyond the record, and the diagnostics.
#include "recio/input_edit.h"

#include <gtest/gtest.h>

#include <array>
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

struct IntCase {
  const char* field;
  std::int32_t value;
};

TEST(IntegerField, Values) {
  // clang-format off
  const IntCase cases[] = {
      // blanks anywhere, a blank or empty field is 0
      {"   12",                12},  {" 1 2 ",     12},  {"12   ",      12},  {"     ",  0},  {"",  0},
      // signs before the digits: any number, mixed with blanks and zeros; every minus makes it negative
      {"  -7 ",                -7},  {"+-+ 3",     -3},  {"--5",        -5},  {"0-0 4",  -4},
      {"-",                     0},  {"+",          0},  {"-000",        0},  {"00012",  12},
      // the range: leading zeros are not significant digits
      {"2147483647",   2147483647},  {"-2147483648",   -2147483647 - 1},  {"00000002147483647",  2147483647},
      {"1000000000",   1000000000},  {"-0000000001",   -1},
  };
  // clang-format on
  for (const IntCase& c : cases) {
    std::int32_t v = 99;
    const FieldResult r = read_integer(c.field, v);
    EXPECT_EQ(r.code, 0) << '|' << c.field << '|';
    EXPECT_EQ(v, c.value) << '|' << c.field << '|';
  }
}

struct FailCase {
  const char* field;
  int d;  // real fields only
  int code;
  int offset;  // 173 only
};

TEST(IntegerField, Conditions) {
  // clang-format off
  const FailCase cases[] = {
      {"2147483648",    0, kIntegerRange, 0},  {"-2147483649",   0, kIntegerRange, 0},
      {"12345678901",   0, kIntegerRange, 0},  {"99999999999",   0, kIntegerRange, 0},
      {"1x2",           0, kInvalidChar,  1},  {"1.5",           0, kInvalidChar,  1},
      {"1+2",           0, kInvalidChar,  1},  {"1E2",           0, kInvalidChar,  1},
      {"\t5",           0, kInvalidChar,  0},  {"5,",            0, kInvalidChar,  1},
      {"- x",           0, kInvalidChar,  2},  {"1 -",           0, kInvalidChar,  2},
      {".",             0, kInvalidChar,  0},
      // the invalid character is reported before the range decided at the end of the field
      {"12345678901x",  0, kInvalidChar, 11},
  };
  // clang-format on
  for (const FailCase& c : cases) {
    std::int32_t v = 99;
    const FieldResult r = read_integer(c.field, v);
    EXPECT_EQ(r.code, c.code) << '|' << c.field << '|';
    if (c.code == kInvalidChar) {
      EXPECT_EQ(r.offset, c.offset) << '|' << c.field << '|';
    }
    EXPECT_EQ(v, 99) << "the item is not stored: |" << c.field << '|';
  }
}

struct RealCase {
  const char* field;
  int d;
  std::uint32_t bits;
};

constexpr std::uint32_t B(float f) { return bits(f); }

TEST(RealField, Values) {
  // clang-format off
  const RealCase cases[] = {
      // implied decimals, without a point only, applied before the exponent
      {"   150",      2, B(1.5f)},      {"  1.5 ",      2, B(1.5f)},    {" 1.5E1",    2, B(15.0f)},
      {"  15-1",      2, B(0.015f)},    {"      1234",  3, B(1.234f)},  {"    1234E2", 3, B(123.4f)},
      {"      1E39",  3, B(1.0e36f)},   {"5",           0, B(5.0f)},    {"5.",        3, B(5.0f)},
      // the exponent forms: letters D E Q either case, a sign alone, blanks inside
      {" 1.234E+02",  3, B(123.4f)},    {" 1.234D2  ",  3, B(123.4f)},  {"  1.234+2 ", 3, B(123.4f)},
      {"  1.234e 2",  3, B(123.4f)},    {"1.5q2",       0, B(150.0f)},  {"1.5d-1",    0, B(0.15f)},
      {"1 . 5 E - 1", 0, B(0.15f)},     {"1.5E002",     0, B(150.0f)},  {"1.5E+0 2",  0, B(150.0f)},
      // an exponent letter or sign without digits is exponent 0
      {"1.5E",        0, B(1.5f)},      {"1.5E+",       0, B(1.5f)},    {"1.5-",      0, B(1.5f)},
      {"150E",        2, B(1.5f)},
      // zeros before and after the point
      {".05",         0, B(0.05f)},     {"000.0012",    0, B(0.0012f)}, {"100.05",    0, B(100.05f)},
      {"-0.5",        0, B(-0.5f)},     {"+-+.5",       0, B(-0.5f)},   {"10",        0, B(10.0f)},
      {"0.0000000000000000000000000000000000000000000000000001E50", 0, B(0.01f)},
      // digits after the tenth are dropped without rounding, but integer digits still move the point
      {"1.23456789012345",            0, B(1.23456789f)},
      {"1.00000005999",               0, 0x3F800000},  // 1.000000059: below the midpoint to 1+2^-23
      {"123456789012345",             0, B(1.23456789e14f)},
      {"0.000123456789012345678E4",   0, B(1.23456789f)},
      // no significant digit: +0.0, all bits zero, even after a minus
      {"     -",      2, 0},            {"    -0",      2, 0},          {"          ", 3, 0},
      {"-.",          0, 0},            {"-0.000E+5",   0, 0},          {"E5",        0, 0},
      {"-E-",         0, 0},            {"",            3, 0},          {"0E4968",    0, 0},
      // ties to even where the double steps are exact: 2^24 + 1 and 2^24 + 3 lie between two singles
      {"16777217",    0, 0x4B800000},   {"16777219",    0, 0x4B800002},
      // not correctly rounded: these ties are decided by the roundings of N x 10^12 (N x 10^13) and of
      // the double nearest to 10^-14, against ties to even (4AE6BECC, 4B716954)
      {"7561061.75",  0, 0x4AE6BECB},   {"15821140.5",  0, 0x4B716955},
      // the largest single, the bounds of the range, subnormals
      {"3.4028235E38",     0, 0x7F7FFFFF},  {"-3.4028235E38",    0, 0xFF7FFFFF},
      {"3.40282356E38",    0, 0x7F7FFFFF},  {"   1.5E-45",       3, 0x00000001},
      {"1.4012985E-45",    0, 0x00000001},  {"1.1754942E-38",    0, 0x007FFFFF},
      {"1.17549435E-38",   0, 0x00800000},  {"-2.8E-45",         0, 0x80000002},
      {"1.401298463E-45",  0, 0x00000001},  // above the underflow bound, below 2^-149
      // special values, each letter either case, blanks around, the sign kept
      {"INF",         0, 0x7F800000},   {"  -inf  ",    0, 0xFF800000}, {"+InF",      0, 0x7F800000},
      {"NAN",         0, 0x7FFFFFFF},   {" -nAn",       0, 0xFFFFFFFF}, {"0NaN",      0, 0x7FFFFFFF},
  };
  // clang-format on
  for (const RealCase& c : cases) {
    float v = -99.0f;
    const FieldResult r = read_real(c.field, c.d, v);
    EXPECT_EQ(r.code, 0) << '|' << c.field << '|';
    EXPECT_EQ(bits(v), c.bits) << '|' << c.field << "| d=" << c.d << " gives " << v;
  }
}

TEST(RealField, Conditions) {
  // clang-format off
  const FailCase cases[] = {
      // overflow and underflow: by the decimal exponent, then by the bounds of the product
      {"    1.0E39",      3, kRealRange, 0},  {"   1.0E-46",      3, kRealRange, 0},
      {"3.4028236E38",    0, kRealRange, 0},  {"-1E39",           0, kRealRange, 0},
      {"1.4012984E-45",   0, kRealRange, 0},  {"7.1E-46",         0, kRealRange, 0},
      {"1",               46, kRealRange, 0}, {"1E-4968",         0, kRealRange, 0},
      {"0.1E-45",         0, kRealRange, 0},
      // an exponent above 4968 is reported at its digit, before anything later in the field
      {"1E4969",          0, kRealRange, 0},  {"1E5000x",         0, kRealRange, 0},
      {"0E-99999",        0, kRealRange, 0},
      // invalid characters, reported at their offset, before any range condition
      {"1.5.2",           0, kInvalidChar, 3},  {"1,5",           0, kInvalidChar, 1},
      {"\t1",             0, kInvalidChar, 0},  {"1E2.5",         0, kInvalidChar, 3},
      {"1E+-2",           0, kInvalidChar, 3},  {"1.5E2+",        0, kInvalidChar, 5},
      {"1EE",             0, kInvalidChar, 2},  {"1x",            0, kInvalidChar, 1},
      {"1E39x",           0, kInvalidChar, 4},  {"..",            0, kInvalidChar, 1},
      {"1INF",            0, kInvalidChar, 1},  {"--*",           0, kInvalidChar, 2},
      // special values must be exactly INF or NAN, then blanks only; the first letter is reported
      {"INFINITY",        0, kInvalidChar, 0},  {"IN",            0, kInvalidChar, 0},
      {" -INF x",         0, kInvalidChar, 2},  {"NAX",           0, kInvalidChar, 0},
      {"N",               0, kInvalidChar, 0},  {"inf.",          0, kInvalidChar, 0},
  };
  // clang-format on
  for (const FailCase& c : cases) {
    float v = -99.0f;
    const FieldResult r = read_real(c.field, c.d, v);
    EXPECT_EQ(r.code, c.code) << '|' << c.field << '|';
    if (c.code == kInvalidChar) {
      EXPECT_EQ(r.offset, c.offset) << '|' << c.field << '|';
    }
    EXPECT_EQ(v, -99.0f) << "the item is not stored: |" << c.field << '|';
  }
}

// The formatted READ of each of the program's input formats (program/formats.h), on files.
using stackgen::kLayerCountIn;
using stackgen::kLayerIn;
using stackgen::kLayerIndexPair;
using stackgen::kModelHead;
using stackgen::kText;

std::string str(const std::array<char, 80>& a, std::size_t n) { return std::string(a.data(), n); }

TEST(FormattedRead, TextIsCopiedByteForByteAndBlankPadded) {
  struct Case {
    std::string bytes;
    std::size_t n;
    std::string text;
    std::string next;  // the record the following READ gets
  };
  const std::string hundred = std::string(40, 'a') + std::string(40, 'b') + std::string(20, 'c');
  // clang-format off
  const Case cases[] = {
      {"\nnext\n",                    60, std::string(60, ' '),               "next"},
      {"abc\r\nnext",                 60, "abc" + std::string(57, ' '),       "next"},
      {"a\tb\x01\x1A\n",              80, "a\tb\x01\x1A" + std::string(75, ' '), "<eof>"},
      {hundred + "\r\nnext\r\n",      80, hundred.substr(0, 80),              "next"},
      {"last line, no line end",      60, "last line, no line end" + std::string(38, ' '), "<eof>"},
      {std::string("nul\0in", 6),     60, std::string("nul\0in", 6) + std::string(54, ' '), "<eof>"},
  };
  // clang-format on
  for (const Case& c : cases) {
    UnitOnFile f(c.bytes);
    std::array<char, 80> item;
    item.fill('#');
    read(f.io(), kUnit, kText, f.site(), std::span<char>(item.data(), c.n));
    EXPECT_EQ(str(item, c.n), c.text);
    EXPECT_EQ(std::string(item.data() + c.n, item.data() + 80), std::string(80 - c.n, '#'))
        << "beyond the item";
    EXPECT_EQ(f.next_record(), c.next);
  }
}

TEST(FormattedRead, FieldsAtTheFormatsPositions) {
  {  // (1X,I5,1X,F6.2): I5 at 2 to 6, F6.2 at 8 to 13; the rest of the record is not read
    UnitOnFile f("x  -12x   150x garbage\nnext\n");
    std::int32_t i = 0;
    float r = 0;
    read(f.io(), kUnit, kLayerIndexPair, f.site(), i, r);
    EXPECT_EQ(i, -12);
    EXPECT_EQ(bits(r), bits(1.5f));
    EXPECT_EQ(f.next_record(), "next");
  }
  {  // a 40-character record: the second field is cut at 40 and blank-filled, the third is 0.0
    const std::string rec = std::string(22, 'x') + " 1.234E+02" + "x" + "  -25E1";
    ASSERT_EQ(rec.size(), 40u);
    UnitOnFile f(rec + "\r\n");
    float a = 1, b = 1, c = 1;
    read(f.io(), kUnit, kModelHead, f.site(), a, b, c);
    EXPECT_EQ(bits(a), bits(123.4f));
    EXPECT_EQ(bits(b), bits(-0.25f));  // | -25E1   |: three implied decimals, then the exponent
    EXPECT_EQ(bits(c), 0u);
  }
  {  // (66X,4(1X,E10.3)) on 95 characters: the third field has 6 characters, the fourth none
    const std::string rec = std::string(66, 'x') + " " + "  2.0E+01 " + " " + "   2.5E+02" + " " + "  1.8E";
    ASSERT_EQ(rec.size(), 95u);
    UnitOnFile f(rec + "\n");
    float v[4] = {9, 9, 9, 9};
    read(f.io(), kUnit, kLayerIn, f.site(), v[0], v[1], v[2], v[3]);
    EXPECT_EQ(bits(v[0]), bits(20.0f));
    EXPECT_EQ(bits(v[1]), bits(250.0f));
    EXPECT_EQ(bits(v[2]), bits(1.8f));
    EXPECT_EQ(bits(v[3]), 0u);
  }
  {  // (T34,I4) on an empty record and on a short one
    UnitOnFile f("\n" + std::string(33, 'x') + "7\n");
    std::int32_t n = 5;
    read(f.io(), kUnit, kLayerCountIn, f.site(), n);
    EXPECT_EQ(n, 0);
    read(f.io(), kUnit, kLayerCountIn, f.site(), n);
    EXPECT_EQ(n, 7);
  }
  {  // more items than the format has descriptors: the format starts again in the next record
    constexpr Format kTwo{"(I3,1X,I3)"};
    UnitOnFile f("  1   2\n  3   4\n  5\n");
    std::int32_t v[3] = {};
    read(f.io(), kUnit, kTwo, f.site(), v[0], v[1], v[2]);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v[2], 3);
    EXPECT_EQ(f.next_record(), "  5");
  }
}

TEST(FormattedRead, Diagnostics) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const std::string x33(33, 'x');
  const std::string trace = " Error occurs at or near line 146 of _MAIN__   \n";
  // clang-format off
  const Case cases[] = {
      {"",
       "An endfile record was detected in a READ statement (unit=99).\n" + trace},
      // the character, the characters before it in its record, the record as read, the marker
      {x33 + "1x2 and more\r\n",
       "Invalid decimal character x was detected (unit=99).\n"
       "(the relative position causing an error in a record = 34 )\n" +
       x33 + "1x2 and more\n" + std::string(34, ' ') + "?\n" + trace},
      // a tab arrives as itself; the record echoed is not padded
      {x33 + "\t",
       "Invalid decimal character \t was detected (unit=99).\n"
       "(the relative position causing an error in a record = 33 )\n" +
       x33 + "\t\n" + std::string(33, ' ') + "?\n" + trace},
  };
  // clang-format on
  for (const Case& c : cases) {
    UnitOnFile f(c.bytes);
    std::int32_t n = 5;
    EXPECT_EQ(f.diagnostic([&] { read(f.io(), kUnit, kLayerCountIn, f.site(), n); }), c.text);
    EXPECT_EQ(n, 5) << "the item is not changed";
  }
}

TEST(FormattedRead, RangeConditionsShowTheFieldAsCutLowerCased) {
  {  // the second field reaches past the record's end: its ten characters, the missing ones blank
    UnitOnFile f(std::string(22, ' ') + "       1.5 1.0E39\n");
    float a = 7, b = 7, c = 7;
    EXPECT_EQ(first_line(f.diagnostic([&] { read(f.io(), kUnit, kModelHead, f.site(), a, b, c); })),
              "Real number (1.0e39    )is out of range (unit=99).");
    EXPECT_EQ(bits(a), bits(1.5f)) << "the field before the failing one is stored";
    EXPECT_EQ(bits(b), bits(7.0f));
    EXPECT_EQ(bits(c), bits(7.0f));
  }
  {
    constexpr Format kWide{"(I12)"};
    UnitOnFile f(" 2147483648");
    std::int32_t n = 5;
    EXPECT_EQ(first_line(f.diagnostic([&] { read(f.io(), kUnit, kWide, f.site(), n); })),
              "Integer*1, integer*2 or integer*4 number ( 2147483648 )is out of range (unit=99).");
    EXPECT_EQ(n, 5);
  }
}

}  // namespace
}  // namespace recio
