#include "recio/units.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <stdexcept>

#include "recio/observer.h"

namespace recio {
namespace {

// Only status is lowered, so want must be given in lower case: " UNKNOWN " matches "unknown".
bool same_status(std::string_view status, std::string_view want) {
  status = trim_blanks(status);
  if (status.size() != want.size()) return false;
  for (std::size_t i = 0; i < want.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(status[i])) != want[i]) return false;
  return true;
}

bool is_console(int unit) { return unit == Io::kStdin || unit == Io::kStdout || unit == Io::kStderr; }

}  // namespace

Io::Io(const Console& console, System& sys, Observer* observer)
    : sys_(sys), console_(sys, console), observer_(observer) {}

FileUnit* Io::file(int unit) const {
  // For a low number the table's answer is final, null included; files_ is not searched, so a
  // wrong entry here would not be noticed.
  if (direct(unit)) return direct_file(unit);
  for (const auto& f : files_)
    if (f->number() == unit) return f.get();
  return nullptr;
}

FileUnit& Io::connected_file(int unit) const {
  FileUnit* f = file(unit);
  if (f == nullptr) throw std::logic_error("transfer on a unit that is not connected");
  return *f;
}

// Continues from noted_depth_, so entries already noted stay, and stops at kTraceDepth, which
// leaves out the outermost callers of a deeper chain.
void Io::note_deeper(const Site& site) {
  for (const Site* s = &site; s != nullptr && noted_depth_ < kTraceDepth; s = s->caller, ++noted_depth_) {
    noted_procs_[noted_depth_] = s->proc;
    noted_lines_[noted_depth_] = s->line;
  }
}

Ended Io::out_of_memory() const {
  const Diagnostic d = Diagnostic::out_of_memory(noted_unit_);
  if (noted_depth_ == 0) return Ended{d, d.message_lines(), d.status()};
  // The noted procedures and lines become linked Sites again: with depth 3, chain[0] points to
  // chain[1], that to chain[2], whose caller is null. The links point into this local array, so it
  // must outlive the ended_at call.
  std::array<Site, kTraceDepth> chain{};
  for (std::size_t i = 0; i < noted_depth_; ++i)
    chain[i] = Site{noted_procs_[i], noted_lines_[i], i + 1 < noted_depth_ ? &chain[i + 1] : nullptr};
  return ended_at(d, chain[0]);
}

void Io::give_up_replacements() {
  for (auto& f : files_) f->give_up();
}

bool Io::opened(int unit) const { return is_console(unit) || file(unit) != nullptr; }

// Console units are never in files_, so they give an empty view just as an unconnected unit does.
std::string_view Io::file_name(int unit) const {
  const FileUnit* f = file(unit);
  return f == nullptr ? std::string_view() : std::string_view(f->name());
}

std::int64_t Io::file_line(int unit) const {
  const FileUnit* f = file(unit);
  return f == nullptr ? 0 : f->line();
}

// ---- OPEN, CLOSE, INQUIRE ------------------------------------------------------------------------

void Io::open(int unit, std::string_view name_given, std::string_view status, const Site& site,
              const NotTheseFiles& rule) {
  if (!same_status(status, "unknown")) throw std::logic_error("only status \"unknown\" is supported");
  if (is_console(unit)) throw std::logic_error("a standard unit cannot be opened");
  note(unit, site);
  if (file(unit) != nullptr) close(unit, site);  // OPEN of a connected unit closes it first

  std::string name(trim_blanks(name_given));
  const bool answered = name.empty();
  if (answered) {
    flush_files(site);
    name = console_.prompt_for_name(unit, site);
  }
  if (observer_ != nullptr) observer_->file_named(unit, name, answered, site);
  if (!valid_name(name)) report(Diagnostic::open_name(unit), site);

  // A stat that fails for another reason than a name that reaches nothing leaves unknown whether the
  // file exists and whether it is one of the inputs: reported, since the answer decides what is
  // written where.
  FileInfo info;
  const int stat_err = sys_.stat(name.c_str(), info);
  if (stat_err != 0 && !names_nothing(stat_err)) report(Diagnostic::io_error("stat", stat_err, unit), site);
  const bool exists = stat_err == 0;
  // An earlier run of the batch replaces this file: it takes its place (durably) before it is read
  // or written again.
  if (exists && batch_ != nullptr && batch_->holds(info.id)) {
    if (!batch_->commit(sys_)) throw std::bad_alloc();  // diagnostic 24, as any memory that ran out
    if (const int err = sys_.stat(name.c_str(), info); err != 0)
      report(Diagnostic::io_error("stat", err, unit), site);
  }
  if (exists && rule.refusal != nullptr) {
    Identity target;
    target.exists = true;
    target.id = target.opened = info.id;
    for (std::string_view input : rule.inputs) {
      const std::string other(trim_blanks(input));
      if (!valid_name(other)) continue;
      // Never an input, by identity (recio/replace_file.h, the one rule of every writer).
      Identity in;
      if (const int err = identify(sys_, other, in); err != 0)
        report(Diagnostic::io_error("stat", err, unit), site);
      if (in.exists && same_file(in, target)) report(Diagnostic::of(*rule.refusal, unit), site);
    }
  }
  // A missing file exists, empty, from this OPEN on, whatever happens later.
  if (!exists) {
    if (int err = sys_.create(name.c_str()); err != 0) report(Diagnostic::io_error("open", err, unit), site);
  }
  files_.push_back(std::make_unique<FileUnit>(sys_, unit, std::move(name)));
  files_.back()->join(batch_);
  if (exists) files_.back()->seen_at_open(info);  // its first transfer needs no stat of its own
  if (direct(unit)) direct_[static_cast<std::size_t>(unit)] = files_.back().get();
}

