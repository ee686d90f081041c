// The formatted WRITE statement: the items, in order, against the data descriptors of the format;
// each field is edited in place in the unit layer's scratch record.
//
// The record runs from position 1 to the last position a field wrote: positions passed over by X
// (or T) and written by no field are blanks, and an X after the last field adds nothing. A text of
// length 0 writes nothing, so (A) with an empty text is an empty record.
#include <cstring>
#include <string>

#include "recio/output_edit.h"
#include "recio/units.h"

namespace recio {
namespace {

// Makes the record reach position pos + w (blanks where nothing was written) and returns the field.
char* field(std::string& record, int pos, int w) {
  std::size_t end = static_cast<std::size_t>(pos) + static_cast<std::size_t>(w);
  if (record.size() < end) record.resize(end, ' ');
  return record.data() + pos;
}

// A text field has the width of the text item. A number handed to A has no text: it is shown as
// four asterisks, the width of its four bytes.
constexpr int kNumberAsText = 4;

// One item against its data descriptor. An item of a kind the descriptor does not edit (a text for
// I, F or E, a real for I, an integer for F or E) does not fit the field: w asterisks, as for a
// number too wide, so that the fault is visible in the record.
void edit(std::string& record, int& pos, const Item& desc, int scale, const OutItem& item) {
  if (desc.op == Op::A) {
    if (item.kind != OutItem::Text) {
      std::memset(field(record, pos, kNumberAsText), '*', kNumberAsText);
      pos += kNumberAsText;
      return;
    }
    int len = static_cast<int>(item.t.size());
    if (len == 0) return;
    std::memcpy(field(record, pos, len), item.t.data(), item.t.size());
    pos += len;
    return;
  }
  char* out = field(record, pos, desc.w);
  pos += desc.w;
  if (desc.op == Op::I && item.kind == OutItem::Int) return edit_i(out, desc.w, item.i);
  if (desc.op == Op::F && item.kind == OutItem::Real) return edit_f(out, desc.w, desc.d, scale, item.r);
  if (desc.op == Op::E && item.kind == OutItem::Real) return edit_e(out, desc.w, desc.d, scale, item.r);
  std::memset(out, '*', static_cast<std::size_t>(desc.w));
}

}  // namespace

void write_items(Io& io, int unit, const Format& format, const Site& site, std::span<const OutItem> items) {
  std::string& record = io.scratch();
  record.clear();
  Walker walk(format);
  for (const OutItem& item : items) {
    Walker::Step step = walk.next();
    if (step.new_record) {
      // The format's end was passed with items left: that record is complete, the rest of the
      // statement goes on in a new one from the reversion point.
      io.write_record(unit, record, false, site);
      record.clear();
    }
    edit(record, walk.pos, *step.data, walk.scale, item);
  }
  // The control descriptors after the last item still run ($ among them).
  walk.finish();
  io.write_record(unit, record, walk.dollar, site);
}

}  // namespace recio
