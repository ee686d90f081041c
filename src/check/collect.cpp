// The check's collection: the conversion run on a platform that writes nothing, an observer that
// keeps what every statement read and wrote, and the model lines the conversion never reads.
#include <algorithm>
#include <map>
#include <span>

#include "check/check.h"
#include "check/site_findings.h"
#include "program/reading.h"
#include "recio/dry_run.h"
#include "recio/names.h"
#include "recio/run.h"
#include "recio/system.h"

namespace stackgen::check {
namespace {

using recio::Io;
using recio::Site;

// What a file that is no regular file is, as far as its stat tells: a block device can set positions;
// anything else that is neither a folder nor a regular file reads as it comes.
std::string not_regular_kind(const recio::FileInfo& info) {
  return info.seekable ? "a block device" : "a FIFO, pipe, socket or character device";
}

// What the run reads and writes, by meaning (program/reading.h), into the check's model of it.
class Collector final : public Reading {
 public:
  Collector(Collected& c, recio::DryRunSystem& dry) : c_(c), dry_(dry) {}

  void record(const StatementAt& at, int unit, Place place, std::string_view text, bool continued) override {
    // One utility READ after another from the same call (the lines of a comment block passed over,
    // records skipped) are kept as the last of them: a comment block of a million lines is held as
    // its last line. Nothing looks at a utility's fields but the stop, which is at the last.
    Read* last = c_.reads.empty() ? nullptr : &c_.reads.back();
    if (!continued && last != nullptr && !last->own() && last->statement == at.number &&
        last->inner == at.inner && last->unit == unit) {
      last->records.clear();
      last->fields.clear();
    } else if (!continued || last == nullptr) {
      Read r;
      r.statement = at.number;
      r.inner = at.inner;
      r.entry = at.entry;
      r.unit = unit;
      if (at.entry != nullptr) r.fields.reserve(fields_in(*at.entry));  // one allocation a READ
      c_.reads.push_back(std::move(r));
    }
    if (place.file != file_) file_ = c_.name(place.file);  // the file of the record before, mostly
    Record rec{file_, place.line, lasting(file_, text), text.size(), false};
    rec.more =
        text.size() > kKeptColumns && text.find_first_not_of(' ', kKeptColumns) != std::string_view::npos;
    c_.reads.back().records.push_back(std::move(rec));
  }

  void field_seen(const FieldEvent& e) override { seen(e); }

  void field_read(const FieldEvent& e) override { stored(c_.reads.back().fields.back(), e); }

  void fields_read(std::span<const FieldEvent> fields) override {
    for (const FieldEvent& e : fields) stored(seen(e), e);
  }

  void list_ended(std::size_t stop, bool slash) override {
    Read& r = c_.reads.back();
    r.list = true;
    r.stop = stop;
    r.slash = slash;
  }

  void field_written(const FieldEvent& e) override { written(e); }

  void fields_written(std::span<const FieldEvent> fields) override {
    for (const FieldEvent& e : fields) written(e);
  }

  void record_written(const StatementAt&, int unit, std::string_view file) override {
    if (unit == Io::kStdout || unit == Io::kStderr) return;
    if (c_.output != file) c_.output = file;
    ++c_.output_lines;
  }

  void file_named(const StatementAt& at, int unit, std::string_view name, bool answered) override {
    c_.named.push_back(Named{at.number, at.entry, unit, std::string(name), answered});
    if (at.entry == nullptr) return;
    if (at.entry->file == FileKind::Model) model_named(std::string(name));
    if (at.entry->file == FileKind::Model || at.entry->file == FileKind::Control)
      dry_.keep_bytes(std::string(name), kKeptBytes);
  }

