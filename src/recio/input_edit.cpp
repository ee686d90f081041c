#include "recio/input_edit.h"

#include <algorithm>
#include <bit>
#include <string>

#include "recio/real_convert.h"
#include "recio/real_scan.h"
#include "recio/units.h"

namespace recio {

FieldResult read_integer(std::string_view field, std::int32_t& out) {
  // Step 1: before the first significant digit, blanks, plus signs and zeros are skipped and every
  // minus marks the value negative.
  bool negative = false;
  std::size_t i = 0;
  for (; i < field.size(); ++i) {
    const char c = field[i];
    if (c == ' ' || c == '+' || c == '0') continue;
    if (c == '-') {
      negative = true;
      continue;
    }
    if (c >= '1' && c <= '9') break;
    return {kInvalidChar, static_cast<int>(i)};
  }

  // Step 2: the significant digits, blanks ignored. Only the first ten are accumulated (below
  // 10^10, well inside 64 bits); more than ten is out of range, decided after the whole field has
  // been checked for invalid characters.
  std::int64_t magnitude = 0;
  int count = 0;
  for (; i < field.size(); ++i) {
    const char c = field[i];
    if (c == ' ') continue;
    if (c < '0' || c > '9') return {kInvalidChar, static_cast<int>(i)};
    if (count <= 10) {
      if (count < 10) magnitude = magnitude * 10 + (c - '0');
      ++count;
    }
  }

  // Step 3: no significant digit is 0. Step 4: the range, -2147483648 included.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  if (count > 10 || magnitude > limit) return {kIntegerRange, 0};
  out = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return {};
}

FieldResult read_real(std::string_view field, int d, float& out) {
  const RealScan scan = scan_real(field, d);
  switch (scan.kind) {
    case RealScan::Zero:
      out = 0.0f;  // +0.0, all bits zero, even after a minus
      return {};
    case RealScan::Infinity:
      out = std::bit_cast<float>(scan.negative ? 0xFF800000u : 0x7F800000u);
      return {};
    case RealScan::NotANumber:
      out = std::bit_cast<float>(scan.negative ? 0xFFFFFFFFu : 0x7FFFFFFFu);
      return {};
    case RealScan::Invalid:
      return {kInvalidChar, scan.offset};
    case RealScan::ExponentRange:
      return {kRealRange, 0};
    case RealScan::Number:
      break;
  }
  return {convert_real(scan, out) ? kStored : kRealRange, 0};
}

void read_text(std::string_view field, std::span<char> item) {
  const std::size_t n = std::min(field.size(), item.size());
  std::copy_n(field.data(), n, item.data());  // an empty field may have no data at all
  std::fill(item.begin() + static_cast<std::ptrdiff_t>(n), item.end(), ' ');
}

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

void read_items(Io& io, int unit, const Format& format, const Site& site, std::span<const InItem> items) {
  // Step 1: the record; end of file is reported by the unit layer, before any item changes.
  std::string_view record = io.read_record(unit, site);

  // Step 2: the walk; Tn and nX set the pending position that the next field starts at.
  Walker walk(format);
  for (const InItem& item : items) {
    // Step 3: cut the field. `A` is as wide as its text item; the descriptor's type always matches
    // the item's in the program's formats, and where it would not the item's type decides the editor
    // (a numeric item under `A` gets an empty field, that is zero).
    const Walker::Field f = walk.next(item.kind == InItem::Text ? static_cast<int>(item.n) : 0);
    // Items remain at the end of the format: the statement goes on in the next record.
    if (f.new_record) record = io.read_record(unit, site);
    const std::size_t start = static_cast<std::size_t>(f.column);
    const std::size_t width = static_cast<std::size_t>(f.width);
    // Positions beyond the record read as blanks. The numeric editors ignore blanks in every state,
    // so the part of the field inside the record edits to the same value and the same offsets as the
    // blank-padded field; only the text editor and the echo of 171 and 176 see the padding.
    std::string_view field;
    if (start < record.size()) field = record.substr(start, width);
    edit_item(item, field, f.data->op == Op::I ? 0 : f.data->d, FieldPlace{unit, record, start, width, site});
  }

  // Step 4: the trailing control descriptors; the rest of the record is ignored (the unit already
  // stands after it).
  walk.finish();
}

}  // namespace recio