void Io::close(int unit, const Site& site) {
  auto it = std::find_if(files_.begin(), files_.end(), [&](const auto& f) { return f->number() == unit; });
  if (it == files_.end()) return;
  note(unit, site);
  // The unit is disconnected whatever the close reports.
  std::unique_ptr<FileUnit> f = std::move(*it);
  files_.erase(it);
  // Cleared before the close because f is destroyed on leaving this function, even by an
  // exception, and file() would otherwise hand out a dangling pointer.
  if (direct(unit)) direct_[static_cast<std::size_t>(unit)] = nullptr;
  f->close(site);
}

// Any stat failure counts as absence, an EIO included, whereas open reports such errors. A
// directory counts as existing.
bool Io::exists(std::string_view name_given, const Site& site) {
  note(0, site);
  const std::string name(trim_blanks(name_given));
  if (!valid_name(name)) report(Diagnostic::inquire_name(), site);
  FileInfo info;
  return sys_.stat(name.c_str(), info) == 0;
}

// ---- Transfers ------------------------------------------------------------------------------------

// Io::read_record, begin_record and end_record (units.h) find a file unit below kDirectUnits in
// direct_, which holds no console unit (those are never connected to a file); the rest comes here.
std::string_view Io::read_other_record(int unit, const Site& site) {
  if (unit == kStdin) return console_.read_record(site);
  if (is_console(unit)) throw std::logic_error("READ on an output unit");
  return connected_file(unit).read_record(site);
}

RecordOut Io::begin_other_record(int unit, const Site& site) {
  if (unit == kStdout || unit == kStderr) return console_.begin_record();
  if (unit == kStdin) throw std::logic_error("WRITE on standard input");
  return connected_file(unit).begin_record(site);
}

void Io::end_other_record(int unit, bool left_open, const Site& site) {
  // File output goes out before console text is completed, so the files are not behind what the
  // console shows.
  if (unit == kStdout || unit == kStderr) flush_files(site);
  if (unit == kStdout) return console_.end_record(left_open, site);
  if (unit == kStderr) return console_.end_error_record();
  connected_file(unit).end_record(left_open, site);
}

// The record's length must fit an int. An empty record skips the field request but is still begun
// and ended, so it is written as an empty record.
void Io::write_record(int unit, std::string_view record, bool left_open, const Site& site) {
  RecordOut r = begin_record(unit, site);
  if (!record.empty()) std::copy(record.begin(), record.end(), r.field(0, static_cast<int>(record.size())));
  end_record(unit, left_open, site);
}

void Io::backspace(int unit, const Site& site) {
  note(unit, site);
  if (is_console(unit)) return;
  connected_file(unit).backspace(site);
}

// ---- End of run -----------------------------------------------------------------------------------

void Io::flush_files(const Site& site) {
  for (auto& f : files_) f->flush(site);
}

// A failing unit does not stop the loop: its error is collected and the remaining units are still
// flushed.
std::vector<Diagnostic> Io::flush_files_at_end() {
  std::vector<Diagnostic> failures;
  for (auto& f : files_)
    if (CallError e = f->flush_at_end()) failures.push_back(Diagnostic::io_error(e.call, e.err, f->number()));
  return failures;
}

std::vector<Diagnostic> Io::close_files_at_end() {
  std::vector<Diagnostic> failures;
  for (auto& f : files_)
    if (CallError e = f->close_at_end()) failures.push_back(Diagnostic::io_error(e.call, e.err, f->number()));
  files_.clear();
  // The units died with files_.clear(), so the table must not keep their addresses.
  direct_.fill(nullptr);
  return failures;
}

std::optional<Diagnostic> Io::end_console() {
  // A true result from the console's end_run means failure here, and it is reported against
  // standard output.
  if (!console_.end_run()) return std::nullopt;
  return Diagnostic::stream_error("fwrite", kStdout);
}

std::vector<Diagnostic> Io::end_run() {
  std::vector<Diagnostic> failures = flush_files_at_end();
  for (Diagnostic& d : close_files_at_end()) failures.push_back(d);
  if (std::optional<Diagnostic> lost = end_console()) failures.push_back(*lost);
  return failures;
}

}  // namespace recio
