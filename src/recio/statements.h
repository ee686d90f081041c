// The statements: the formatted WRITE, the formatted READ and the list-directed READ, each over the
// unit table (recio/units.h), the format walk (recio/format.h) and the field editors
// (recio/output_edit.h, recio/input_edit.h). A statement that fails reports its diagnostic at its
// site and ends the run.
//
//   write(io, 98, kLayerOut, site, 1, 10.0f, 250.0f, 1.8f, 0.02f)
//       -> the record "    1  1.0000E+01  2.5000E+02  1.8000E+00  2.0000E-02" on unit 98
//   read(io, 99, kLayerIn, site, thickness, vs, density, damping)
//       -> one record; the four E10.3 fields at columns 68, 79, 90 and 101
//   read_list(io, 99, site, n, x)   from "5 2.5", "5,2.5", "5\t2.5", "5\n2.5" -> 5, 2.5
//                                   from ",2.5" -> (unchanged), 2.5;  "2*7" -> 7, 7.0;  "5/" -> 5,
//                                   (unchanged)
//   read_list(io, 99, site)         -> passes over exactly one record
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "recio/diagnostic.h"
#include "recio/format.h"
#include "recio/input_edit.h"
#include "recio/units.h"

namespace recio {

// ---- WRITE ---------------------------------------------------------------------------------------

// One item of a WRITE statement: the member its kind names holds the value (24 bytes, made with two
// stores for a number).
struct OutItem {
  enum Kind : std::uint8_t { Int, Real, Text } kind;
  union {
    std::int32_t i = 0;
    float r;
    std::string_view t;
  };
};

inline OutItem out_item(std::int32_t v) {
  OutItem item{OutItem::Int, {}};
  item.i = v;
  return item;
}
inline OutItem out_item(float v) {
  OutItem item{OutItem::Real, {}};
  item.r = v;
  return item;
}
inline OutItem out_item(std::string_view v) {
  OutItem item{OutItem::Text, {}};
  item.t = v;
  return item;
}

// The formatted WRITE statement: the items edited under the format into one record, handed to the
// unit (left open when the format executed $).
void write_items(Io& io, int unit, const Format& format, const Site& site, std::span<const OutItem> items);

template <class... T>
void write(Io& io, int unit, const Format& format, const Site& site, const T&... items) {
  if constexpr (sizeof...(T) == 0) {
    write_items(io, unit, format, site, {});
  } else {
    const OutItem list[] = {out_item(items)...};
    write_items(io, unit, format, site, list);
  }
}

// ---- READ ----------------------------------------------------------------------------------------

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

// The same, with the unit table's observer (recio/observer.h), if any, told of the field before the
// edit and of the item after it; and told of a record a READ took.
void edit_item_observed(Io& io, std::size_t index, const InItem& item, std::string_view field, int d,
                        const FieldPlace& place);
void observe_record(Io& io, int unit, std::string_view record, const Site& site, bool continued);

// The formatted READ statement with no observer and no more items than the format's first record
// lays out, from item `index` on, over the record it read (recio/unrolled.h hands it the items its
// short path leaves).
void read_laid_out_from(std::string_view record, int unit, const Format& format, const Site& site,
                        std::span<const InItem> items, std::size_t index);

// The formatted READ statement: one record, the fields cut at the format's positions (positions beyond
// the record read as blanks), each edited into its item.
void read_items(Io& io, int unit, const Format& format, const Site& site, std::span<const InItem> items);

template <class... T>
void read(Io& io, int unit, const Format& format, const Site& site, T&&... items) {
  if constexpr (sizeof...(T) == 0) {
    read_items(io, unit, format, site, {});
  } else {
    const InItem list[] = {in_item(items)...};
    read_items(io, unit, format, site, list);
  }
}

// ---- List-directed READ ---------------------------------------------------------------------------

// Free-form values separated by blanks, tabs, commas, slashes and record ends, with null values,
// repeat counts (r*value, r*) and values continued over any number of records.
// The list-directed READ statement. With no items it consumes exactly one record.
void read_list_items(Io& io, int unit, const Site& site, std::span<const InItem> items);

template <class... T>
void read_list(Io& io, int unit, const Site& site, T&&... items) {
  if constexpr (sizeof...(T) == 0) {
    read_list_items(io, unit, site, {});
  } else {
    const InItem list[] = {in_item(items)...};
    read_list_items(io, unit, site, list);
  }
}

}  // namespace recio
