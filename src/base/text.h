// Text helpers every folder may use (a leaf: it includes nothing of the project, does no I/O).
//
//   trim(" \t a b \t")     -> "a b"            blanks and tabs at either end
//   quoted("x.ctl")        -> "'x.ctl'"        a name or a value as a message quotes it
//   shortest(0.18)         -> "0.18"           the shortest text that reads back as the same double
//   shortest(1e300)        -> "1e+300"         (std::to_chars' general form)
//   shortest(0.18f)        -> "0.18"           ... as the same float
//   shortest_fixed(1e32f)  -> "100000000000000000000000000000000"   without an exponent, every finite
//   shortest_fixed(1e-45f) -> "0.000000000000000000000000000000000000000000001"   float (at most 48
//                                                                                 characters)
//   shortest_fixed(1e8)    -> "100000000"      the same for a double (a depth: every digit that reads back)
//
// A cell of a CSV file (RFC 4180: quoted when it holds a comma, a quote, CR or LF, quotes doubled). A
// text a spreadsheet would take for a formula, one that begins with '=', '+', '-', '@', TAB or CR and
// is no number, gets an apostrophe in front, which a spreadsheet shows as nothing ("the usual guard";
// so does one that begins with apostrophes before such a text, so that each reads back as it was):
//   csv_cell("silty sand") -> "silty sand"      csv_cell("=1+1")    -> "'=1+1"
//   csv_cell("a,b")        -> "\"a,b\""          csv_cell("@SUM(1)") -> "'@SUM(1)"
//   csv_cell("-1.5e3")     -> "-1.5e3"          csv_cell("=cmd|' /C calc'!A0") -> "'=cmd|' /C calc'!A0"
//   csv_cell("+1+1")       -> "'+1+1"           csv_cell("\tx")     -> "'\tx"
// and back, for a cell read: the apostrophe csv_cell added taken off, any other text as it is:
//   csv_cell_text("'=1+1") -> "=1+1"            csv_cell_text("'quoted'") -> "'quoted'"
//   csv_cell("'=1+1")      -> "''=1+1"          csv_cell_text("''=1+1")   -> "'=1+1"
#pragma once

#include <string>
#include <string_view>

namespace stackgen::text {

std::string_view trim(std::string_view s);
std::string quoted(std::string_view s);
std::string shortest(double v);
std::string shortest(float v);
std::string shortest_fixed(float v);
std::string shortest_fixed(double v);

// A text in XML (an element's text or an attribute's value): & < > " ' as references, and a tab or a
// line end as a character reference, which an attribute's reader would otherwise turn into a blank.
//   xml_text("a<b & 'c'") -> "a&lt;b &amp; &apos;c&apos;"
std::string xml_text(std::string_view s);

bool is_number_text(std::string_view s);  // [+-]digits[.digits][(e|E)[+-]digits], a digit at least
std::string csv_cell(std::string_view s);
std::string_view csv_cell_text(std::string_view cell);

}  // namespace stackgen::text
