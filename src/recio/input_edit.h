// Formatted input editing: the text, integer and real field editors and the formatted READ statement.
//
// Blanks inside a numeric field are ignored; a blank field is zero; a real field without a point takes
// d implied decimals, applied before the exponent.
//
//   I5    | 1 2 | -> 12          F6.2  |   150| -> 1.5        E10.3 |    1234E2| -> 123.4
//   F6.2  |  15-1| -> 0.015      E10.3 |    1.0E39| -> out of range (176)
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "recio/format.h"
#include "recio/runtime.h"

namespace recio {

// The outcome of a numeric field editor: 0 when the item was stored, else the diagnostic number
// (kInvalidChar, kIntegerRange, kRealRange) and, for kInvalidChar, the offset of the offending
// character within the field.
struct FieldResult {
  int code = 0;
  int offset = 0;
};

FieldResult read_integer(std::string_view field, std::int32_t& out);
FieldResult read_real(std::string_view field, int d, float& out);

// One item of a READ statement: an integer, a real, or a fixed-length text of n characters.
struct InItem {
  enum Kind : std::uint8_t { Int, Real, Text } kind;
  void* p;
  std::size_t n = 0;
};

inline InItem in_item(std::int32_t& v) { return {InItem::Int, &v}; }
inline InItem in_item(float& v) { return {InItem::Real, &v}; }
inline InItem in_item(std::span<char> v) { return {InItem::Text, v.data(), v.size()}; }

// The formatted READ statement: one record, the fields cut at the format's positions (positions beyond
// the record read as blanks), each edited into its item.
void read_items(Io& io, int unit, const Format& format, const Site& site, std::span<const InItem> items);

template <class... T>
void read(Io& io, int unit, const Format& format, const Site& site, T&&... items) {
  const InItem list[] = {in_item(items)..., InItem{InItem::Int, nullptr}};
  read_items(io, unit, format, site, std::span<const InItem>(list, sizeof...(T)));
}

}  // namespace recio
