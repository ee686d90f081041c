// The formatted WRITE statement: the items, in order, against the data descriptors of the format;
// each field is edited in place in the record the unit builds in its own buffer.
//
// The record runs from position 1 to the last position a field wrote: positions passed over by X
// (or T) and written by no field are blanks, and an X after the last field adds nothing. A text of
// length 0 writes nothing, so (A) with an empty text is an empty record.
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

}  // namespace

void write_items(Io& io, int unit, const Format& format, const Site& site, std::span<const OutItem> items) {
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
      o->field_written(index, item, f.column, f.width, text);
    }
  }
  // The control descriptors after the last item still run ($ among them).
  walk.finish();
  if (o != nullptr) o->record_written(unit, io.file_name(unit), record.view(), site);
  io.end_record(unit, walk.dollar(), site);
}

}  // namespace recio
