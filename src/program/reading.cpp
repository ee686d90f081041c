#include "program/reading.h"

#include <map>
#include <vector>

#include "program/stackgen.h"
#include "recio/observer.h"

namespace stackgen {
namespace {

using recio::Site;

StatementAt statement_at(const Site& site) {
  const Site* s = &site;
  while (s->caller != nullptr) s = s->caller;
  return StatementAt{find_statement(s->line), s->line, site.line};
}

// The name of item `item` of the statement, when the statement is the main program's own.
Field field_named(const StatementAt& at, std::size_t item) {
  if (at.entry == nullptr || !at.own() || item >= at.entry->field_count()) return Field::None;
  return at.entry->fields[item];
}

// The layer's observer, translated.
class Translator final : public recio::Observer {
 public:
  explicit Translator(Reading& to) : to_(to) {}

  void record_read(int unit, std::string_view file, std::int64_t line, std::string_view record,
                   const Site& site, bool continued) override {
    at_ = statement_at(site);
    file_.assign(file);
    line_ = line;
    to_.record(at_, unit, Place{file_, line_, 0, 0}, record, continued);
  }

  void field_seen(std::size_t index, std::size_t start, std::size_t width, std::string_view text) override {
    seen_ = FieldEvent{
        at_, field_named(at_, index), index, Place{file_, line_, start + 1, start + width}, {}, false, {}};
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
    const StatementAt at = statement_at(site);
    const std::int64_t line = ++lines_[unit];
    for (const Pending& p : pending_) {
      FieldEvent ev{at,     field_named(at, p.item),
                    p.item, Place{file, line, p.column + 1, p.column + p.width},
                    p.text, true,
                    p.value};
      to_.field_written(ev);
    }
    pending_.clear();
    to_.record_written(at, unit, file);
  }

  void file_named(int unit, std::string_view name, bool answered, const Site& site) override {
    to_.file_named(statement_at(site), unit, name, answered);
  }

 private:
  struct Pending {
    std::size_t item = 0, column = 0, width = 0;
    std::string text;
    Value value;
  };

  Reading& to_;
  StatementAt at_;
  std::string file_;  // the file of the record last read
  std::int64_t line_ = 0;
  FieldEvent seen_;
  std::string text_;
  std::vector<Pending> pending_;       // the fields of the record being written
  std::map<int, std::int64_t> lines_;  // records written, by unit
};

}  // namespace

int run_observed(const recio::Console& console, const std::optional<std::string>& control, Reading& reading,
                 const recio::EndedHook& ended, recio::System& sys) {
  Translator translator(reading);
  return recio::run_program(
      console, [&](recio::Io& io) { main_program(io, control); }, ended, sys, &translator);
}

}  // namespace stackgen
