// The first stage of reading a table: its dialect (delimiter and decimal separator) and its cells,
// each with the line and column where it starts.
//
//   bytes                                  delimiter  decimal  rows (cells)
//   "Vs [m/s],rho\r\n180,1800\r\n"         ,          .        {Vs [m/s]|rho} {180|1800}
//   "Vs [m/s];rho\n180,5;1800\n"           ;          ,        {Vs [m/s]|rho} {180,5|1800}
//   "Vs\trho\n0.18\t1.8\n"                 tab        .        {Vs|rho} {0.18|1.8}
//   "\xEF\xBB\xBFname,Vs\n\"a, \"\"b\"\"\",1\n" ,     .        {name|Vs} {a, "b"|1}   (BOM dropped)
//   "name,Vs\n\"two\nlines\",1\n"          ,          .        {name|Vs} {two\nlines|1} (one row, line 2)
//   "\xFF\xFEV\0s\0"                       refused at 1:1: saved as UTF-16 (a NUL byte elsewhere: at it)
//
// The delimiter is the one the first row (the header) holds outside quotes: a tab before a semicolon
// before a comma. The decimal separator of a comma table is the point; of a semicolon or tab table it
// is the comma when a data cell is a number with a decimal comma ("0,18"), else the point. Both can be
// given instead. Quoting follows RFC 4180: a cell that starts with a double quote ends at the next
// lone one, "" inside it is one quote, and delimiters and line breaks inside it are its own. Lines end
// with LF or CR LF (a lone CR too). Blank rows (nothing but blanks and delimiters) are dropped.
//
// Lines count from 1, columns from 1 in characters (a UTF-8 sequence is one, a tab is one; the
// byte-order mark is not counted).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace table {

// A place in the table file and what is wrong there.
struct TableError {
  std::int64_t line = 0;    // 0: the file as a whole
  std::int64_t column = 0;  // 0: the line as a whole
  std::string text;
};

struct Cell {
  // Unquoted; blanks around an unquoted cell removed. A view of the table's bytes (which the cells
  // do not keep: they must outlive them), or of Cells::unquoted for a quoted cell that held "".
  std::string_view text;
  // 32 bits, the column 31 of them and whether the cell was quoted the last: a table is at most
  // 64 MB (cli/from_table_command.cpp, below 2^31), so a cell is 24 bytes, not 32 (a table of
  // 9999 layers of a dozen cells is 2.9 MB, not 3.8).
  std::int32_t line = 0;
  std::int32_t column : 31 = 0;
  std::uint32_t quoted : 1 = 0;  // a bool; of a 32-bit type, as the column, to share its unit on every ABI
};
static_assert(sizeof(Cell) == 24, "a cell: its view, its line and its column with the quote bit");

struct Row {
  std::int64_t line = 0;
  std::span<const Cell> cells;  // in Cells::store
};

struct Dialect {
  char delimiter = ',';
  char decimal = '.';
  bool bom = false;
  bool decimal_given = false;  // by --decimal, not detected
  // The first data cell with a decimal comma, when that made the decimal separator a comma: a refusal
  // of a cell with a decimal point names it.
  std::optional<Cell> decimal_evidence;
};

// What the user may fix on the command line; unset ones are detected.
struct DialectChoice {
  std::optional<char> delimiter;
  std::optional<char> decimal;
};

struct Cells {
  Dialect dialect;
  std::vector<Row> rows;  // the non-blank rows, the header first
  std::optional<TableError> error;
  // The texts of the quoted cells that held a doubled quote, with one quote for two; shared by the
  // copies of the cells, which view them (a deque's strings stay where they are as it grows).
  std::shared_ptr<std::deque<std::string>> unquoted;
  // Every row's cells, one after another in one block (one allocation, not one a row); shared by the
  // copies of the rows, which view them.
  std::shared_ptr<std::vector<Cell>> store;
};

// The most cells a table may have: 9999 layers of 100 columns (a table of layers has a dozen), so that
// a header of 66 million empty cells is refused at its millionth instead of taking gigabytes.
inline constexpr std::size_t kMaxCells = 1'000'000;

// The cells view `bytes`, which must outlive them.
Cells split_cells(std::string_view bytes, const DialectChoice& choice = {});

// The dialect's name for messages: "comma-separated", "semicolon-separated, decimal comma", ...
std::string dialect_name(const Dialect& d);

// A text of the table as a message shows it: every byte that is not part of a well-formed UTF-8
// sequence, and every control character (a line break, a tab, ESC, DEL, U+0080 to U+009F), as \xHH,
// the rest as it is.
//
//   "kN/m\xC2\xB3" -> "kN/m³"     "kN/m\xB3" -> "kN/m\\xB3"     "5\xB0" -> "5\\xB0"
//   "a\nb"         -> "a\\x0Ab"   "\x1B[2J"  -> "\\x1B[2J"
std::string escaped(std::string_view text);
// For a message that holds bytes that are not UTF-8: what the table was saved as and how to save
// it, "" for one that holds none. Where every such byte is a character of code page 1252 (a
// spreadsheet's "CSV" under Western European settings), it names them:
//
//   "the unit 'kN/m\xB3' ..." -> "; the table is not UTF-8 (\xB3 is '³' in code page 1252): save it
//                                 as \"CSV UTF-8\""
//   "'\x81' ..."               -> "; the table is not UTF-8: save it as \"CSV UTF-8\""
std::string encoding_note(std::string_view text);

}  // namespace table

namespace table {

// A number in a cell as a spreadsheet writes it: an optional sign, digits with the dialect's decimal
// separator, an optional exponent ("1.8", "-0,5", "2.5E3", ".5"); no thousands separators, no units,
// no "inf" or "nan". `half_unit` is half a unit in its last digit: how exactly the cell gives it
// ("4.0" -> 0.05, "12." -> 0.5, "1.5E3" -> 50); an integer is exact ("2500" -> 0).
struct Number {
  double value = 0;
  double half_unit = 0;
  // The cell's significant digits where they are the value's shortest text (std::to_chars): at most
  // 15 of them (no two such decimals are one double, DBL_DIG), between 10^-22 and 10^37. The
  // significand without trailing zeros, its digit count (0: not known) and the exponent of its first
  // digit: "0.7855" -> 7855, 4, -1; "1200" -> 12, 2, 3.
  std::uint64_t significand = 0;
  int count = 0;
  int exponent = 0;
};
std::optional<Number> parse_number(std::string_view text, char decimal);

// The digits of a cell that reads as a whole number written with `mark` as a thousands separator,
// digits in groups of three after each mark ("1.800" -> "1800", "-12,500,000" -> "-12500000",
// "1.150,5" with decimal ',' -> "1150,5"); nullopt for any other cell ("1.80", "18.000.0").
std::optional<std::string> without_thousands(std::string_view text, char mark, char decimal);

}  // namespace table
