// The check's collection: the conversion run on a platform that writes nothing, an observer that
// keeps what every statement read and wrote, and the model lines the conversion never reads.
#include <algorithm>

#include "check/check.h"
#include "program/stackgen.h"
#include "recio/dry_run.h"
#include "recio/names.h"
#include "recio/observer.h"
#include "recio/record.h"
#include "recio/run.h"
#include "recio/system.h"

namespace stackgen::check {
namespace {

using recio::InItem;
using recio::Io;
using recio::OutItem;
using recio::Site;

// The main program's statement a site belongs to: the last call of its chain.
int outermost(const Site& site) {
  const Site* s = &site;
  while (s->caller != nullptr) s = s->caller;
  return s->line;
}

class Collector final : public recio::Observer {
 public:
  explicit Collector(Collected& c) : c_(c) {}

  void record_read(int unit, std::string_view file, std::int64_t line, std::string_view record,
                   const Site& site, bool continued) override {
    // One utility READ after another from the same call (the lines of a comment block passed over,
    // records skipped) are kept as the last of them: a comment block of a million lines is held as
    // its last line. Nothing looks at a utility's fields but the stop, which is at the last.
    const int statement = outermost(site);
    Read* last = c_.reads.empty() ? nullptr : &c_.reads.back();
    if (!continued && last != nullptr && last->inner != last->statement && last->statement == statement &&
        last->inner == site.line && last->unit == unit) {
      last->records.clear();
      last->fields.clear();
    } else if (!continued || last == nullptr) {
      Read r;
      r.statement = statement;
      r.inner = site.line;
      r.entry = find_statement(statement);
      r.unit = unit;
      c_.reads.push_back(std::move(r));
    }
    Record rec{std::string(file), line, std::string(record.substr(0, kKeptColumns)), record.size(), false};
    rec.more =
        record.size() > kKeptColumns && record.find_first_not_of(' ', kKeptColumns) != std::string_view::npos;
    c_.reads.back().records.push_back(std::move(rec));
  }

  void field_seen(std::size_t index, std::size_t start, std::size_t width, std::string_view text) override {
    Read& r = c_.reads.back();
    Field f;
    f.item = index;
    f.record = r.records.size() - 1;
    f.start = start;
    f.width = width;
    f.text = text.substr(0, kKeptColumns);
    r.fields.push_back(std::move(f));
  }

  void field_stored(std::size_t, const InItem& item) override {
    Field& f = c_.reads.back().fields.back();
    f.stored = true;
    f.kind = item.kind;
    switch (item.kind) {
      case InItem::Int:
        f.i = *static_cast<const std::int32_t*>(item.p);
        break;
      case InItem::Real:
        f.r = *static_cast<const float*>(item.p);
        break;
      case InItem::Text:
        f.t.assign(static_cast<const char*>(item.p), item.n);
        break;
    }
  }

  void list_ended(std::size_t stop, bool slash) override {
    Read& r = c_.reads.back();
    r.list = true;
    r.stop = stop;
    r.slash = slash;
  }

  void field_written(std::size_t index, const OutItem& item, int column, int width,
                     std::string_view text) override {
    // A text written (a copied comment line, a title) is kept nowhere: the warnings look at numbers.
    if (item.kind == OutItem::Text) return;
    Written w;
    w.item = index;
    w.kind = item.kind;
    w.i = item.i;
    w.r = item.r;
    w.column = column;
    w.width = width;
    w.text = text;
    pending_.push_back(std::move(w));
  }

  void file_named(int unit, std::string_view name, bool answered, const Site& site) override {
    const int statement = outermost(site);
    c_.named.push_back(Named{statement, find_statement(statement), unit, std::string(name), answered});
  }

  void record_written(int unit, std::string_view file, std::string_view, const Site& site) override {
    if (unit != Io::kStdout && unit != Io::kStderr) {
      c_.output = file;
      ++c_.output_lines;
      for (Written& w : pending_) {
        w.statement = outermost(site);
        w.entry = find_statement(w.statement);
        w.line = c_.output_lines;
        c_.written.push_back(std::move(w));
      }
    }
    pending_.clear();
  }

 private:
  Collected& c_;
  std::vector<Written> pending_;  // the fields of the record being written
};

// The non-blank records after record `after` of a file, delimited as the file unit delimits them (the
// data ends at the first CR or LF, the record at the next LF). A file that cannot be read has none.
Unread unread_records(recio::System& sys, const std::string& name, std::int64_t after) {
  Unread out;
  out.file = name;
  recio::FileInfo info;
  if (sys.stat(name.c_str(), info) != 0 || !info.regular) return out;  // never a FIFO or a device
  recio::Handle h = recio::kNoHandle;
  if (sys.open(name.c_str(), recio::Access::ReadOnly, h) != 0) return out;
  std::vector<char> buf(recio::kReadChunk);
  bool in_data = true;  // before the record's CR or LF
  bool any = false;     // the record has begun
  bool filled = false;  // its data holds a character other than a blank or a tab
  std::int64_t line = 0;
  auto end_record = [&] {
    ++line;
    if (line > after && filled) {
      if (out.count++ == 0) out.first = line;
      out.last = line;
    }
    in_data = true;
    any = false;
    filled = false;
  };
  for (;;) {
    std::size_t got = 0;
    if (recio::read_some(sys, h, buf.data(), buf.size(), got) != 0 || got == 0) break;
    for (std::size_t i = 0; i < got; ++i) {
      const char ch = buf[i];
      any = true;
      if (ch == '\n') {
        end_record();
      } else if (ch == '\r') {
        in_data = false;
      } else if (in_data && ch != ' ' && ch != '\t') {
        filled = true;
      }
    }
  }
  if (any) end_record();
  sys.close(h);
  return out;
}

}  // namespace

std::string Warning::line_text() const {
  if (line <= 0) return file + ": " + text;
  return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + text;
}

Collected collect(const std::string& control, const recio::Console& console, recio::System& sys) {
  Collected c;
  c.control = control;
  recio::DryRunSystem dry(sys);
  Collector collector(c);
  const std::optional<std::string> name(control);
  recio::run_program(
      console,
      [&](Io& io) {
        io.observe(&collector);
        main_program(io, name);
      },
      [&](const recio::Ended& e, const Io& io) {
        const int unit = e.diagnostic.unit();
        c.stop = Stop{e, std::string(io.file_name(unit)), io.file_line(unit)};
        return std::vector<std::string>{};
      },
      dry);
  c.created = dry.created();
  c.touched = dry.named();

  // The output file's name before its first record (a run that stops at once), and the model lines
  // after the last one read.
  std::string model;
  std::int64_t model_line = 0;
  for (const Read& r : c.reads) {
    if (c.output.empty() && r.is(Stmt::OutputName) && !r.fields.empty() && r.fields[0].stored)
      c.output = std::string(recio::trim_blanks(r.fields[0].t));
    if (r.file_kind() == FileKind::Model && !r.records.empty()) {
      model = r.records.back().file;
      model_line = r.records.back().line;
    }
  }
  if (!c.stop && !model.empty()) c.unread = unread_records(sys, model, model_line);
  return c;
}

}  // namespace stackgen::check
