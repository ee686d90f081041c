// The list-directed READ statement.
#include <string>

#include "recio/observer.h"
#include "recio/statements.h"

namespace recio {
namespace {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }
constexpr bool is_separator(char c) { return is_blank(c) || c == ',' || c == '/'; }

// The scan of one list-directed statement over the unit's records.
class ListScan {
 public:
  ListScan(Io& io, int unit, const Site& site) : io_(io), unit_(unit), site_(site) {
    // Step 1: the statement's record, even for an empty item list.
    record_ = io_.read_record(unit_, site_);
    observe_record(io_, unit_, record_, site_, false);
  }

  enum class Found { Value, Null, Slash };

  // The value for the next item: its text at record()[start, start + length), a null, or a slash.
  Found next(std::size_t& start, std::size_t& length) {
    // Step 1: a pending repeat gives this item the same value or null. No record is read while a
    // repeat is pending, so the repeated text still lies in the current record.
    if (repeat_left_ > 0) {
      --repeat_left_;
      if (repeat_null_) return Found::Null;
      start = repeat_start_;
      length = repeat_length_;
      return Found::Value;
    }

    // Step 2: scan for the next value.
    for (;;) {
      if (p_ >= record_.size()) {  // values continue over any number of records
        record_ = io_.read_record(unit_, site_);
        observe_record(io_, unit_, record_, site_, true);
        p_ = 0;
        continue;
      }
      const char c = record_[p_];
      if (is_blank(c)) {
        ++p_;
        continue;
      }
      if (c == ',') {
        ++p_;
        if (comma_) return Found::Null;  // the comma state stays set
        comma_ = true;
        continue;
      }
      if (c == '/') {
        ++p_;
        return Found::Slash;
      }
      if (c == '*') report(Diagnostic::repeat_count(unit_, record_, p_), site_);
      if (c == '\'' || c == '"') report(Diagnostic::char_constant(unit_, p_), site_);
      if (c == '(') report_field(FieldResult{kInvalidChar, 0}, unit_, record_, p_, {}, site_);

      // A value: up to the next separator or the end of the record; the scan stays at the separator.
      const std::size_t s = p_;
      while (p_ < record_.size() && !is_separator(record_[p_])) ++p_;
      comma_ = false;
      const std::string_view value = record_.substr(s, p_ - s);
      const std::size_t star = value.find('*');
      if (star == std::string_view::npos) {
        start = s;
        length = value.size();
        return Found::Value;
      }

      // Step 3: a repeat count r before the asterisk, read by the integer editor, at least 1.
      std::int32_t r = 0;
      const std::string_view count = value.substr(0, star);
      const FieldResult fr = read_integer(count, r);
      if (fr.code != kStored) report_field(fr, unit_, record_, s, count, site_);
      if (r < 1) report(Diagnostic::repeat_count(unit_, record_, s + star), site_);

      const std::size_t after = s + star + 1;
      if (after == p_) {  // the asterisk ends the value
        if (p_ < record_.size() && record_[p_] == '/') {
          ++p_;
          return Found::Slash;
        }
        if (p_ < record_.size() && is_blank(record_[p_])) ++p_;  // a comma stays: it separates
        repeat_left_ = r - 1;
        repeat_null_ = true;
        return Found::Null;
      }
      // The characters after the asterisk go to the editor as they stand, for this item and the
      // next r - 1.
      repeat_left_ = r - 1;
      repeat_null_ = false;
      repeat_start_ = after;
      repeat_length_ = p_ - after;
      start = after;
      length = repeat_length_;
      return Found::Value;
    }
  }

  std::string_view record() const { return record_; }
  std::size_t stop() const { return p_; }  // where the scan stands in the record

 private:
  Io& io_;
  int unit_;
  const Site& site_;
  std::string_view record_;
  std::size_t p_ = 0;
  bool comma_ = true;  // set at the start: a comma before the first value marks a null
  std::int64_t repeat_left_ = 0;
  bool repeat_null_ = false;
  std::size_t repeat_start_ = 0;
  std::size_t repeat_length_ = 0;
};

}  // namespace

void read_list_items(Io& io, int unit, const Site& site, std::span<const InItem> items) {
  ListScan scan(io, unit, site);
  bool slash = false;
  for (std::size_t index = 0; index < items.size(); ++index) {
    std::size_t start = 0;
    std::size_t length = 0;
    const ListScan::Found found = scan.next(start, length);
    if (found == ListScan::Found::Slash) {  // this item and the rest keep their values
      slash = true;
      break;
    }
    if (found == ListScan::Found::Null) continue;

    // Step 4: the value through the field editors, as wide as the value, d = 0 for reals.
    const std::string_view record = scan.record();
    const std::string_view value = record.substr(start, length);
    edit_item_observed(io, index, items[index], value, 0, FieldPlace{unit, record, start, length, site});
  }
  // Step 3 of the statement: the rest of the record is ignored; the unit already stands after it.
  if (Observer* o = io.observer()) o->list_ended(scan.stop(), slash);
}

}  // namespace recio
