// The formatted WRITE and READ with the statement's format as a template parameter, so that the
// compiler unrolls a record whole: every field's column, width, decimals and editor are constants, the
// items are the statement's own variables (no item list is built, no item's type is looked at), and
// the short paths of recio/write.cpp and recio/read.cpp run straight through, one field after the
// other, without a loop over the layout.
//
//   recio::write<kLayerOut>(io, 98, site, layer, thickness, vs, density, damping)
//       -> blanks to column 42, I4 at 1, the four E11.4 fields at 6, 18, 30, 42 (the digit
//          procedure's four lanes inline), the record of 53 characters: the bytes write() makes
//   recio::read<kLayerIn>(io, 99, site, thickness, vs, density, damping)
//       -> the record, then scan_short and the conversion of each field at 67, 78, 89, 100
//
// Where the unrolled form does not apply (a format or items it does not cover, decided when the
// program is compiled), or an observer is set (the check), the statement is the ordinary one of
// recio/statements.h, with the same result. A field the READ's short path leaves (a shape it does not
// take, a record that ends before the field) goes, with the items after it, to the layout's general
// editors (read_laid_out_from), as in read_items: the bytes, the values and the diagnostics are those
// of the ordinary statement in every case.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "recio/edit_e_lanes.h"
#include "recio/format.h"
#include "recio/output_edit.h"
#include "recio/real_convert.h"
#include "recio/real_scan.h"
#include "recio/record.h"
#include "recio/statements.h"

