// The formatted READ statement: one record, the fields cut at the format's positions, each edited
// into its item; and the report of a field editor's condition, shared with the list-directed READ.
#include <algorithm>
#include <string>

#include "recio/observer.h"
#include "recio/real_convert.h"
#include "recio/real_scan.h"
#include "recio/statements.h"

namespace recio {

void report_field(const FieldResult& r, int unit, std::string_view record, std::size_t start,
                  std::string_view text, const Site& site) {
  switch (r.code) {
    case kInvalidChar:
      report(Diagnostic::invalid_character(unit, record, start + static_cast<std::size_t>(r.offset)), site);
    case kIntegerRange:
      report(Diagnostic::integer_range(unit, text), site);
    case kRealRange:
    case kStored:
      break;
  }
  report(Diagnostic::real_range(unit, text), site);
}

void edit_item(const InItem& item, std::string_view field, int d, const FieldPlace& place) {
  auto fail = [&](const FieldResult& r) {
    std::string text(field);
    text.resize(place.width, ' ');  // 171, 176: the field's w characters as cut
    report_field(r, place.unit, place.record, place.start, text, place.site);
  };
  switch (item.kind) {
    case InItem::Text:
      read_text(field, std::span<char>(static_cast<char*>(item.p), item.n));
      break;
    case InItem::Int: {
      std::int32_t v = 0;
      const FieldResult r = read_integer(field, v);
      if (r.code != kStored) fail(r);
      *static_cast<std::int32_t*>(item.p) = v;
      break;
    }
    case InItem::Real: {
      float v = 0;
      const FieldResult r = read_real(field, d, v);
      if (r.code != kStored) fail(r);
      *static_cast<float*>(item.p) = v;
      break;
    }
  }
}

Observed observed(const InItem& item) {
  Observed v;
  switch (item.kind) {
    case InItem::Int:
      v.kind = Observed::Kind::Int;
      v.i = *static_cast<const std::int32_t*>(item.p);
      break;
    case InItem::Real:
      v.kind = Observed::Kind::Real;
      v.r = *static_cast<const float*>(item.p);
      break;
    case InItem::Text:
      v.kind = Observed::Kind::Text;
      v.t = std::string_view(static_cast<const char*>(item.p), item.n);
      break;
  }
  return v;
}

Observed observed(const OutItem& item) {
  Observed v;
  switch (item.kind) {
    case OutItem::Int:
      v.kind = Observed::Kind::Int;
      v.i = item.i;
      break;
    case OutItem::Real:
      v.kind = Observed::Kind::Real;
      v.r = item.r;
      break;
    case OutItem::Text:
      v.kind = Observed::Kind::Text;
      v.t = item.t;
      break;
  }
  return v;
}

void observe_record(Io& io, int unit, std::string_view record, const Site& site, bool continued) {
  if (Observer* o = io.observer())
    o->record_read(unit, io.file_name(unit), io.file_line(unit), record, site, continued);
}

void edit_item_observed(Io& io, std::size_t index, const InItem& item, std::string_view field, int d,
                        const FieldPlace& place) {
  Observer* o = io.observer();
  if (o != nullptr) o->field_seen(index, place.start, place.width, field);
  edit_item(item, field, d, place);
  if (o != nullptr) o->field_stored(index, observed(item));
}

namespace {

// The real items from `index` on whose fields the short path scans where they lie and which convert,
// each stored as read_real would store it; returns the index of the first item it leaves to the
// general editors (another type, a field the layout leaves out of the short path (Slot::reals: not E
// or F, wider than 16, ending less than 32 characters into the record), a field cut by the record's
// end, zero, INF, a condition), or the end. A loop of its own, so that the scan's masks stay in
// registers: among the statement's variables they would not.
[[gnu::noinline]] std::size_t read_reals(std::string_view record, const Format& format,
                                         std::span<const InItem> items, std::size_t index) {
  static_assert(Slot::kShortWidth == 16 && Slot::kShortWindow == 32, "scan_short's field and window");
  if (index == items.size()) return index;  // (slot(index) exists below)
  const Slot* slot = &format.slot(static_cast<int>(index));
  const std::size_t last = std::min(items.size(), index + static_cast<std::size_t>(slot->reals));
  for (; index < last; ++index, ++slot) {
    const InItem& item = items[index];
    // scan_short reads the 32 bytes before the field's end, all within the record: 32 <= end (the
    // layout's part) and end <= size.
    const std::size_t stop = static_cast<std::size_t>(slot->end);
    if (item.kind != InItem::Real || stop > record.size()) break;
    ShortScan s;
    if (!scan_short(record.data() + stop, slot->w, slot->d, s) ||
        !convert_digits(s.n, s.kept, s.b, s.negative, *static_cast<float*>(item.p)))
      break;
  }
  return index;
}

// The fields from item `index` on over the record read (inline in both of its callers below).
[[gnu::always_inline]] inline void laid_out_fields(std::string_view record, int unit, const Format& format,
                                                   const Site& site, std::span<const InItem> items,
                                                   std::size_t index) {
  // The layer record's four fields go through read_reals; each item it leaves, through the field
  // editors here, and read_reals goes on after it: every item in order.
  for (; (index = read_reals(record, format, items, index)) < items.size(); ++index) {
    const InItem& item = items[index];
    const Slot& slot = format.slot(static_cast<int>(index));
    const int d = slot.op == Op::I ? 0 : slot.d;
    const std::size_t start = static_cast<std::size_t>(slot.column);
    const std::size_t width =
        slot.op == Op::A ? (item.kind == InItem::Text ? item.n : 0) : static_cast<std::size_t>(slot.w);
    const std::string_view field =
        start < record.size()
            ? std::string_view(record.data() + start, std::min(width, record.size() - start))
            : std::string_view();
    if (item.kind == InItem::Text) {  // the text editor, whatever the descriptor: no condition to report
      read_text(field, std::span<char>(static_cast<char*>(item.p), item.n));
      continue;
    }
    edit_item(item, field, d, FieldPlace{unit, record, start, width, site});  // also reports
  }
}

// The statement over the format's layout (recio/format.h), with no observer: the same fields as the
// walk below cuts, at the columns the compiler found, each edited into its item.
void read_laid_out(Io& io, int unit, const Format& format, const Site& site, std::span<const InItem> items) {
  laid_out_fields(io.read_record(unit, site), unit, format, site, items, 0);
}

// The same statement with an observer: the record, then the fields the short path took told at once
// as seen and stored (Observer::fields_stored: no condition lies between), each field it leaves as
// the walk below tells it: seen, then edited (a refused field's diagnostic follows its seeing), then
// stored. The events, their order and their columns are those of the walk, whose fields the layout
// lays out.
[[gnu::noinline]] void read_laid_out_observed(Io& io, int unit, const Format& format, const Site& site,
                                              std::span<const InItem> items, Observer& o) {
  const std::string_view record = io.read_record(unit, site);
  o.record_read(unit, io.file_name(unit), io.file_line(unit), record, site, false);
  auto seen = [&](std::size_t index, std::size_t start, std::size_t width) {
    const std::string_view field =
        start < record.size()
            ? std::string_view(record.data() + start, std::min(width, record.size() - start))
            : std::string_view();
    o.field_seen(index, start, width, field);
    return field;
  };
  for (std::size_t index = 0; index < items.size(); ++index) {
    const std::size_t taken = read_reals(record, format, items, index);
    if (taken > index) {  // each within the record (the short path's part), stored
      ObservedFields<Format::kMaxSlots> fields;
      for (; index < taken; ++index) {
        const Slot& slot = format.slot(static_cast<int>(index));
        const std::size_t start = static_cast<std::size_t>(slot.column);
        const std::size_t width = static_cast<std::size_t>(slot.w);
        fields.push(ObservedField{index, start, width, record.substr(start, width), observed(items[index])});
      }
      o.fields_stored(fields.view());
    }
    if (index == items.size()) break;
    const InItem& item = items[index];
    const Slot& slot = format.slot(static_cast<int>(index));
    const int d = slot.op == Op::I ? 0 : slot.d;
    const std::size_t start = static_cast<std::size_t>(slot.column);
    const std::size_t width =
        slot.op == Op::A ? (item.kind == InItem::Text ? item.n : 0) : static_cast<std::size_t>(slot.w);
    const std::string_view field = seen(index, start, width);
    edit_item(item, field, d, FieldPlace{unit, record, start, width, site});  // also reports
    o.field_stored(index, observed(item));
  }
}

}  // namespace

void read_laid_out_from(std::string_view record, int unit, const Format& format, const Site& site,
                        std::span<const InItem> items, std::size_t index) {
  laid_out_fields(record, unit, format, site, items, index);
}

void read_items(Io& io, int unit, const Format& format, const Site& site, std::span<const InItem> items) {
  // No more items than the format's first record holds: the fields' places are known.
  if (items.size() <= static_cast<std::size_t>(format.slot_count())) {
    if (Observer* o = io.observer(); o != nullptr)
      return read_laid_out_observed(io, unit, format, site, items, *o);
    return read_laid_out(io, unit, format, site, items);
  }

  // A statement that goes on past its format's first record: the walk.
  // Step 1: the record; end of file is reported by the unit layer, before any item changes.
  std::string_view record = io.read_record(unit, site);
  observe_record(io, unit, record, site, false);

  // Step 2: the walk; Tn and nX set the pending position that the next field starts at.
  Walker walk(format);
  for (std::size_t index = 0; index < items.size(); ++index) {
    const InItem& item = items[index];
    // Step 3: cut the field. `A` is as wide as its text item; the descriptor's type always matches
    // the item's in the program's formats, and where it would not the item's type decides the editor
    // (a numeric item under `A` gets an empty field, that is zero).
    const Walker::Field f = walk.next(item.kind == InItem::Text ? static_cast<int>(item.n) : 0);
    // Items remain at the end of the format: the statement goes on in the next record.
    if (f.new_record) {
      record = io.read_record(unit, site);
      observe_record(io, unit, record, site, true);
    }
    const std::size_t start = static_cast<std::size_t>(f.column);
    const std::size_t width = static_cast<std::size_t>(f.width);
    // Positions beyond the record read as blanks. The numeric editors ignore blanks in every state,
    // so the part of the field inside the record edits to the same value and the same offsets as the
    // blank-padded field; only the text editor and the echo of 171 and 176 see the padding.
    std::string_view field;
    if (start < record.size()) field = record.substr(start, width);
    edit_item_observed(io, index, item, field, f.data->op == Op::I ? 0 : f.data->d,
                       FieldPlace{unit, record, start, width, site});
  }

  // Step 4: the trailing control descriptors; the rest of the record is ignored (the unit already
  // stands after it).
  walk.finish();
}

}  // namespace recio