 private:
  // A field about to be edited: kept, not yet stored.
  Field& seen(const FieldEvent& e) {
    Read& r = c_.reads.back();
    Field f;
    f.item = e.item;
    f.name = e.field;
    f.record = r.records.size() - 1;
    f.start = e.place.first - 1;
    f.width = e.place.last + 1 - e.place.first;
    // The field's characters where its record has them (a field is its record's columns), else a copy.
    const std::string_view text = e.text.substr(0, kKeptColumns);
    const std::string_view record = r.records.back().text;
    if (text.empty()) {
      f.text = {};
    } else if (f.start <= record.size() && record.substr(f.start).starts_with(text)) {
      f.text = record.substr(f.start, text.size());
    } else {
      f.text = c_.copy(text);
    }
    r.fields.push_back(f);
    return r.fields.back();
  }

  // The field `f` seen last, stored with the value of `e`.
  void stored(Field& f, const FieldEvent& e) {
    f.stored = true;
    f.kind = e.value.kind;
    f.i = e.value.i;
    f.r = e.value.r;
    if (f.kind == ValueKind::Text) f.t = c_.copy(e.value.t);
    // The layer count: room for the layer lines' READs and their damping written, taken once (the
    // vectors would double past them, and hold the old room while they copy). At most the I4's 9999.
    if (e.field == stackgen::Field::LayerCount && f.kind == ValueKind::Int && f.i > 0 && !reserved_) {
      reserved_ = true;
      const std::size_t layers = static_cast<std::size_t>(std::min(f.i, kMostLayers));
      c_.reads.reserve(c_.reads.size() + layers + kReadsAfterLayers);
      c_.written.reserve(c_.written.size() + layers + kWrittenAfterLayers);
    }
  }

  // A field written: kept when the check looks at it.
  void written(const FieldEvent& e) {
    // A text written (a copied comment line, a title) is kept nowhere: the warnings look at numbers;
    // nor is anything written to the console.
    if (e.value.kind == Value::Kind::Text || e.place.file.empty()) return;
    // Of the fields written, the check looks at the layers' damping (model_of), the halfspace line, and
    // a value turned into asterisks: only those are kept, each with the layer lines written so far
    // (of 9999 layers, one field a layer, not five).
    const stackgen::Field name = e.statement.entry != nullptr && e.item < fields_in(*e.statement.entry)
                                     ? e.statement.entry->fields[e.item]
                                     : stackgen::Field::None;
    if (name == stackgen::Field::LayerNumber) ++layers_written_;
    const bool kept = name == stackgen::Field::DampingWritten ||
                      (e.statement.entry != nullptr && e.statement.entry->id == Stmt::HalfspaceOut) ||
                      ((e.text.empty() || e.text.front() == '*') &&  // (most fields: the first byte says)
                       e.text.find_first_not_of('*') == std::string_view::npos);
    if (!kept) return;
    Written w;
    w.statement = e.statement.number;
    w.entry = e.statement.entry;
    w.item = e.item;
    w.line = e.place.line;
    w.kind = e.value.kind;
    w.i = e.value.i;
    w.r = e.value.r;
    w.column = static_cast<int>(e.place.first) - 1;
    w.width = static_cast<int>(e.place.last + 1 - e.place.first);
    w.text = e.text;
    w.layer = layers_written_;
    c_.written.push_back(std::move(w));
  }

  // A model file that is no regular file is never read by the check: it reads as empty (its OPEN
  // comes before its first read), and the warnings say so. The control file on a pipe is read as the
  // conversion reads it.
  void model_named(const std::string& name) {
    recio::FileInfo info;
    if (dry_.stat(name.c_str(), info) != 0) {
      beside_control(name);
      return;
    }
    if (info.regular && info.size == 0) beside_control(name);  // as an earlier run leaves it: empty
    if (info.regular || info.directory) return;
    c_.model_not_read = NotRead{name, not_regular_kind(info)};
    dry_.keep_closed(name);
  }

