// The formatted WRITE statement: the items, in order, against the data descriptors of the format;
// each field is edited in place in the record the unit builds in its own buffer.
//
// The record runs from position 1 to the last position a field wrote: positions passed over by X
// (or T) and written by no field are blanks, and an X after the last field adds nothing. A text of
// length 0 writes nothing, so (A) with an empty text is an empty record.
#include <algorithm>
#include <cstring>

#include "recio/observer.h"
#include "recio/output_edit.h"
#include "recio/record.h"
#include "recio/statements.h"

namespace recio {
namespace {

// A text field has the width of the text item. A number handed to A has no text: it is shown as
// four asterisks, the width of its four bytes.
constexpr int kNumberAsText = 4;

int a_width(const OutItem& item) {
  return item.kind == OutItem::Text ? static_cast<int>(item.t.size()) : kNumberAsText;
}

// One item against its data descriptor, in its field of the record. An item of a kind the descriptor
// does not edit (a text for I, F or E, a real for I, an integer for F or E) does not fit the field:
// w asterisks, as for a number too wide, so that the fault is visible in the record.
void edit(RecordOut& record, const Walker::Field& f, int scale, const OutItem& item) {
  if (f.width == 0) return;  // A with a text of length 0 writes nothing
  char* out = record.field(f.column, f.width);
  const Item& desc = *f.data;
  if (desc.op == Op::A && item.kind == OutItem::Text) {
    std::memcpy(out, item.t.data(), item.t.size());
    return;
  }
  if (desc.op == Op::I && item.kind == OutItem::Int) return edit_i(out, desc.w, item.i);
  if (desc.op == Op::F && item.kind == OutItem::Real) return edit_f(out, desc.w, desc.d, scale, item.r);
  if (desc.op == Op::E && item.kind == OutItem::Real) return edit_e(out, desc.w, desc.d, scale, item.r);
  std::memset(out, '*', static_cast<std::size_t>(f.width));
}

// The longest record built by write_laid_out (the program's longest is a copied comment line of 80).
constexpr int kLaidOutMax = 256;
constexpr int kBlankStore = 64;  // the blanks write_laid_out stores at a time

// The statement over the format's layout (recio/format.h), with no observer: the record is built
// whole in place in the unit's buffer (no copy), blanks up to the last field's column (every gap of an
// ordered layout lies before it) and then each field once over them (every editor writes all of its
// field's positions). Consecutive E fields of the same w.d and scale factor are edited together.
// False, with nothing made a record, where the layout does not apply (an item of a kind its
// descriptor does not edit, a record longer than kLaidOutMax): the walk below then does the statement.
// With an observer (`Observed`), each field written is told as the walk below tells it (a text of
// length 0 not at all), then the record, before the unit takes it.
template <bool Observed>
[[gnu::always_inline]] inline bool write_laid_out(Io& io, int unit, const Format& format, const Site& site,
                                                  std::span<const OutItem> items) {
  if (items.empty() || items.size() > static_cast<std::size_t>(format.slot_count()) || !format.ordered())
    return false;
  const int count = static_cast<int>(items.size());
  // Only the last field can be an A (the layout stops after one); the fields before it end in turn.
  const Slot& last = format.slot(count - 1);
  if ((last.op == Op::A ? last.column : last.end) > kLaidOutMax) return false;
  // The record, with room for the blank stores beyond the last field's column: 64 blanks at a time
  // (four 16-byte stores; the layer line's fields start before column 64).
  RecordOut record = io.begin_record(unit, site);
  char* const line = record.room(kLaidOutMax + kBlankStore);
  static constexpr char kBlanks[kBlankStore + 1] =
      "                                                                ";
  for (int p = 0; p < last.column; p += kBlankStore) std::memcpy(line + p, kBlanks, kBlankStore);
  int end = last.end;  // the record: to the end of the last field written
  for (int k = 0; k < count;) {
    const Slot& slot = format.slot(k);
    const OutItem& item = items[k];
    switch (slot.op) {
      case Op::E: {  // this field and the E fields of the same kind right after it, together
        const int m = std::min(slot.run, count - k);
        char* outs[Format::kMaxSlots];
        float values[Format::kMaxSlots];
        for (int j = 0; j < m; ++j) {
          const OutItem& real = items[k + j];
          if (real.kind != OutItem::Real) return false;
          outs[j] = line + format.slot(k + j).column;
          values[j] = real.r;
        }
        edit_e_many(outs, m, slot.w, slot.d, slot.scale, values);
        k += m;
        continue;
      }
      case Op::A: {
        if (item.kind != OutItem::Text) return false;
        const int width = static_cast<int>(item.t.size());
        if (width == 0) {  // A with a text of length 0 writes nothing: the record ends with the field before
          end = k > 0 ? format.slot(k - 1).end : 0;
          break;
        }
        if (width > kLaidOutMax - slot.column) return false;
        std::memcpy(line + slot.column, item.t.data(), item.t.size());
        end = slot.column + width;
        break;
      }
      case Op::I:
      case Op::F:
        if (item.kind != (slot.op == Op::I ? OutItem::Int : OutItem::Real)) return false;
        if (slot.op == Op::I) {
          edit_i(line + slot.column, slot.w, item.i);
        } else {
          edit_f(line + slot.column, slot.w, slot.d, slot.scale, item.r);
        }
        break;
      default:
        return false;
    }
    ++k;
  }
  record.commit(static_cast<std::size_t>(end));
  if constexpr (Observed) {
    const std::string_view made = record.view();
    ObservedFields<Format::kMaxSlots> fields;
    for (int k = 0; k < count; ++k) {
      const Slot& slot = format.slot(k);
      const OutItem& item = items[k];
      const std::size_t start = static_cast<std::size_t>(slot.column);
      const std::size_t width = slot.op == Op::A ? item.t.size() : static_cast<std::size_t>(slot.w);
      if (width == 0) continue;
      fields.push(ObservedField{static_cast<std::size_t>(k), start, width, made.substr(start, width),
                                observed(item)});
    }
    io.observer()->record_written_with(unit, io.file_name(unit), made, site, fields.view());
  }
  io.end_record(unit, last.dollar_after, site);
  return true;
}

// The layout's statement with the observer told (kept out of write_items, as the walk is).
[[gnu::noinline]] bool write_laid_out_observed(Io& io, int unit, const Format& format, const Site& site,
                                               std::span<const OutItem> items) {
  return write_laid_out<true>(io, unit, format, site, items);
}

// The statement by the walk through the format, telling the observer, if any, of every field and
// record (kept out of write_items, so that the layout's path there stays short).
[[gnu::noinline]] void write_walked(Io& io, int unit, const Format& format, const Site& site,
                                    std::span<const OutItem> items) {
  Observer* const o = io.observer();
  RecordOut record = io.begin_record(unit, site);
  Walker walk(format);
  for (std::size_t index = 0; index < items.size(); ++index) {
    const OutItem& item = items[index];
    const Walker::Field f = walk.next(a_width(item));
    if (f.new_record) {
      // The format's end was passed with items left: that record is complete, the rest of the
      // statement goes on in a new one from the reversion point.
      if (o != nullptr) o->record_written(unit, io.file_name(unit), record.view(), site);
      io.end_record(unit, false, site);
      record = io.begin_record(unit, site);
    }
    edit(record, f, walk.scale(), item);
    if (o != nullptr && f.width > 0) {
      const std::string_view text =
          record.view().substr(static_cast<std::size_t>(f.column), static_cast<std::size_t>(f.width));
      o->field_written(index, observed(item), f.column, f.width, text);
    }
  }
  // The control descriptors after the last item still run ($ among them).
  walk.finish();
  if (o != nullptr) o->record_written(unit, io.file_name(unit), record.view(), site);
  io.end_record(unit, walk.dollar(), site);
}

}  // namespace

void write_items(Io& io, int unit, const Format& format, const Site& site, std::span<const OutItem> items) {
  // The format's layout, where it applies; else the walk.
  if (io.observer() == nullptr) {
    if (write_laid_out<false>(io, unit, format, site, items)) return;
  } else if (write_laid_out_observed(io, unit, format, site, items)) {
    return;
  }
  write_walked(io, unit, format, site, items);
}

}  // namespace recio
