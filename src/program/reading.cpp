#include "program/reading.h"

#include <iterator>
#include <map>
#include <vector>

#include "program/stackgen.h"
#include "recio/format.h"
#include "recio/observer.h"

namespace stackgen {
namespace {

using recio::Site;

// The statements of the main program as the run meets them, each looked up in the table once in a
// row (a run of 9999 layer lines meets READ 185 and WRITE 192 in turn): the entry and its field
// count, by the statement's number.
class Statements {
 public:
  StatementAt at(const Site& site) {
    const Site* s = &site;
    while (s->caller != nullptr) s = s->caller;
    Known& k = known_[s->line & 1];
    if (!k.any || k.number != s->line) k = Known{true, s->line, find_statement(s->line), 0};
    if (k.entry != nullptr && k.fields == 0) k.fields = k.entry->field_count();
    return StatementAt{k.entry, s->line, site.line};
  }
  // The name of item `item` of the statement, when the statement is the main program's own.
  Field field_named(const StatementAt& at, std::size_t item) const {
    if (at.entry == nullptr || !at.own()) return Field::None;
    const Known& k = known_[at.number & 1];
    const std::size_t count = k.any && k.number == at.number ? k.fields : at.entry->field_count();
    return item < count ? at.entry->fields[item] : Field::None;
  }

 private:
  struct Known {
    bool any = false;
    int number = 0;
    const StatementEntry* entry = nullptr;
    std::size_t fields = 0;
  };
  Known known_[2];  // by the number's last bit: two statements that alternate stay known
};

// The layer's observer, translated.
class Translator final : public recio::Observer {
 public:
  explicit Translator(Reading& to) : to_(to) {}

  void record_read(int unit, std::string_view file, std::int64_t line, std::string_view record,
                   const Site& site, bool continued) override {
    at_ = statements_.at(site);
    if (file != file_) file_.assign(file);
    line_ = line;
    to_.record(at_, unit, Place{file_, line_, 0, 0}, record, continued);
  }

  void field_seen(std::size_t index, std::size_t start, std::size_t width, std::string_view text) override {
    seen_ = FieldEvent{at_,   statements_.field_named(at_, index),
                       index, Place{file_, line_, start + 1, start + width},
                       {},    false,
                       {}};
    text_.assign(text);
    seen_.text = text_;
    to_.field_seen(seen_);
  }

  void field_stored(std::size_t, const recio::Observed& v) override {
    FieldEvent ev = seen_;
    ev.stored = true;
    ev.value = v;
    to_.field_read(ev);
  }

  void fields_stored(std::span<const recio::ObservedField> fields) override {
    FieldEvent* const events = events_;
    if (fields.size() > std::size(events_)) return recio::Observer::fields_stored(fields);
    std::size_t n = 0;
    for (const recio::ObservedField& f : fields)
      fill(events[n++], at_, f, file_, line_);  // (in place: a layer line's four fields, 9999 times)
    to_.fields_read(std::span<const FieldEvent>(events, n));
  }

  void list_ended(std::size_t stop, bool slash) override { to_.list_ended(stop, slash); }

  void field_written(std::size_t index, const recio::Observed& v, int column, int width,
                     std::string_view text) override {
    Pending p;
    p.item = index;
    p.column = static_cast<std::size_t>(column);
    p.width = static_cast<std::size_t>(width);
    p.text.assign(text);
    p.value = v;
    if (v.kind == recio::Observed::Kind::Text) p.value.t = {};  // a text written is not kept
    pending_.push_back(std::move(p));
  }

  void record_written(int unit, std::string_view file, std::string_view, const Site& site) override {
    const StatementAt at = statements_.at(site);
    const std::int64_t line = ++lines_of(unit);
    for (const Pending& p : pending_) {
      FieldEvent ev{at,     statements_.field_named(at, p.item),
                    p.item, Place{file, line, p.column + 1, p.column + p.width},
                    p.text, true,
                    p.value};
      to_.field_written(ev);
    }
    pending_.clear();
    to_.record_written(at, unit, file);
  }

  void record_written_with(int unit, std::string_view file, std::string_view record, const Site& site,
                           std::span<const recio::ObservedField> fields) override {
    FieldEvent* const events = events_;
    if (!pending_.empty() || fields.size() > std::size(events_))
      return recio::Observer::record_written_with(unit, file, record, site, fields);
    const StatementAt at = statements_.at(site);
    const std::int64_t line = ++lines_of(unit);
    std::size_t n = 0;
    for (const recio::ObservedField& f : fields) {
      FieldEvent& e = events[n++];  // (in place: a layer line's five fields, 9999 times)
      fill(e, at, f, file, line);
      if (e.value.kind == recio::Observed::Kind::Text) e.value.t = {};  // a text written is not kept
    }
    to_.fields_written(std::span<const FieldEvent>(events, n));
    to_.record_written(at, unit, file);
  }

  void file_named(int unit, std::string_view name, bool answered, const Site& site) override {
    to_.file_named(statements_.at(site), unit, name, answered);
  }

 private:
  // The records written to the unit so far.
  std::int64_t& lines_of(int unit) {
    if (unit != lines_unit_ || lines_at_ == nullptr) {
      lines_at_ = &lines_[unit];  // (a map's element stays where it is)
      lines_unit_ = unit;
    }
    return *lines_at_;
  }

  struct Pending {
    std::size_t item = 0, column = 0, width = 0;
    std::string text;
    Value value;
  };

  Reading& to_;
  // A field's event, filled in place: the statement's field at its place in the record.
  void fill(FieldEvent& e, StatementAt at, const recio::ObservedField& f, std::string_view file,
            std::int64_t line) const {
    e.statement = at;
    e.field = statements_.field_named(at, f.index);
    e.item = f.index;
    e.place = Place{file, line, f.start + 1, f.start + f.width};
    e.text = f.text;
    e.stored = true;
    e.value = f.value;
  }

  StatementAt at_;
  std::string file_;  // the file of the record last read
  std::int64_t line_ = 0;
  FieldEvent seen_;
  std::string text_;
  std::vector<Pending> pending_;                 // the fields of the record being written
  FieldEvent events_[recio::Format::kMaxSlots];  // the fields of a record told at once
  std::map<int, std::int64_t> lines_;            // records written, by unit
  int lines_unit_ = 0;                           // ... the unit last written, and its count there
  std::int64_t* lines_at_ = nullptr;
  Statements statements_;
};

}  // namespace

int run_observed(const recio::Console& console, const std::optional<std::string>& control, Reading& reading,
                 const recio::EndedHook& ended, recio::System& sys) {
  Translator translator(reading);
  return recio::run_program(
      console, [&](recio::Io& io) { main_program(io, control); }, ended, sys, &translator);
}

}  // namespace stackgen