  // `stackgen --check examples/stackgen.ctl` from the project's folder: names are taken from the
  // current folder, and model.txt is in examples/. Said for a model file that does not exist, or is
  // empty (a run creates it so), where the one beside the control file is not.
  void beside_control(const std::string& name) {
#ifdef _WIN32
    constexpr std::string_view kSeparators = "/\\";
    const bool relative = !name.empty() && kSeparators.find(name[0]) == std::string_view::npos &&
                          !(name.size() > 1 && name[1] == ':');
#else
    constexpr std::string_view kSeparators = "/";
    const bool relative = !name.empty() && name[0] != '/';
#endif
    const std::size_t slash = c_.control.find_last_of(kSeparators);
    if (!relative || slash == std::string::npos) return;
    const std::string there = c_.control.substr(0, slash + 1) + name;
    recio::FileInfo info;
    if (dry_.stat(there.c_str(), info) == 0 && info.regular && info.size > 0) c_.model_beside_control = there;
  }

  // A view of the record's first kKeptColumns characters that lasts as long as c_: in the file's
  // bytes the platform keeps, where the record stands next in them (a file's records are read in
  // order: the next one begins after the LF that follows the one before), or else in a copy of its
  // own (the console's records, one read again after a BACKSPACE, one beyond the bytes kept).
  std::string_view lasting(std::string_view file, std::string_view text) {
    const std::string_view kept = text.substr(0, kKeptColumns);
    // The file's bytes and cursor, looked up again only for another file than the last record's.
    if (file.data() != bytes_of_.data() || file.size() != bytes_of_.size() || bytes_ == nullptr) {
      bytes_ = dry_.kept_bytes(file);
      bytes_of_ = file;
      cursor_ = nullptr;
    }
    const std::string_view bytes = bytes_ == nullptr ? std::string_view() : std::string_view(*bytes_);
    if (!bytes.empty()) {
      if (cursor_ == nullptr) {
        auto it = cursors_.find(file);
        if (it == cursors_.end()) it = cursors_.emplace(std::string(file), Cursor{}).first;
        cursor_ = &it->second;  // (a map's element stays where it is)
      }
      Cursor& cursor = *cursor_;
      std::size_t pos = 0;
      if (cursor.any) {
        const std::size_t lf = bytes.find('\n', cursor.end);
        pos = lf == std::string_view::npos ? bytes.size() + 1 : lf + 1;
      }
      if (pos <= bytes.size() && text.size() <= bytes.size() - pos &&
          bytes.compare(pos, text.size(), text) == 0) {
        cursor = Cursor{pos + text.size(), true};
        return bytes.substr(pos, kept.size());
      }
    }
    return c_.copy(kept);
  }

  struct Cursor {
    std::size_t end = 0;  // where the data of the file's last record found ends
    bool any = false;
  };

