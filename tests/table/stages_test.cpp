// The stages of --from-table one by one: the dialect and the cells, the numbers, the header and its
// units, the conversions (against hand-computed values), the fields of the model file, the refusals
// at their cells, and the table written back.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "recio/input_edit.h"
#include "table/columns.h"
#include "table/convert.h"
#include "table/dialect.h"
#include "table/model_writer.h"
#include "table/table_writer.h"

namespace table {
namespace {

// Writes a row as its cells' texts with '|' between them, so a test can compare it with one
// literal: the cells "a;b" and "c" give "a;b|c". An empty cell still shows, as "1|" is two cells
// with the second one empty. It needs tables without a '|' of their own, which holds for the cases
// below.
std::string joined(const Row& r) {
  std::string s;
  for (std::size_t i = 0; i < r.cells.size(); ++i) s += (i == 0 ? "" : "|") + std::string(r.cells[i].text);
  return s;
}

// No override is passed, so split_cells has to find the delimiter and the decimal mark from the
// bytes alone. "0,5;2" and "0.5;2" differ only in the mark expected. The case "n,v\n\n,\n  1 , 2
// \n\r\n" also shows what disappears: empty lines, a line of empty cells only, and the blanks
// around a cell.
TEST(Cells, DialectsQuotingAndLineEnds) {
  struct Case {
    std::string bytes;
    char delimiter, decimal;
    // One string for each row that must remain, header first, in the form joined gives.
    std::vector<std::string> rows;
  };
  // clang-format off
  const Case cases[] = {
      {"a,b\r\n1,2\r\n",                        ',',  '.', {"a|b", "1|2"}},
      {"\xEF\xBB\xBF" "a,b\n1,2",               ',',  '.', {"a|b", "1|2"}},
      {"a;b\n0,5;2\n",                          ';',  ',', {"a|b", "0,5|2"}},
      {"a;b\n0.5;2\n",                          ';',  '.', {"a|b", "0.5|2"}},
      {"a\tb\n0,5\t2\n",                        '\t', ',', {"a|b", "0,5|2"}},
      {"a\tb;c,d\n1\t2\n",                      '\t', '.', {"a|b;c,d", "1|2"}},
      {"\"a;b\",c\n1,2\n",                      ',',  '.', {"a;b|c", "1|2"}},
      {"n,v\n\"x, \"\"y\"\"\",1\n",             ',',  '.', {"n|v", "x, \"y\"|1"}},
      {"n,v\n\"two\r\nlines\",1\n",             ',',  '.', {"n|v", "two\r\nlines|1"}},
      {"n,v\n\n,\n  1 , 2 \n\r\n",              ',',  '.', {"n|v", "1|2"}},
      {"n,v\r1,2\r",                            ',',  '.', {"n|v", "1|2"}},
      {"n,v\n1,\n",                             ',',  '.', {"n|v", "1|"}},
      {"n,v\n\"\",2\n",                         ',',  '.', {"n|v", "|2"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    const Cells got = split_cells(c.bytes);
    // The operands after << are evaluated only when the assertion fails, which here means an error
    // is set, so reading got.error->text is valid. The same pattern is used in the tests further
    // down.
    ASSERT_FALSE(got.error) << c.bytes << ": " << got.error->text;
    EXPECT_EQ(got.dialect.delimiter, c.delimiter) << c.bytes;
    EXPECT_EQ(got.dialect.decimal, c.decimal) << c.bytes;
    // The rows are flattened before they are compared, so a missing, an extra and a wrong row all
    // show in one failure message.
    std::vector<std::string> rows;
    for (const Row& r : got.rows) rows.push_back(joined(r));
    EXPECT_EQ(rows, c.rows) << c.bytes;
  }
}

// Columns count from 1 in characters, not bytes, and the byte order mark takes no column. In
// "näme,v" the v is at column 6, although it is the 10th byte after the three of the mark and the
// two of "ä".
TEST(Cells, PlacesCountCharactersAfterTheByteOrderMark) {
  const Cells got = split_cells("\xEF\xBB\xBFn\xC3\xA4me,v\n\"a\nb\",\xC3\xBC,x\n");
  ASSERT_FALSE(got.error);
  // If the line break inside the quotes ended a row there would be three rows. Stopping here also
  // keeps the indexing of rows[1] below in range.
  ASSERT_EQ(got.rows.size(), 2u);
  EXPECT_EQ(got.rows[0].cells[1].column, 6);  // "näme," is five characters
  EXPECT_EQ(got.rows[1].line, 2);
  EXPECT_EQ(got.rows[1].cells[1].line, 3);  // after the line break inside the quoted cell
  EXPECT_EQ(got.rows[1].cells[1].column, 4);
  // "ü" is two bytes but moves the column by one: "ü" at 4, the comma at 5, x at 6.
  EXPECT_EQ(got.rows[1].cells[2].column, 6);
}

// Each override replaces only its own half of the detection and leaves the other half to the
// bytes. A malformed quote is reported where a reader would look for it: an open one at its
// opening quote, text after a closed one at the first character of that text.
TEST(Cells, OverridesAndMalformedQuotes) {
  EXPECT_EQ(split_cells("a;b\n1,5;2\n", {',', std::nullopt}).rows[1].cells.size(), 2u);  // "1" and "5;2"
  // Without the override the "1,5" of a semicolon table makes the decimal mark a comma; the mark
  // given wins over it.
  EXPECT_EQ(split_cells("a;b\n1,5;2\n", {std::nullopt, '.'}).dialect.decimal, '.');
  const Cells open = split_cells("a,b\n1,\"2\n");
  ASSERT_TRUE(open.error);
  EXPECT_EQ(open.error->line, 2);
  EXPECT_EQ(open.error->column, 3);
  const Cells after = split_cells("a,b\n\"1\"x,2\n");
  ASSERT_TRUE(after.error);
  // In '"1"x' the quotes are characters 1 and 3, so the x that may not follow is at column 4.
  EXPECT_EQ(after.error->column, 4);
}

// With a UTF-16 byte order mark the place is the start of the table, 1:1; without one it is the
// first NUL byte, counted in characters. In "Vs,é" followed by a NUL the é is one character, so
// the NUL is at column 5.
TEST(Cells, Utf16AndNulBytesAreNamedNotReadAsAHeaderWithoutColumns) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    std::int64_t line, column;
    std::string says;
  };
  // The suffix s makes a std::string of the literal's full length. Without it the conversion from
  // const char* would stop at the first NUL and the cases would lose the bytes they are about.
  const Case cases[] = {
      {"\xFF\xFEV\0s\0\n\0"s, 1, 1, "saved as UTF-16"},      // Notepad's "Unicode", little-endian
      {"\xFE\xFF\0V\0s\0\n"s, 1, 1, "saved as UTF-16"},      // big-endian
      {"V\0s\0\n\0"s, 1, 2, "a NUL byte"},                   // UTF-16 without a byte-order mark
      {"\xEF\xBB\xBFVs,\xC3\xA9\0\n"s, 1, 5, "a NUL byte"},  // after the UTF-8 mark and an e-acute
      {"Vs,rho\n180,1\0"s, 2, 6, "a NUL byte"},
  };
  for (const Case& c : cases) {
    const Cells cells = split_cells(c.bytes);
    ASSERT_TRUE(cells.error) << c.says;
    EXPECT_EQ(cells.error->line, c.line) << c.says;
    EXPECT_EQ(cells.error->column, c.column) << c.says;
    EXPECT_NE(cells.error->text.find(c.says), std::string::npos) << cells.error->text;
    // Both kinds of refusal must also tell the user the way out, so this text is looked for in
    // each case.
    EXPECT_NE(cells.error->text.find("save it as CSV"), std::string::npos) << cells.error->text;
  }
}

// Besides the value, a number carries half a unit of its last written digit, which later tells how
// exactly the cell was given. For "1.5E3" the last digit stands for 100, so half a unit is 50; for
// "2e-2" it stands for 0.01, giving 0.005. "2500" counts as exact, but "12." with its point has
// 0.5.
TEST(Numbers, FormsAndPrecision) {
  struct Case {
    std::string text;
    // The one decimal mark accepted: "0,5" is refused in a table of points and "0.5" in a table of
    // commas, rather than guessed at.
    char decimal;
    bool ok;
    // Compared only where ok is true; the zeros in the refused cases are fillers.
    double value, half_unit;
  };
  // clang-format off
  const Case cases[] = {
      {"4.0",     '.', true,  4.0,    0.05},
      {"2500",    '.', true,  2500,   0},  // an integer is exact
      {"12.",     '.', true,  12,     0.5},
      {"-0,5",    ',', true,  -0.5,   0.05},
      {"+.25",    '.', true,  0.25,   0.005},
      {"1.5E3",   '.', true,  1500,   50},
      {"2e-2",    '.', true,  0.02,   0.005},
      {"0,5",     '.', false, 0, 0},
      {"0.5",     ',', false, 0, 0},
      {"1 800",   '.', false, 0, 0},
      {"180 m/s", '.', false, 0, 0},
      {"inf",     '.', false, 0, 0},
      {"nan",     '.', false, 0, 0},
      {"1e",      '.', false, 0, 0},
      {".",       '.', false, 0, 0},
      {"1e999",   '.', false, 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::optional<Number> n = parse_number(c.text, c.decimal);
    ASSERT_EQ(n.has_value(), c.ok) << c.text;
    if (!n) continue;
    // The value must be exactly the double of the literal, while the half unit below may differ by
    // the few last-place units that EXPECT_DOUBLE_EQ allows.
    EXPECT_EQ(n->value, c.value) << c.text;
    EXPECT_DOUBLE_EQ(n->half_unit, c.half_unit) << c.text;
  }
}

// The value of a cell is the double nearest to its decimal, whether formed from its digits (an
// integer up to 2^53 times an exact power of ten; with up to 15 digits, also its shortest digits) or
// by from_chars: the same bits as from_chars gives, and the digits of to_chars' shortest text, for
// cells of 1 to 19 digits, leading and trailing zeros, signs, both separators and exponents to +-330.
TEST(Numbers, EveryCellReadsAsTheNearestDouble) {
  // A fixed seed gives the same 60000 cells in each run, so a failure can be repeated. Adding a
  // call of next anywhere in the loop changes the cells that follow.
  std::uint64_t seed = 7;
  // A linear congruential generator modulo 2^64; it relies on unsigned overflow wrapping, which
  // the language defines.
  auto next = [&] { return seed = seed * 6364136223846793005u + 1442695040888963407u; };
  for (int k = 0; k < 60000; ++k) {
    const int digits = 1 + static_cast<int>(next() % 19);
    std::string d;
    // When k is a multiple of three the first digit may be 0, which gives leading zeros; otherwise
    // it is 1 to 9. Later digits are 0 to 9, so trailing zeros occur as well.
    for (int i = 0; i < digits; ++i)
      d += static_cast<char>('0' + (i == 0 && k % 3 ? 1 + next() % 9 : next() % 10));
    // The range is -1 to digits, both included. For the digits 123, a point of 0 gives ".123", 1
    // gives "1.23" and 3 gives "123.".
    const int point = static_cast<int>(next() % (digits + 2)) - 1;  // -1: none
    std::string text = k % 5 == 0 ? "-" : k % 7 == 0 ? "+" : "";
    text += point < 0 ? d
                      : d.substr(0, static_cast<std::size_t>(point)) + "." +
                            d.substr(static_cast<std::size_t>(point));
    if (text == "." || text == "-." || text == "+.") text += "5";
    // Every fourth cell gets an exponent from -330 to 330. That reaches past both ends of the
    // double range, so the branch for refused cells below is exercised too.
    if (k % 4 == 0) text += "e" + std::to_string(static_cast<int>(next() % 661) - 330);
    const char decimal = k % 2 ? ',' : '.';
    // Two spellings of one number are kept: `written` has the table's decimal mark and goes to
    // parse_number, `text` keeps the point that std::from_chars requires.
    std::string written = text;
    std::replace(written.begin(), written.end(), '.', decimal);
    // std::from_chars does not accept a leading '+', so the reference is read without it, while
    // parse_number is given the sign.
    const std::string plain = text[0] == '+' ? text.substr(1) : text;
    double expected = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), expected);
    const std::optional<Number> n = parse_number(written, decimal);
    if (ec != std::errc()) {  // beyond a double, or below its smallest: refused as from_chars refuses it
      EXPECT_FALSE(n) << written;
      continue;
    }
    // Guards the reference itself: if from_chars had stopped early, expected would be the value of
    // only the first part of the cell.
    ASSERT_EQ(end, plain.data() + plain.size()) << written;
    ASSERT_TRUE(n) << written;
    // The bits are compared because == would treat -0.0 and 0.0 as equal, and a cell such as "-0"
    // has to keep its sign.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(n->value), std::bit_cast<std::uint64_t>(expected)) << written;
    // A count of 0 means that the number comes without decimal digits, so there is nothing to
    // compare below.
    if (n->count == 0) continue;
    // The digits it gives are those of the value's shortest text.
    char buf[64];
    const std::string shortest(
        buf, std::to_chars(buf, buf + sizeof buf, expected, std::chars_format::scientific).ptr);
    // Rebuilds the text of to_chars from the parts: for the cell 0.250 a significand of 25 and an
    // exponent of -1 give "2", ".5" and "e-01", together "2.5e-01". The exponent therefore belongs
    // to the first digit, and the significand must have no trailing zeros, since the shortest text
    // has none.
    std::string mine = std::to_string(n->significand);
    mine = (std::signbit(expected) ? "-" : "") + mine.substr(0, 1) +
           (mine.size() > 1 ? "." + mine.substr(1) : "");
    char exponent[16];
    // The sign and at least two digits, as to_chars writes an exponent: e-01, e+10, e+100.
    std::snprintf(exponent, sizeof exponent, "e%+03d", n->exponent);
    EXPECT_EQ(mine + exponent, shortest) << written;
    EXPECT_EQ(static_cast<std::size_t>(n->count), std::to_string(n->significand).size()) << written;
  }
}

// More than 19 digits in all (leading zeros too), where the digits are formed again one by one: the
// value as from_chars gives it, and the digits of to_chars' shortest text where they are given.
TEST(Numbers, CellsOfMoreThanNineteenDigits) {
  // Nineteen digits are at most 9999999999999999999, which fits in 64 unsigned bits; twenty may
  // not, as the largest such integer is 18446744073709551615. Each text here has twenty digits or
  // more, some of them only through zeros in front.
  for (const std::string text : {"12345678901234567890", "1234567890123456789.5", "0000000000000000000001.5",
                                 "0.00000000000000000000123", "00000000000000000000", "9999999999.9999999999",
                                 "000000000000000000.25", "0.0000000000000000001"}) {
    double expected = 0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    const std::optional<Number> n = parse_number(text, '.');
    ASSERT_TRUE(n) << text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(n->value), std::bit_cast<std::uint64_t>(expected)) << text;
    if (n->count == 0) continue;
    char buf[64];
    const std::string shortest(
        buf, std::to_chars(buf, buf + sizeof buf, expected, std::chars_format::scientific).ptr);
    // Takes the digits out of the shortest text, with or without a point: "1.5e+00" gives "1" and
    // the one character from index 2, so "15"; "1e-19" has no point and gives "1" and nothing
    // more. The exponent is not compared in this test.
    EXPECT_EQ(shortest.substr(0, 1) + shortest.substr(shortest.size() > 1 && shortest[1] == '.' ? 2 : 1,
                                                      shortest.find('e') - (shortest[1] == '.' ? 2 : 1)),
              std::to_string(n->significand))
        << text;
  }
}

