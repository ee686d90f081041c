// Formatted input editing: the text, integer and real field editors and the formatted READ statement.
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

#include "recio/diagnostic.h"
#include "recio/format.h"
#include "recio/units.h"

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

// Reports the condition of a numeric field editor (r.code not 0) at a statement. The field or value
// starts `start` characters into `record`, the record exactly as read: 173 names the character at
// start + r.offset and shows the record; 171 and 176 show `text`, the field's characters.
[[noreturn]] void report_field(const FieldResult& r, int unit, std::string_view record, std::size_t start,
                               std::string_view text, const Site& site);

// One item of a READ statement: an integer, a real, or a fixed-length text of n characters.
struct InItem {
  enum Kind : std::uint8_t { Int, Real, Text } kind;
  void* p;
  std::size_t n = 0;
};

inline InItem in_item(std::int32_t& v) { return {InItem::Int, &v}; }
inline InItem in_item(float& v) { return {InItem::Real, &v}; }
inline InItem in_item(std::span<char> v) { return {InItem::Text, v.data(), v.size()}; }

// Where a field lies, for the report of a condition: the unit, the record exactly as read, the
// field's start in it and its width as cut (171 and 176 show the field blank-padded to that width).
struct FieldPlace {
  int unit;
  std::string_view record;
  std::size_t start;
  std::size_t width;
  const Site& site;
};

// Edits a field into an item with the editor of the item's type (a real with d implied decimals);
// a condition is reported at the field's place and ends the run.
void edit_item(const InItem& item, std::string_view field, int d, const FieldPlace& place);

// The formatted READ statement: one record, the fields cut at the format's positions (positions beyond
// the record read as blanks), each edited into its item.
void read_items(Io& io, int unit, const Format& format, const Site& site, std::span<const InItem> items);

template <class... T>
void read(Io& io, int unit, const Format& format, const Site& site, T&&... items) {
  const InItem list[] = {in_item(items)..., InItem{InItem::Int, nullptr}};
  read_items(io, unit, format, site, std::span<const InItem>(list, sizeof...(T)));
}

}  // namespace recio