  Collected& c_;
  recio::DryRunSystem& dry_;
  std::map<std::string, Cursor, std::less<>> cursors_;
  std::string_view bytes_of_;           // the file of the last record's lookup (a name c_ holds)
  const std::string* bytes_ = nullptr;  // ... its bytes kept so far, and its cursor
  Cursor* cursor_ = nullptr;
  int layers_written_ = 0;
  bool reserved_ = false;  // room taken for the layers (once a run)
  // The most layers line 5's I4 counts; the READs after the layer lines (section 8's entries, ...)
  // and the fields written the check keeps after them (the halfspace line's).
  static constexpr std::int32_t kMostLayers = 9999;
  static constexpr std::size_t kReadsAfterLayers = 16, kWrittenAfterLayers = 8;
  std::string_view file_;  // the name of the last record's file, as c_ holds it
};

// The non-blank records after record `after` of a file's bytes, delimited as the layer's file unit
// delimits them: a record's data ends at the first CR or LF, the record at the next LF (a last line
// may have none).
// `name` is the file's name as the Collected holds it (Collected::name).
Unread unread_in(std::string_view bytes, std::string_view name, std::int64_t after) {
  Unread out;
  out.file = name;
  std::size_t pos = 0;
  for (std::int64_t line = 1; pos < bytes.size(); ++line) {
    const std::size_t lf = bytes.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
    const std::string_view line_bytes = bytes.substr(pos, end - pos);
    const std::string_view record = line_bytes.substr(0, line_bytes.find('\r'));
    pos = lf == std::string_view::npos ? bytes.size() : lf + 1;
    if (line <= after || record.find_first_not_of(" \t") == std::string_view::npos) continue;
    if (out.count++ == 0) out.first = line;
    out.last = line;
    const std::size_t kept = out.following.size();
    if (line == after + 1 + static_cast<std::int64_t>(kept) && kept < kFollowingKept) {
      const std::string_view text = record.substr(0, kKeptColumns);
      out.following.push_back(Record{name, line, text, record.size(),
                                     record.find_first_not_of(' ', text.size()) != std::string_view::npos});
    }
  }
  return out;
}

// The check's own pass over the model file, as a traceback would name it (no traceback is shown).
constexpr recio::Procedure kUnreadPass{"_check_unread_", 0, 0};
constexpr int kPassUnit = 1;  // any unit number but the console's

// The non-blank records after record `after` of a file, delimited by the layer's own file unit (the
// data ends at the first CR or LF, the record at the next LF), in a run of their own on a platform
// that writes nothing. Its end (the end of the file, or a read that fails) is the diagnostic that
// ends that run, which shows nothing. A file that is no regular file is never read.
Unread unread_records(recio::System& sys, const recio::Console& console, std::string_view name,
                      std::int64_t after, Collected& c) {
  Unread out;
  out.file = name;
  recio::FileInfo info;
  if (sys.stat(std::string(name).c_str(), info) != 0 || !info.regular) return out;
  recio::DryRunSystem dry(sys);
  const Site site{&kUnreadPass, 1};
  recio::run_program(
      console,
      [&](Io& io) {
        io.open(kPassUnit, name, "unknown", site);
        for (std::int64_t line = 1;; ++line) {
          const std::string_view record = io.read_record(kPassUnit, site);
          if (line > after && record.find_first_not_of(" \t") != std::string_view::npos) {
            if (out.count++ == 0) out.first = line;
            out.last = line;
            const std::size_t kept = out.following.size();
            if (line == after + 1 + static_cast<std::int64_t>(kept) && kept < kFollowingKept) {
              const std::string_view text = record.substr(0, kKeptColumns);
              out.following.push_back(
                  Record{name, line, c.copy(text), record.size(),
                         record.find_first_not_of(' ', text.size()) != std::string_view::npos});
            }
          }
        }
      },
      [](const recio::Ended&, const Io&) { return std::vector<std::string>{}; }, dry);
  return out;
}

}  // namespace

// The file's name shown escaped, as every name the check prints (a control byte, a byte that is no
// UTF-8); a letter of UTF-8 stays.
std::string Warning::line_text() const {
  const std::string name = site_check::escaped(file, true);
  if (line <= 0) return name + ": " + text;
  return name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + text;
}

Collected collect(const std::string& control, const recio::Console& console, recio::System& sys) {
  Collected c;
  c.control = control;
  recio::DryRunSystem dry(sys);
  Collector collector(c, dry);
  run_observed(
      console, control, collector,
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
  // The files' bytes, read with the run; the model lines after the last one read are found in them
  // (a model file beyond kKeptBytes is read again for them, record by record).
  // (A control file that is its own model file is read once too, and its bytes are both.)
  std::map<std::string, recio::DryRunSystem::Kept, std::less<>> kept = dry.take_kept();
  std::string control_opened;
  for (const Named& n : c.named)
    if (n.entry != nullptr && n.entry->action == Action::Open && n.entry->file == FileKind::Control &&
        control_opened.empty())
      control_opened = n.name;
  if (auto it = kept.find(control_opened); it != kept.end()) c.control_bytes = *it->second.bytes;
  bool model_whole = false;
  if (auto it = kept.find(model); it != kept.end()) {
    c.model_bytes = *it->second.bytes;
    model_whole = it->second.whole;
  }
  for (auto& [name, k] : kept) c.kept.push_back(std::move(k.bytes));  // what the views above view
  if (!c.stop && !model.empty())
    c.unread = model_whole ? unread_in(c.model_bytes, c.name(model), model_line)
                           : unread_records(sys, console, c.name(model), model_line, c);
  return c;
}

}  // namespace stackgen::check
