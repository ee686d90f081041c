// The check's collection: the conversion run on a platform that writes nothing, an observer that
// keeps what every statement read and wrote, and the model lines the conversion never reads.
#include "driver/check.h"

#include <algorithm>

#include "check/site_adaptor.h"
#include "driver/check_picture.h"
#include "driver/profile_svg.h"
#include "driver/stackgen.h"
#include "recio/dry_run.h"
#include "recio/file_unit.h"
#include "recio/names.h"
#include "recio/observer.h"
#include "recio/run.h"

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
    if (!continued || c_.reads.empty()) {
      Read r;
      r.statement = outermost(site);
      r.inner = site.line;
      r.unit = unit;
      c_.reads.push_back(std::move(r));
    }
    c_.reads.back().records.push_back(Record{std::string(file), line, std::string(record)});
  }

  void field_seen(std::size_t index, std::size_t start, std::size_t width, std::string_view text) override {
    Read& r = c_.reads.back();
    Field f;
    f.item = index;
    f.record = r.records.size() - 1;
    f.start = start;
    f.width = width;
    f.text = text;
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

  void record_written(int unit, std::string_view file, std::string_view, const Site& site) override {
    if (unit != Io::kStdout && unit != Io::kStderr) {
      c_.output = file;
      ++c_.output_lines;
      for (Written& w : pending_) {
        w.statement = outermost(site);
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

bool blank_record(std::string_view r) { return r.find_first_not_of(" \t") == std::string_view::npos; }

// The non-blank records after record `after` of a file, delimited as the file unit delimits them (the
// data ends at the first CR or LF, the record at the next LF). A file that cannot be read has none.
std::vector<Record> unread_records(recio::System& sys, const std::string& name, std::int64_t after) {
  std::vector<Record> out;
  recio::FileInfo info;
  if (sys.stat(name.c_str(), info) != 0 || !info.regular) return out;  // never a FIFO or a device
  recio::Handle h = recio::kNoHandle;
  if (sys.open(name.c_str(), recio::Access::ReadOnly, h) != 0) return out;
  std::vector<char> buf(64 * 1024);
  std::string data;
  bool in_data = true;  // before the record's CR or LF
  bool any = false;     // the record has begun
  std::int64_t line = 0;
  auto end_record = [&] {
    ++line;
    if (line > after && !blank_record(data)) out.push_back(Record{name, line, data});
    data.clear();
    in_data = true;
    any = false;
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
      } else if (in_data) {
        data += ch;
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

  // The output file's name before its first record (a run that stops at once), and the model lines
  // after the last one read.
  std::string model;
  std::int64_t model_line = 0;
  for (const Read& r : c.reads) {
    if (c.output.empty() && r.statement == 100 && !r.fields.empty() && r.fields[0].stored)
      c.output = std::string(recio::trim_blanks(r.fields[0].t));
    if (r.statement >= 162 && r.statement <= 185 && !r.records.empty()) {
      model = r.records.back().file;
      model_line = r.records.back().line;
    }
  }
  if (!c.stop && !model.empty()) c.unread = unread_records(sys, model, model_line);
  return c;
}

int check_files(const std::vector<std::string>& files, const recio::Console& console, recio::System& sys,
                const std::string& svg) {
  // One standard input for all checks (see convert_files).
  recio::StdinBuffer input;
  recio::Console shared = console;
  if (shared.input == nullptr) shared.input = &input;
  int status = 0;
  for (const std::string& file : files) {
    const Collected c = collect(file, shared, sys);
    const std::vector<Warning> found = site::with_site_findings(c, warnings(c), sys);
    (void)recio::write_all(sys, console.out, recio::console_text(report(c, found, stop_of(c))));
    status = std::max(status, status_of(c, found));
    if (svg.empty()) continue;
    // The files of the conversion: the control file, the output file, and the model file that the
    // records read after the control file come from.
    std::vector<KeptFile> kept{{file, "the control file"}, {c.output, "the output file"}};
    for (const Read& r : c.reads)
      for (const Record& rec : r.records)
        if (rec.file != file && rec.file != kept.back().name) kept.push_back({rec.file, "the model file"});
    const PictureResult picture =
        write_picture(svg, profile_svg(profile_of(model_of(c), found, stop_of(c))), kept, sys);
    if (picture.status != 0) {
      (void)recio::write_all(sys, console.err, recio::console_text("stackgen: " + picture.message + "\n"));
      status = std::max(status, picture.status);
    }
  }
  return status;
}

}  // namespace stackgen::check
