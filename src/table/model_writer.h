// The fourth stage: the model file's text, every value in its own columns, each checked by reading
// it back through the program's field input (recio::read_real) as a conversion reads it.
//
//   field_text(0.18, tol, 10, 3)        -> "      0.18"   (the shortest text read back as 0.18f,
//                                                           always with a decimal point)
//   field_text(4, tol, 10, 3)           -> "       4.0"
//   field_text(17.65 / 9.80665, ...)    -> " 1.7997991"
//   field_text(1234567.891, 5e-4, 10, 3)-> " 1234567.9"  read back as 1234567.875f, the float of the
//                                                           value itself: accepted
//   field_text(30, tol, 6, 1)           -> "  30.0"
//   field_text(12345.67, 0.005, 6, 1)   -> nullopt       ("12345." would lose the .67)
//   field_text(1e-45, tol, 10, 3)       -> "    2.E-45"   (the field input reads 1.E-45 as out
//                                                           of range, 2.E-45 as the smallest float)
//
// A text is accepted when it reads back as the single-precision value of the table's value (what
// the program would hold had the field room for any number of digits), or, where the field holds
// fewer digits than that takes, when what it reads back lies within the table's own precision (half
// a unit of the cells' last digits); failing both, a text one unit of its last digit away that reads
// back as exactly that float. Otherwise the value is refused, never written rounded or cut.
//
// The search over 1, 2, ... digits is short-cut where the shortest text of the float (to_chars)
// shows where it ends (model_writer.cpp, shortest_field); tests/table/field_text_test.cpp holds the
// search itself as the reference, against which the short cut is compared on every float exponent.
//
// The model file, each field the program reads in the columns its format gives it (model_columns.h):
//   line 1  what was converted from what (passed over)
//   line 2  "Halfspace Vs, density " Vs, density, " third value (cols A-B):", the third value
//   line 3  blank; line 4 "Layers above the halfspace"
//   line 5  "Number of layers:" and the count
//   line 6  the column header with the units and what they were converted from (passed over)
//   line 7+ layer number 1-5, name 8-56, top depth 58-66 (passed over); thickness, Vs,
//           density, damping
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "table/convert.h"
#include "table/dialect.h"

namespace table {

// The text of a real field of `width` columns read with `decimals` implied decimals, right-justified
// to exactly `width` characters, or nullopt when no text fits (see above).
std::optional<std::string> field_text(double value, double tolerance, int width, int decimals);

// The label of a value in columns the program passes over (a layer's top depth), at most `width`
// characters: the text of the fewest digits that reads back as the double where it fits, else of
// the most digits that fit ("41.303", "502019.54" for 502019.5439999998 in 9 columns), or "".
std::string label_text(double v, int width);

struct ModelText {
  std::string text;
  std::optional<TableError> error;  // the cell of a value that does not fit its field
};

// `source` names the table in line 1 ("site-a.csv, comma-separated"); `third_value` is the field in
// its columns (its tolerance 0: given on the command line, it must fit to its float).
ModelText model_text(const Profile& p, const std::string& source, double third_value);

// Whether a text is a model file: the program reads its line 2, its layer count and that many layer
// lines through its own field input without a diagnostic.
bool is_model_file(std::string_view text);

}  // namespace table
