// Formatted input editing: the text, integer and real field editors. The READ statements that cut
// their fields from records are in recio/statements.h.
//
// Blanks inside a numeric field are ignored; a blank field is zero; a real field without a point takes
// d implied decimals, applied before the exponent.
//
//   I5    | 1 2 | -> 12          F6.2  |   150| -> 1.5        E10.3 |    1234E2| -> 123.4
//   F6.2  |  15-1| -> 0.015      E10.3 |    1.0E39| -> out of range (176)
//   I4    |1x2 | -> invalid character x at offset 1 (173)    A into 60 from "abc" -> abc and 57 blanks
//
// A field is as wide as its descriptor (for `A`, its text item); fields of any width are edited, and
// every position beyond the record's end reads as a blank. Significant digits after the tenth are
// dropped without rounding (the integer editor reports more than ten as out of range).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace recio {

// The outcome of a numeric field editor: kStored, or the condition and, for kInvalidChar, the offset
// of the offending character within the field. The statement turns a condition into its diagnostic
// (173, 171, 176).
enum FieldCode : int { kStored = 0, kInvalidChar, kIntegerRange, kRealRange };
struct FieldResult {
  FieldCode code = kStored;
  int offset = 0;
};

FieldResult read_integer(std::string_view field, std::int32_t& out);
FieldResult read_real(std::string_view field, int d, float& out);

// The text field editor: the item receives the field byte for byte, blank-padded on the right when
// the field is shorter than the item (positions beyond the record), nothing converted.
void read_text(std::string_view field, std::span<char> item);

}  // namespace recio