namespace recio {
namespace unrolled_detail {

// The longest record the unrolled WRITE builds (the layer line is 53 characters).
inline constexpr int kMaxRecord = 256;
inline constexpr char kBlanks[kMaxRecord + 1] =
    "                                                                                                    "
    "                                                                                                    "
    "                                                        ";
static_assert(sizeof kBlanks == kMaxRecord + 1 && kBlanks[kMaxRecord - 1] == ' ');

// WRITE: each item an integer under I, or a real under F or E, in the fields of an ordered layout
// (every gap lies before the last field's column) no longer than kMaxRecord.
template <const Format& F, class... T>
consteval bool write_unrolls() {
  constexpr int n = static_cast<int>(sizeof...(T));
  if (n == 0 || n > F.slot_count() || !F.ordered()) return false;
  const bool ints[] = {std::is_same_v<T, std::int32_t>...};
  const bool reals[] = {std::is_same_v<T, float>...};
  for (int k = 0; k < n; ++k) {
    const Op op = F.slot(k).op;
    const bool fits = op == Op::I ? ints[k] : (op == Op::E || op == Op::F) && reals[k];
    if (!fits) return false;
  }
  return F.slot(n - 1).end <= kMaxRecord;
}

// Fields K to N - 1 into `line` (the record from column 0): I and F one by one, a run of E fields of
// the same w.d and scale factor together (edit_e_many), as write_laid_out edits them.
template <const Format& F, int K, int N>
[[gnu::always_inline]] inline void edit_fields(char* line, const std::int32_t* ints, const float* reals) {
  if constexpr (K < N) {
    constexpr Slot s = F.slot(K);
    if constexpr (s.op == Op::I) {
      edit_i(line + s.column, s.w, ints[K]);
      edit_fields<F, K + 1, N>(line, ints, reals);
    } else if constexpr (s.op == Op::F) {
      edit_f(line + s.column, s.w, s.d, s.scale, reals[K]);
      edit_fields<F, K + 1, N>(line, ints, reals);
    } else {
      constexpr int m = std::min(s.run, N - K);
      [&]<int... J>(std::integer_sequence<int, J...>) {
        char* const outs[] = {line + F.slot(K + J).column...};
        // edit_e_many's own choice, made by the compiler.
        if constexpr (s.scale == 1 && s.d >= 1 && s.d <= 5 && s.w >= s.d + 7 &&
                      std::endian::native == std::endian::little) {
          edit_e_detail::edit_e1_words<s.d>(outs, m, s.w, reals + K);  // inline: every constant known
        } else {
          edit_e_many(outs, m, s.w, s.d, s.scale, reals + K);
        }
      }
      (std::make_integer_sequence<int, m>{});
      edit_fields<F, K + m, N>(line, ints, reals);
    }
  }
}

template <class T>
std::int32_t int_of(const T& v) {
  if constexpr (std::is_same_v<T, std::int32_t>) return v;
  return 0;  // (a real: its slot is F or E, which reads reals[k])
}
template <class T>
float real_of(const T& v) {
  if constexpr (std::is_same_v<T, float>) return v;
  return 0.0f;
}

// The record built in place in the unit's buffer: blanks up to the last field's column, then every
// field over them (each editor writes all of its field's positions), as write_laid_out builds it.
template <const Format& F, class... T>
[[gnu::noinline]] void write_unrolled(Io& io, int unit, const Site& site, const T&... items) {
  constexpr int n = static_cast<int>(sizeof...(T));
  constexpr Slot last = F.slot(n - 1);
  const std::int32_t ints[] = {int_of(items)...};
  const float reals[] = {real_of(items)...};
  RecordOut record = io.begin_record(unit, site);
  char* const line = record.room(static_cast<std::size_t>(last.end));
  std::memcpy(line, kBlanks, static_cast<std::size_t>(last.column));
  edit_fields<F, 0, n>(line, ints, reals);
  record.commit(static_cast<std::size_t>(last.end));
  io.end_record(unit, last.dollar_after, site);
}

// READ: real items only, each in a field that the layout gives the short path (Slot::reals).
template <const Format& F, class... T>
consteval bool read_unrolls() {
  constexpr int n = static_cast<int>(sizeof...(T));
  if (n == 0 || n > F.slot_count()) return false;
  if (!(std::is_same_v<T, float> && ...)) return false;
  return F.slot(0).reals >= n;
}

// Fields K to N - 1 by the short path, as read_reals takes them: the record reaches the field's end,
// scan_short takes its shape, the value converts. Returns the first field it leaves, or N.
template <const Format& F, int K, int N>
[[gnu::always_inline]] inline int scan_fields(std::string_view record, float* const* out) {
  if constexpr (K == N) {
    return N;
  } else {
    constexpr Slot s = F.slot(K);
    static_assert(s.end >= Slot::kShortWindow && s.w <= Slot::kShortWidth, "scan_short's field and window");
    ShortScan scan;
    if (static_cast<std::size_t>(s.end) > record.size() ||
        !scan_short(record.data() + s.end, s.w, s.d, scan) ||
        !convert_digits(scan.n, scan.kept, scan.b, scan.negative, *out[K]))
      return K;
    return scan_fields<F, K + 1, N>(record, out);
  }
}

template <const Format& F, class... T>
[[gnu::noinline]] void read_unrolled(Io& io, int unit, const Site& site, T&... items) {
  constexpr int n = static_cast<int>(sizeof...(T));
  float* const out[] = {&items...};
  const std::string_view record = io.read_record(unit, site);
  const int left = scan_fields<F, 0, n>(record, out);
  if (left == n) [[likely]]
    return;
  const InItem list[] = {in_item(items)...};
  read_laid_out_from(record, unit, F, site, list, static_cast<std::size_t>(left));
}

}  // namespace unrolled_detail

template <const Format& F, class... T>
void write(Io& io, int unit, const Site& site, const T&... items) {
  if constexpr (unrolled_detail::write_unrolls<F, T...>()) {
    if (io.observer() == nullptr) [[likely]]
      return unrolled_detail::write_unrolled<F>(io, unit, site, items...);
  }
  write(io, unit, F, site, items...);
}

template <const Format& F, class... T>
void read(Io& io, int unit, const Site& site, T&... items) {
  if constexpr (unrolled_detail::read_unrolls<F, T...>()) {
    if (io.observer() == nullptr) [[likely]]
      return unrolled_detail::read_unrolled<F>(io, unit, site, items...);
  }
  read(io, unit, F, site, items...);
}

}  // namespace recio
