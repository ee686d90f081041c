// Output editing: Iw, Fw.d, Ew.d (scale factor 0 and 1), A and nX, and the formatted WRITE statement.
//
// Each numeric editor writes exactly w characters: right-justified, blank-filled on the left, and w
// asterisks when the value does not fit.
//
//   F8.2   3.5        -> |    3.50|      F5.2  2.675 -> | 2.67|     F5.2  100.0 -> |*****|
//   1P E11.4  250.0   -> | 2.5000E+02|   E11.4 12.34 -> | 0.1234E+02|
//   I5     123456     -> |*****|    F8.2  -Inf -> |-Inf    |     F5.2  0.015 -> | 0.02|
//
// A field is never longer than its w (at most 9999, the largest width a format takes); among the
// program's formats the longest is E11.4. An A field is as long as its text item.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "recio/format.h"
#include "recio/diagnostic.h"
#include "recio/units.h"

namespace recio {

// Field editors: each writes exactly w characters at out.
void edit_i(char* out, int w, std::int32_t v);
void edit_f(char* out, int w, int d, int k, float x);
void edit_e(char* out, int w, int d, int k, float x);

// One item of a WRITE statement.
struct OutItem {
  enum Kind : std::uint8_t { Int, Real, Text } kind;
  std::int32_t i = 0;
  float r = 0;
  std::string_view t;
};

inline OutItem out_item(std::int32_t v) { return {OutItem::Int, v, 0, {}}; }
inline OutItem out_item(float v) { return {OutItem::Real, 0, v, {}}; }
inline OutItem out_item(std::string_view v) { return {OutItem::Text, 0, 0, v}; }

// The formatted WRITE statement: the items edited under the format into one record, handed to the
// unit (left open when the format executed $).
void write_items(Io& io, int unit, const Format& format, const Site& site, std::span<const OutItem> items);

template <class... T>
void write(Io& io, int unit, const Format& format, const Site& site, const T&... items) {
  const OutItem list[] = {out_item(items)..., OutItem{OutItem::Text, 0, 0, {}}};  // never empty
  write_items(io, unit, format, site, std::span<const OutItem>(list, sizeof...(T)));
}

}  // namespace recio