// without_thousands gives the cell with the separators removed only when its grouping is
// unmistakable: one to three digits with no 0 in front, then groups of exactly three. Otherwise it
// gives nullopt, so "1.80" and "0.001" stay the decimals they are. number_and_unit parts a number
// from a unit it knows.
TEST(Numbers, ThousandsSeparatorsAndUnitsInACell) {
  struct Case {
    std::string text;
    // The separator to remove and the table's decimal mark. They may be the same character: that
    // is the case of "1.800" in a table of decimal points.
    char mark, decimal;
    // Only the separators go: a decimal part keeps its mark as written, so "1.150,5" becomes
    // "1150,5".
    std::optional<std::string> whole;
  };
  // clang-format off
  const Case cases[] = {
      {"1.800",        '.', '.', "1800"},       // read as 1.8 by a table of decimal points
      {"1.150",        '.', ',', "1150"},
      {"-12,500,000",  ',', '.', "-12500000"},
      {"1.150,5",      '.', ',', "1150,5"},
      {"1.80",         '.', '.', std::nullopt},  // groups of three only
      {"1800",         '.', '.', std::nullopt},
      {"1234.567",     '.', '.', std::nullopt},  // four digits before the mark
      {"0.001",        '.', '.', std::nullopt},  // no whole number begins with 0
      {"18.000.0",     '.', ',', std::nullopt},
      {"1.800,",       '.', ',', std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(without_thousands(c.text, c.mark, c.decimal), c.whole) << c.text;
  using Split = std::optional<std::pair<std::string, std::string>>;
  // The two parts come back as text, without the blank between them if there is one. The number
  // has to be one by the decimal mark given, and the unit a known one: "180 mph" and a lone "m/s"
  // both give nullopt.
  EXPECT_EQ(number_and_unit("5%", '.'), (Split{{"5", "%"}}));
  EXPECT_EQ(number_and_unit("180 m/s", '.'), (Split{{"180", "m/s"}}));
  EXPECT_EQ(number_and_unit("4,5m", ','), (Split{{"4,5", "m"}}));
  EXPECT_EQ(number_and_unit("180 mph", '.'), std::nullopt);
  EXPECT_EQ(number_and_unit("m/s", '.'), std::nullopt);
  // Refused although it is digits and a known unit. Reading each of its 100000 beginnings as a
  // number would go over about 5,000,000,000 digits.
  EXPECT_EQ(number_and_unit(std::string(100000, '1') + "%", '.'), std::nullopt);  // not tried at each length
}

// A message shows a byte that is not UTF-8 as \xHH, and names a code page 1252 character.
TEST(Cells, BytesThatAreNotUtf8AreEscapedAndNamed) {
  // The note names each offending byte once, in the order of first appearance: in "L\xF6\xDF \xF6
  // 5\x80" the second F6 is not named again. 81 has no character in code page 1252, so that note
  // names none. E2 82 is the start of a three-byte sequence that is cut short, and both bytes
  // count as not UTF-8.
  struct Case {
    std::string text, shown, note;
  };
  // clang-format off
  const Case cases[] = {
      {"kN/m\xC2\xB3",          "kN/m\xC2\xB3",           ""},
      {"kN/m\xB3",              "kN/m\\xB3",             "; the table is not UTF-8 (\\xB3 is '\xC2\xB3' in code page 1252): save it as \"CSV UTF-8\""},
      {"L\xF6\xDF \xF6 5\x80",    "L\\xF6\\xDF \\xF6 5\\x80", "; the table is not UTF-8 (\\xF6 is '\xC3\xB6', \\xDF is '\xC3\x9F' and \\x80 is '\xE2\x82\xAC' in code page 1252): save it as \"CSV UTF-8\""},
      {"a\xA0" "b",             "a\\xA0" "b",            "; the table is not UTF-8 (\\xA0 is a no-break space in code page 1252): save it as \"CSV UTF-8\""},
      {"5\x81",                 "5\\x81",                "; the table is not UTF-8: save it as \"CSV UTF-8\""},
      {"\xE2\x82",              "\\xE2\\x82",            "; the table is not UTF-8 (\\xE2 is '\xC3\xA2' and \\x82 is '\xE2\x80\x9A' in code page 1252): save it as \"CSV UTF-8\""},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Valid UTF-8 passes unchanged, so the text shown differs from the cell only at the bytes that
    // the note is about.
    EXPECT_EQ(escaped(c.text), c.shown);
    EXPECT_EQ(encoding_note(c.text), c.note);
  }
}

// Runs the first two stages on a table, with the delimiter and decimal mark found from its bytes,
// and returns what read_columns made of the header. An error of split_cells is not looked at, so
// the csv has to be one that splits.
Columns header(const std::string& csv, const UnitChoice& choice = {}) {
  const Cells cells = split_cells(csv);
  return read_columns(cells.rows, cells.dialect.decimal, choice);
}

// Quantity and unit are read from one cell, whether the unit stands in brackets, in parentheses,
// after an underscore or after a blank. For "Q" and "1/Q" the name is the unit as well. A column
// that the model has no use for, such as Vp, is marked Ignored instead of being refused.
TEST(Header, NamesAndUnitsInAnyLetterCase) {
  struct Case {
    std::string cell;
    Quantity quantity;
    Unit unit;
  };
  // clang-format off
  const Case cases[] = {
      {"Vs [m/s]",              Quantity::Vs,        Unit::MPerS},
      {"vs_mps",                Quantity::Vs,        Unit::MPerS},
      {"VS (FT/S)",             Quantity::Vs,        Unit::FtPerS},
      {"Shear wave velocity (km/s)", Quantity::Vs,   Unit::KmPerS},
      {"unit weight (kN/m3)",   Quantity::Density,   Unit::KNPerM3},
      {"Unit_Weight_pcf",       Quantity::Density,   Unit::PoundPerFt3},
      {"rho [kg/m\xC2\xB3]",    Quantity::Density,   Unit::KgPerM3},
      {"Density (g/cc)",        Quantity::Density,   Unit::GPerCm3},
      {"damping %",             Quantity::Damping,   Unit::Percent},
      {"Damping ratio [-]",     Quantity::Damping,   Unit::Fraction},
      {"Q",                     Quantity::Damping,   Unit::Q},
      {"1/Q",                   Quantity::Damping,   Unit::InverseQ},
      {"damping [1/Q or Q]",    Quantity::Damping,   Unit::ModelQ},
      {"Thickness_m",           Quantity::Thickness, Unit::Metre},
      {"Top depth (ft)",        Quantity::Top,       Unit::Foot},
      {"From [m]",              Quantity::Top,       Unit::Metre},
      {"to (m)",                Quantity::Bottom,    Unit::Metre},
      {"Material",              Quantity::Name,      Unit::None},
      {"No.",                   Quantity::Number,    Unit::None},
      {"Vp [m/s]",              Quantity::Ignored,   Unit::None},
  };
  // clang-format off
  for (const Case& c : cases) {
    // The cell under test comes first, and a complete set of columns follows it, so that no
    // refusal for a missing column gets in the way. Some cases thus give a quantity twice, which
    // the header allows. The quotes keep the name one cell whatever characters it holds.
    const Columns got = header("\"" + c.cell + "\",vs [m/s],density [g/cm3],Q,h [m]\n");
    ASSERT_FALSE(got.error) << c.cell << ": " << got.error->text;
    EXPECT_EQ(got.columns[0].quantity, c.quantity) << c.cell;
    EXPECT_EQ(got.columns[0].unit, c.unit) << c.cell;
  }
}

// Where a unit is missing, the refusal offers those that suit the values in the rows: a rho of
// 18.5 suggests kN/m3 and one of 1850 kg/m3. Nothing is assumed on the user's behalf, even if only
// one unit fits.
TEST(Header, RefusalsNameTheCellAndTheUnitsThatWouldFit) {
  struct Case {
    std::string csv;
    UnitChoice choice;
    // Where the named cell starts in the header: "h [m]," is six characters, so Vs is at 7; with
    // "Vs [km/s]," the next one is at 17. A column that is missing altogether is reported at 1.
    std::int64_t column;
    std::string text;
  };
  // Stands for --units length=ft. Against a header of "h [m]" it must be refused: a unit given
  // outside the table fills a gap but does not override one that is written.
  UnitChoice ft;
  ft.length = Unit::Foot;
  // clang-format off
  const Case cases[] = {
      {"h [m],Vs,rho [g/cm3],Q\n4,180,1.8,10\n,2500,2,\n", {}, 7,
           "the column 'Vs' has no unit; its values run from 180 to 2500, and they fit m/s or ft/s"},
      {"h [m],Vs [km/s],rho,Q\n4,.18,18.5,10\n",           {}, 17, "they fit kN/m3"},
      {"h [m],Vs [km/s],rho,Q\n4,.18,1850,10\n",           {}, 17, "they fit kg/m3"},
      {"h,Vs [km/s],rho [g/cm3],Q\n4,.18,1.8,10\n",        {}, 1,  "they fit m or ft; write the unit in the header ('h [m]') or give it with --units length=UNIT"},
      {"h [m],Vs [km/s],rho [g/cm3],damping\n4,.18,1.8,5\n", {}, 29, "they fit % or Q"},
      {"h [m],Vs [furlong/s],rho [g/cm3],Q\n",              {}, 7,  "the unit 'furlong/s' of the column 'Vs [furlong/s]' is not one of km/s, m/s or ft/s"},
      {"h [m],Vs [kg/m3],rho [g/cm3],Q\n",                  {}, 7,  "is not one of km/s"},
      {"depth [m],Vs [km/s],rho [g/cm3],Q\n",               {}, 1,  "does not say which depth it is"},
      {"h [m],rho [g/cm3],Q\n",                             {}, 1,  "the header has no Vs column"},
      {"h [m],Vs [km/s],Q\n",                               {}, 1,  "no density column"},
      {"h [m],Vs [km/s],rho [g/cm3]\n",                     {}, 1,  "no damping column"},
      {"Vs [km/s],rho [g/cm3],Q\n",                         {}, 1,  "no thickness, top depth or bottom depth column"},
      {"h [m],Vs [km/s],rho [g/cm3],Q\n",                   ft, 1,  "the column 'h [m]' is in m, but --units gives length=ft"},
      {"h [m],Vs [km/s],rho [g/cm3],damping\n4,.18,1.8,5%\n", {}, 29,
           "the column 'damping' has no unit, and its cells write one ('5%' at 2:11): write the numbers alone and "
           "the unit in the header ('damping [%]')"},
      {"h [m],Vs [km/s],unit weight [KN/M\xB3],Q\n",          {}, 17, "the unit 'KN/M\xB3' of the column"},
      {"h [m];Vs [km/s];rho [g/cm3];Q\n",                    {}, 1,
           "the header is one cell, but it holds semicolons: the table seems to be separated by semicolons; leave "
           "--delimiter out, or give --delimiter ;"},
      {"h [m]\tVs [km/s]\trho [g/cm3]\tQ\n",                 {}, 1,
           "the header is one cell, but it holds tabs: the table seems to be separated by tabs; leave --delimiter "
           "out, or give --delimiter tab"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A header of one cell: split by a delimiter the table does not use (--delimiter ,).
    const bool one_cell = c.text.find("one cell") != std::string::npos;
    const Columns got = one_cell ? read_columns(split_cells(c.csv, {',', std::nullopt}).rows, '.', c.choice)
                                 : header(c.csv, c.choice);
    ASSERT_TRUE(got.error) << c.csv;
    // The place is in the header even when the cause is in a row: '5%' at 2:11 is mentioned in the
    // text, but the cell to correct is the header's.
    EXPECT_EQ(got.error->line, 1) << c.csv;
    EXPECT_EQ(got.error->column, c.column) << c.csv;
    EXPECT_NE(got.error->text.find(c.text), std::string::npos) << got.error->text;
  }
  EXPECT_TRUE(header("").error);
  // One choice goes through all the calls below and keeps what the earlier ones set, so their
  // order matters: the conflicts further down are with the units that the first call gives.
  UnitChoice given;
  EXPECT_FALSE(parse_unit_choice("vs=m/s,density=kN/m3,length=ft,damping=%", given));
  EXPECT_EQ(given.vs, Unit::MPerS);
  EXPECT_EQ(given.density, Unit::KNPerM3);
  EXPECT_EQ(given.length, Unit::Foot);
  EXPECT_EQ(given.damping, Unit::Percent);
  // The same columns without units are accepted once each of them has a unit from the choice.
  EXPECT_FALSE(header("h,Vs,rho,damping\n", given).error);
  EXPECT_EQ(*parse_unit_choice("vs=kg/m3", given), "'kg/m3' is not a unit of vs (km/s, m/s or ft/s)");
  EXPECT_EQ(*parse_unit_choice("speed=m/s", given),
            "unknown column 'speed' (vs, density, length or damping)");
  // The old unit in the message is still m/s, so the refused calls before this one have left the
  // choice as it was.
  EXPECT_EQ(*parse_unit_choice("vs=km/s", given), "vs is given two units, m/s and km/s: give one");
  // rho is taken as another name for density, and the conflict is found with the kN/m3 that was
  // given as density.
  EXPECT_EQ(*parse_unit_choice("rho=g/cm3", given), "rho is given two units, kN/m3 and g/cm3: give one");
  EXPECT_FALSE(parse_unit_choice("vs=m/s", given));  // the same unit again is no conflict
}

// Each conversion against its value computed by hand.
TEST(Conversion, UnitsAgainstHandComputedValues) {
  // The model takes km/s, m, g/cm3 and a damping that is either Q or 1/Q. Q and 1/Q therefore pass
  // unchanged, while a damping ratio is doubled. A unit weight in kN/m3 divided by 9.80665 m/s2 is
  // in t/m3, which is the same number in g/cm3.
  struct Case {
    double v;
    Unit unit;
    // The long values are rounded to ten decimals or more, which is why the comparison allows a
    // relative difference of 1e-9.
    double expected;  // by hand
  };
  // clang-format off
  const Case cases[] = {
      {180,     Unit::MPerS,       0.18},
      {600,     Unit::FtPerS,      0.18288},          // 600 * 0.3048 = 182.88 m/s
      {10,      Unit::Foot,        3.048},
      {1800,    Unit::KgPerM3,     1.8},
      {17.65,   Unit::KNPerM3,     1.7997991159060434},  // 17650 N/m3 / 9.80665 m/s2 = 1799.7991 kg/m3
      {9.80665, Unit::KNPerM3,     1.0},
      {112,     Unit::PoundPerFt3, 1.7940678979},     // 112 * 16.018463374 kg/m3
      {62.4,    Unit::PoundPerFt3, 0.9995521145},     // water, 62.4 lb/ft3
      {5,       Unit::Percent,     0.1},              // 1/Q = 2 * 0.05
      {0.05,    Unit::Fraction,    0.1},
      {25,      Unit::Q,           25},
      {0.04,    Unit::InverseQ,    0.04},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_NEAR(to_model_unit(c.v, c.unit), c.expected, 1e-9 * c.expected) << c.v << " " << unit_name(c.unit);
}

// Takes a table through the three stages up to the profile, with an optional halfspace as from
// --halfspace. The first two stages must succeed, so a refusal that a test looks for has to be
// convert's own. EXPECT is used because googletest's ASSERT macros return without a value and
// cannot stand in a function that returns one.
Conversion convert_csv(const std::string& csv, const HalfspaceChoice& hs = {}) {
  const Cells cells = split_cells(csv);
  EXPECT_FALSE(cells.error);
  // No units are given from outside, so each header has to write its own.
  const Columns cols = read_columns(cells.rows, cells.dialect.decimal, {});
  EXPECT_FALSE(cols.error) << cols.error->text;
  return convert(cells.rows, cols, cells.dialect, hs);
}

// Five spellings of one profile: layers of 4, 8 and 12.5 m over a halfspace at 24.5 m. With tops
// only, a thickness is the next row's top less its own, 12 - 4 = 8, so the halfspace's row is
// needed to close the last layer. With bottoms only, it is the bottom less the one above.
TEST(Conversion, ThicknessesFromEveryKindOfDepthColumn) {
  const std::string rest = "Vs [m/s],rho [kg/m3],Q\n";
  // clang-format off
  const std::string tables[] = {
      "h [m]," + rest + "4,180,1800,10\n8,300,1900,15\n12.5,520,2000,25\n,2500,2400,\n",
      "top [m]," + rest + "0,180,1800,10\n4,300,1900,15\n12,520,2000,25\n24.5,2500,2400,\n",
      "bottom [m]," + rest + "4,180,1800,10\n12,300,1900,15\n24.5,520,2000,25\n,2500,2400,\n",
      "from [m],to [m]," + rest + "0,4,180,1800,10\n4,12,300,1900,15\n12,24.5,520,2000,25\n24.5,,2500,2400,\n",
      "top [m],h [m],bottom [m]," + rest + "0,4,4,180,1800,10\n4,8,12,300,1900,15\n12,12.5,24.5,520,2000,25\n24.5,,,2500,2400,\n",
  };
  // clang-format on
  for (const std::string& t : tables) {
    const Conversion c = convert_csv(t);
    ASSERT_FALSE(c.error) << t << c.error->text;
    // The fourth row is the halfspace and is kept apart from the layers.
    ASSERT_EQ(c.profile.layers.size(), 3u) << t;
    EXPECT_EQ(c.profile.layers[0].thickness.value, 4) << t;
    EXPECT_EQ(c.profile.layers[1].thickness.value, 8) << t;
    // Compared exactly: 12.5 and 24.5 have exact binary forms, so taking one depth from another
    // leaves no rounding.
    EXPECT_EQ(c.profile.layers[2].thickness.value, 12.5) << t;
    EXPECT_EQ(c.profile.layers[2].top, 12) << t;
    EXPECT_EQ(c.profile.halfspace_vs.value, 2.5) << t;
  }
}

// An empty thickness makes the last row the halfspace whatever its name is. With the option, each
// row of the table stays a layer, and the option's values are converted like cells, so they are in
// the units of the Vs and density columns: 2400 under kg/m3 becomes 2.4.
TEST(Conversion, HalfspaceByNameByEmptyThicknessOrByOption) {
  const std::string head = "name,h [m],Vs [m/s],rho [kg/m3],Q\n";
  EXPECT_FALSE(convert_csv(head + "a,4,180,1800,10\nBedrock,,2500,2400,\n").error);
  EXPECT_FALSE(convert_csv(head + "a,4,180,1800,10\nsomething,,2500,2400,\n").error);
  const Conversion option = convert_csv(head + "a,4,180,1800,10\nb,8,300,1900,15\n",
                                        HalfspaceChoice{true, Number{2500, 0.5}, Number{2400, 0.5}});
  ASSERT_FALSE(option.error);
  EXPECT_EQ(option.profile.layers.size(), 2u);
  EXPECT_EQ(option.profile.halfspace_density.value, 2.4);
  EXPECT_FALSE(convert_csv(head + "rock,,2500,2400,\n").error);  // no layer over the halfspace
  // The option's values in the columns' units, within the same limits as a row's.
  const Conversion km =
      convert_csv(head + "a,4,180,1800,10\n", HalfspaceChoice{true, Number{2.5, 0.05}, Number{2400, 0}});
  ASSERT_TRUE(km.error);
  EXPECT_EQ(
      km.error->text,
      "--halfspace: the Vs is 0.0025 km/s as read from the column 'Vs [m/s]', below 0.03 km/s, slower than "
      "the softest soil: is the column in km/s? name its unit in the header (for example 'Vs [km/s]')");
  const Conversion g =
      convert_csv(head + "a,4,180,1800,10\n", HalfspaceChoice{true, Number{2500, 0}, Number{2.4, 0.05}});
  ASSERT_TRUE(g.error);
  // 44 is the length of the text expected here; the two have to be changed together.
  EXPECT_EQ(g.error->text.substr(0, 44), "--halfspace: the density is 0.0024 g/cm3 as ");
}

// Every refusal at its cell: FILE:LINE:COLUMN of the cell that is wrong.
TEST(Conversion, RefusalsAtTheirCells) {
  struct Case {
    std::string csv;
    std::int64_t line, column;
    std::string text;
  };
  const std::string head = "name,h [m],Vs [m/s],rho [kg/m3],Q\n";
  // Ends most of the tables with a valid halfspace, so that the fault in the row above it is the
  // one that gets reported.
  const std::string hs = "rock,,2500,2400,\n";
  // clang-format off
  const Case cases[] = {
      {head,                                              1, 1,  "the table has a header but no rows below it"},
      {head + "a,4,l80,1800,10\n" + hs,                   2, 5,  "'l80' is not a number: the Vs of layer 1"},
      {head + "a,4,180,1800,10\nb,-8,300,1900,15\n" + hs, 3, 3,  "the thickness of layer 2 ('-8') is not above 0"},
      {head + "a,4,180,1800,10\nb,0,300,1900,15\n" + hs,  3, 3,  "is not above 0"},
      {head + "a,4,180,1800,10\nb,,300,1900,15\n" + hs,   3, 3,  "the thickness of layer 2 is empty"},
      {head + "a,4,,1800,10\n" + hs,                      2, 5,  "the Vs of layer 1 is empty"},
      {head + "a,4,180,1800\n" + hs,                      2, 14, "the damping of layer 1 is empty"},
      {head + "a,4,180,1800,10,x\n" + hs,                 2, 17, "a cell beyond the header's last column ('x')"},
      {head + "a,4,180,1800,0.5\n" + hs,                  2, 14, "is a Q of 1.0 or less"},
      {head + "a,4,180,1800,-10\n" + hs,                  2, 14, "is negative"},
      {head + "a,4,0,1800,10\n" + hs,                     2, 5,  "the Vs of layer 1 is not above 0"},
      {head + "a,4,180,1800,10\n",                        2, 1,  "the table has no halfspace"},
      {head + "rock,4,180,1800,10\nb,8,300,1900,15\n" + hs, 2, 1, "the row named 'rock' is taken as the halfspace, but rows follow it"},
      {head + "a,4,180,1800,10\nhalfspace,3,2500,2400,\n", 3, 11, "the halfspace has no thickness"},
      {"top [m],Vs [m/s],rho [kg/m3],Q\n0,180,1800,10\n4,300,1900,15\n4,2500,2400,\n", 4, 1,
           "the depths do not increase: layer 2 would run from 4 m to 4 m"},
      {"top [m],Vs [m/s],rho [kg/m3],Q\n1.5,180,1800,10\n4,2500,2400,\n", 2, 1,
           "the top depth of layer 1 is '1.5': the model starts at the surface, 0"},
      {"from [m],to [m],Vs [m/s],rho [kg/m3],Q\n0,4,180,1800,10\n5,12,300,1900,15\n12,,2500,2400,\n", 3, 1,
           "the top depth '5' of layer 2 does not agree with the layers above it, which give 4 m"},
      {"h [m],Vs [km/s],Vs [m/s],rho [g/cm3],1/Q\n4,0.18,190,1.8,0.1\n,2.5,2500,2.4,\n", 2, 8,
           "the Vs of layer 1 '190' in the column 'Vs [m/s]' (0.19 km/s) does not agree with '0.18' in the "
           "column 'Vs [km/s]' (180 m/s)"},
      {"h [m],Vs [m/s],rho [kg/m3],1/Q\n4,180,1800,2\n,2500,2400,\n", 2, 12, "is a 1/Q above 1.0"},
      {"h [m],Vs (m/s),rho [kg/m3],1/Q\n4,0.18,1800,0.1\n,2500,2400,\n", 2, 3,
           "the Vs of layer 1 is 0.00018 km/s as read from the column 'Vs (m/s)', below 0.03 km/s, slower than the "
           "softest soil: is the column in km/s? name its unit in the header (for example 'Vs [km/s]')"},
      {"h [m],Vs (ft/s),rho [kg/m3],1/Q\n4,100,1800,0.1\n,0.5,2400,\n", 3, 2,
           "the Vs of the halfspace is 0.0001524 km/s as read from the column 'Vs (ft/s)', below 0.03 km/s"},
      {"h [m],Vs (km/s),rho [g/cm3],1/Q\n4,0.015,1.8,0.1\n,2.5,2.4,\n", 2, 3,
           "below 0.03 km/s, slower than the softest soil: check the value"},
      {"h [m],Vs (m/s),rho [kg/m3],1/Q\n4,0.001,1800,0.1\n,2500,2400,\n", 2, 3,
           "is 1e-06 km/s as read from the column 'Vs (m/s)', below 0.03 km/s, slower than the softest soil: check the "
           "value"},  // as km/s too slow as well
      {"h [m];Vs [m/s];rho [kg/m3];1/Q\n4;1.800;1800;0.1\n;2500;2400;\n", 2, 3,
           "'Vs [km/s]'); or, if '1.800' means 1800, remove its thousands separator '.' (write 1800)"},
      {"h [m];Vs [m/s];rho [kg/m3];1/Q\n4;180;1.800;0.1\n;2500;2400;\n", 2, 7,
           "outside 1 to 5 g/cm3: check the value; or, if '1.800' means 1800, remove its thousands separator '.'"},
      {"h [m],Vs [m/s],rho [kg/m3],damping [%]\n4,180,1800,60\n,2500,2400,\n", 2, 12, "a damping ratio above 50 %"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const Conversion got = convert_csv(c.csv);
    ASSERT_TRUE(got.error) << c.csv;
    EXPECT_EQ(got.error->line, c.line) << c.csv << got.error->text;
    EXPECT_EQ(got.error->column, c.column) << c.csv << got.error->text;
    // Only a part of the message is required, enough to tell the refusals apart, so the rest of
    // the wording may change.
    EXPECT_NE(got.error->text.find(c.text), std::string::npos) << got.error->text;
  }
  HalfspaceChoice both{true, Number{2500, 0.5}, Number{2400, 0.5}};
  // The table has a halfspace row of its own and the option gives another: neither is preferred,
  // even though the values are equal.
  const Conversion twice = convert_csv(head + "a,4,180,1800,10\n" + hs, both);
  ASSERT_TRUE(twice.error);
  EXPECT_NE(twice.error->text.find("--halfspace gives one too"), std::string::npos);
}

// Where two columns give one quantity, they give the same value to the digits of the more precise
// one (an integer is exact): the first column's value is taken, and an edit of either that the other
// does not follow is refused at the second, with each value in the other's unit.
TEST(Conversion, TwoColumnsOfOneQuantityAgreeToTheDigitsOfTheMorePreciseCell) {
  // The more precise cell sets the tolerance: 340 m/s is only 0.04 km/s from 0.3, inside the 0.05
  // that 0.3 alone would allow, yet it is refused because 340 is given to the metre. The other way
  // round, 18 kN/m3 is 1.83549 g/cm3: it agrees with 1.835, 0.00049 away, and not with 1.836,
  // 0.00051 away, as half a unit there is 0.0005.
  struct Case {
    std::string name, columns, cells;  // the second column and its cell, after Vs, rho and damping
    std::string first;                 // the cells of the first columns: Vs [km/s], rho [g/cm3], Q
    std::string refusal;               // "": converted, with the first column's values
  };
  // clang-format off
  const Case cases[] = {
      {"the export's two forms",    "Vs [m/s]",      "300",        "0.3,1.9,15",  ""},
      {"m/s edited",                "Vs [m/s]",      "340",        "0.3,1.9,15",
           "the Vs of layer 1 '340' in the column 'Vs [m/s]' (0.34 km/s) does not agree with '0.3' in the column "
           "'Vs [km/s]' (300 m/s): two columns of one quantity must give the same value, to the digits of the more "
           "precise one; correct the one that is wrong, or empty the cell of 'Vs [m/s]'"},
      {"km/s edited",               "Vs [m/s]",      "300",        "0.34,1.9,15", "'300' in the column 'Vs [m/s]' (0.3 km/s) does not agree with '0.34'"},
      {"a decimal more in m/s",     "Vs [m/s]",      "300.4",      "0.3,1.9,15",  "(0.3004 km/s) does not agree"},
      {"more digits in km/s",       "Vs [m/s]",      "300",        "0.3004,1.9,15", "(0.3 km/s) does not agree with '0.3004'"},
      {"the same, more digits",     "Vs [m/s]",      "300.00",     "0.3,1.9,15",  ""},
      {"ft/s",                      "Vs [ft/s]",     "984.251969", "0.3,1.9,15",  ""},  // 300 / 0.3048
      {"ft/s edited",               "Vs [ft/s]",     "984.26",     "0.3,1.9,15",  "(0.300002448 km/s) does not agree"},
      {"density edited",            "rho [kg/m3]",   "1940",       "0.3,1.9,15",
           "the density of layer 1 '1940' in the column 'rho [kg/m3]' (1.94 g/cm3) does not agree with '1.9' in the "
           "column 'rho [g/cm3]' (1900 kg/m3)"},
      {"unit weight",               "gamma [kN/m3]", "18.632635",  "0.3,1.9,15",  ""},  // 1.9 * 9.80665
      {"unit weight edited",        "gamma [kN/m3]", "18.7",       "0.3,1.9,15",  "(1.90686932 g/cm3) does not agree"},
      {"unit weight to 3 digits",   "gamma [kN/m3]", "18.6",       "0.3,1.9,15",  ""},  // 1.8968 +- 0.0051
      {"g/cm3 the more precise",    "gamma [kN/m3]", "18",         "0.3,1.835,15", ""},  // 1.83549 +- 0.0005
      {"beyond its last digit",     "gamma [kN/m3]", "18",         "0.3,1.836,15", "(1.83548918 g/cm3) does not agree"},
      {"an integer to its unit",    "Vs [ft/s]",     "984",        "0.3,1.9,15",  ""},  // 0.2999232 +- 0.0001524
      {"beyond half a foot",        "Vs [ft/s]",     "985",        "0.3,1.9,15",  "(0.300228 km/s) does not agree"},
      {"percent to 9 digits",       "damping [%]",   "3.33333333", "0.3,1.9,15",  ""},  // 50 / 15
      {"percent edited",            "damping [%]",   "3.4",        "0.3,1.9,15",
           "the damping of layer 1 '3.4' in the column 'damping [%]' (Q = 14.7058824) does not agree with '15' in the "
           "column 'Q' (3.33333333 %)"},
      {"a fraction",                "xi [-]",        "0.0333333333", "0.3,1.9,15", ""},
      {"an empty second cell",      "Vs [m/s]",      "",           "0.3,1.9,15",  ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    // One layer and a halfspace. In the halfspace's row the thickness, the damping and the second
    // column are empty, so only layer 1 can disagree.
    const std::string csv =
        "h [m],Vs [km/s],rho [g/cm3],Q," + c.columns + "\n4," + c.first + "," + c.cells + "\n,2.5,2.4,,\n";
    const Conversion got = convert_csv(csv);
    if (c.refusal.empty()) {
      ASSERT_FALSE(got.error) << c.name << ": " << got.error->text;
      const ModelLayer& l = got.profile.layers[0];
      // The Vs expected is the first cell of `first`, up to its comma: the first column's value is
      // kept even where the second has more digits, as with 300.00 against 0.3.
      EXPECT_EQ(l.vs.value, std::stod(c.first.substr(0, c.first.find(',')))) << c.name;
      EXPECT_EQ(l.damping.value, 15) << c.name;
      continue;
    }
    ASSERT_TRUE(got.error) << c.name;
    EXPECT_EQ(got.error->line, 2) << c.name;
    // For the first cells "0.3,1.9,15", ten characters, the second column's cell starts at 14: two
    // characters for "4,", ten for these, one comma, then the cell.
    EXPECT_EQ(got.error->column, static_cast<std::int64_t>(c.first.size() + 4)) << c.name;  // "4," first ","
    EXPECT_NE(got.error->text.find(c.refusal), std::string::npos) << c.name << ": " << got.error->text;
  }
}

// What --check --table writes of any model reads back to the same floats: the SI columns the same
// digits, the percent 50 / Q to 9 digits; 9999 layers of values as a model file's 10 columns give
// them (".001234567", "0.3048", "183.7219"), with as many digits as those hold.
TEST(Conversion, AnExportOfAnyFloatsReadsBackToTheSameFloats) {
  std::uint32_t seed = 2026;
  // Gives a double from 0 up to, but not including, 1: the 32-bit state, which wraps on overflow,
  // divided by 2^32.
  auto next = [&] { return static_cast<double>(seed = seed * 1664525u + 1013904223u) / 4294967296.0; };
  // The value is first cut to the given number of digits and only then read as a float, so the
  // layers hold the floats that short decimal texts give and not arbitrary bit patterns.
  auto field = [](double v, int digits) {  // a model file's field: its float read from `digits` digits
    char text[32];
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    return std::strtof(text, nullptr);
  };
  std::vector<TableLayer> layers;
  for (int i = 0; i < 9999; ++i) {
    // Runs through 1 to 7 significant digits.
    const int digits = 1 + i % 7;
    // The damping column takes both Q and 1/Q, so both forms are drawn, in turn with whole values
    // of Q.
    const float damping = i % 3 == 0   ? field(1 + 200 * next(), digits)         // a Q
                          : i % 3 == 1 ? field(0.001 + next() * 0.999, digits)   // a 1/Q
                                       : field(std::round(2 + next() * 50), 2);  // a whole Q
    // Vs starts at 0.03 km/s and the density stays within 1 to 5 g/cm3, the limits that convert
    // checks, so a refusal here means a fault in the round trip and not in the drawn values.
    layers.push_back({"", field(0.1 + 50 * next(), digits), field(0.03 + 9.9 * next(), digits),
                      field(1 + 4 * next(), digits), damping});
  }
  layers[0] = {"", 4, 0.18f, 1.8f, 10};  // and the example's
  layers[1] = {"", 8, 0.3f, 1.9f, 15};
  layers[2] = {"", 12.5f, 0.52f, 2.0f, 25};
  const std::string csv = table_text(layers, 2.5f, 2.4f);
  const Cells cells = split_cells(csv);
  const Columns cols = read_columns(cells.rows, cells.dialect.decimal, {});
  ASSERT_FALSE(cols.error);
  const Conversion c = convert(cells.rows, cols, cells.dialect, {});
  // The table gives velocity, density and damping in two columns each, and the depths in three.
  // Converting it therefore also shows that the writer's paired values pass the check that two
  // columns of one quantity agree.
  ASSERT_FALSE(c.error) << c.error->line << ": " << c.error->text;
  ASSERT_EQ(c.profile.layers.size(), layers.size());
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const ModelLayer& l = c.profile.layers[i];
    // Compared as floats: the cell "0.18" is read as the double nearest to 0.18, which differs
    // from 0.18f widened to double, and the two meet only when narrowed to float.
    EXPECT_EQ(static_cast<float>(l.vs.value), layers[i].vs) << i;
    EXPECT_EQ(static_cast<float>(l.density.value), layers[i].density) << i;
    EXPECT_EQ(static_cast<float>(l.damping.value), layers[i].damping) << i;
  }
  // The same profile must also fit the model file's fixed-width fields without a refusal.
  const ModelText m = model_text(c.profile, "t.csv", 0);
  EXPECT_FALSE(m.error) << m.error->line << ": " << m.error->text;
}

TEST(Conversion, AtMost9999Layers) {
  std::string csv = "h [m],Vs [m/s],rho [kg/m3],Q\n";
  for (int i = 0; i < 9999; ++i) csv += "1,180,1800,10\n";
  EXPECT_FALSE(convert_csv(csv + ",2500,2400,\n").error);
  const Conversion over = convert_csv(csv + "1,180,1800,10\n,2500,2400,\n");
  ASSERT_TRUE(over.error);
  EXPECT_EQ(over.error->line, 10001);
  EXPECT_NE(over.error->text.find("at most 9999 layers"), std::string::npos);
}

// A field's text, read back as the program reads it.
TEST(Fields, ShortestTextThatReadsBackOrRefused) {
  struct Case {
    // The tolerance is how far the number read back may be from the value; 0 stands for an exact
    // value, which must come back as the same float.
    double value, tolerance;
    // 10 and 3 for an E10.3 field, 6 and 1 for an F6.1 field. The width counts the sign and the
    // point: 12345 fits 6 columns only as "12345.", because "12345.0" would take seven.
    int width, decimals;
    // Padded on the left to the full width; nullopt where no text that fits is close enough to the
    // value.
    std::optional<std::string> text;
  };
  // clang-format off
  const Case cases[] = {
      {0.18,            0.0005,   10, 3, "      0.18"},
      {4,               0.05,     10, 3, "       4.0"},
      {10,              0.5,      10, 3, "      10.0"},
      {17.65 / 9.80665, 5e-6,     10, 3, " 1.7997991"},
      {1.0 / 15,        0,        10, 3, "0.06666667"},
      {2.0 / 30,        0,        10, 3, "0.06666667"},
      {0.066666666,     5e-10,    10, 3, ".066666666"},  // "0.06666667" is another float: the 0 goes
      {1234567.891,     5e-4,     10, 3, " 1234567.9"},   // reads back as the float of the value
      {0.0000125,       5e-11,    10, 3, " 0.0000125"},
      {1.25e-7,         5e-10,    10, 3, ".000000125"},
      {1.25e-9,         5e-12,    10, 3, "  1.25E-09"},
      {3.5e12,          5e10,     10, 3, "   3.5E+12"},
      {123456789012.0,  0.5,      10, 3, std::nullopt},   // "1.2346E+11" loses digits the table gives
      {30,              0,        6,  1, "  30.0"},
      {999.9,           0.05,     6,  1, " 999.9"},
      {12345.67,        0.005,    6,  1, std::nullopt},
      {12345,           0.5,      6,  1, "12345."},
      {-2.5,            0.05,     6,  1, "  -2.5"},
      {0,               0,        10, 3, "       0.0"},
      {1e39,            0,        10, 3, std::nullopt},   // beyond single precision
      {1.401298464e-45, 5e-55,    10, 3, "1.4013E-45"},   // the field input reads 1.4E-45 as out of range
      {1e-45,           5e-46,    10, 3, "    2.E-45"},   // 1.E-45 too; 2.E-45 is the smallest float
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::optional<std::string> got = field_text(c.value, c.tolerance, c.width, c.decimals);
    EXPECT_EQ(got, c.text) << c.value;
    if (!got) continue;
    float back = 0;
    ASSERT_EQ(recio::read_real(*got, c.decimals, back).code, recio::kStored);
    // Checks the expected texts of the cases as well as the code: a text must read back as the
    // value's own float or lie within the tolerance.
    EXPECT_TRUE(back == static_cast<float>(c.value) || std::fabs(back - c.value) <= c.tolerance) << c.value;
  }
}

// Any bytes give a model file or a refusal at a place in the table: never a crash, a hang or a
// place outside the table (the sanitizer build runs this too).
TEST(Stages, AnyTableGivesAModelOrARefusal) {
  // Fragments that matter to some stage: delimiters, quotes, line ends, a byte order mark in the
  // middle, header names, and numbers that are tiny, huge or incomplete. Joined at random they
  // form tables that break at different stages.
  const std::string pieces[] = {
      ",",        ";",           "\t",        "\"",    "\r\n",     "\n",         "\r",  " ",
      "0",        "4",           "-",         ".",     "e",        "1,5",        "250", "\xEF\xBB\xBF",
      "\xC3\xA4", "x",           "rock",      "h [m]", "Vs [m/s]", "Q",          "1/Q", "top [ft]",
      "to [m]",   "rho [kN/m3]", "damping %", "1e38",  "1e-30",    "99999999999"};
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 20000; ++round) {
    // Odd rounds start with a complete header, so that the random pieces reach the rows and the
    // conversion; the even ones leave the header itself to chance.
    std::string t = round % 2 ? "h [m],Vs [m/s],rho [kg/m3],Q\n" : "";
    const int n = static_cast<int>(next() % 40);
    for (int i = 0; i < n; ++i) t += pieces[next() % std::size(pieces)];
    std::int64_t lines = 1;
    // "\r\n" counts twice here, so `lines` is an upper bound of the line numbers and not their
    // exact count, which is enough for the check below.
    for (char c : t) lines += c == '\n' || c == '\r';
    const Cells cells = split_cells(t);
    // Holds the refusal of the first stage that gives one. Each later stage runs only when those
    // before it succeeded, because it works on their results.
    std::optional<TableError> e = cells.error;
    if (!e) {
      const Columns cols = read_columns(cells.rows, cells.dialect.decimal, {});
      e = cols.error;
      if (!e) {
        const Conversion c = convert(cells.rows, cols, cells.dialect, {});
        e = c.error;
        if (!e) {
          const ModelText m = model_text(c.profile, "t", 0);
          e = m.error;
          if (!e) {
            EXPECT_TRUE(is_model_file(m.text)) << t;  // what is written, the program reads
          }
        }
      }
    }
    if (e) {
      EXPECT_FALSE(e->text.empty()) << t;
      EXPECT_LE(e->line, lines) << t;
      // A line of 0 is let through too; only a negative one fails.
      EXPECT_GE(e->line, 0) << t;
    }
  }
}

TEST(TableWriter, ModelUnitsAndSiWithTheHalfspaceLast) {
  // One layer for each form of damping: a Q of 10 gives 50 / 10 = 5 %, a 1/Q of 0.04 gives 50 *
  // 0.04 = 2 %, and 0 stays 0. The second name has a comma and quotes, so it must be written in
  // quotes with its own doubled.
  const std::vector<TableLayer> layers = {{"silty sand", 4, 0.18f, 1.8f, 10},
                                          {"dense sand, \"SP\"", 8, 0.3f, 1.9f, 0.04f},
                                          {"gravel", 12.5f, 0.52f, 2.0f, 0}};
  // Tops and bottoms are running sums of the thicknesses: 0, 4, 12 and 24.5. The numbers are the
  // short decimals of the floats: 0.3f is about 0.300000012, yet the m/s column must say 300. The
  // halfspace's row leaves bottom, thickness and both damping cells empty.
  EXPECT_EQ(table_text(layers, 2.5f, 2.4f),
            "layer,name,top [m],bottom [m],thickness [m],Vs [km/s],Vs [m/s],density [g/cm3],density [kg/m3],"
            "damping [1/Q or Q],damping [%]\r\n"
            "1,silty sand,0,4,4,0.18,180,1.8,1800,10,5\r\n"
            "2,\"dense sand, \"\"SP\"\"\",4,12,8,0.3,300,1.9,1900,0.04,2\r\n"
            "3,gravel,12,24.5,12.5,0.52,520,2,2000,0,0\r\n"
            "halfspace,halfspace,24.5,,,2.5,2500,2.4,2400,,\r\n");
}

}  // namespace
}  // namespace table
