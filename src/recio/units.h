// The unit table: unit numbers connected to files (recio/file_unit.h) and to the console
// (recio/console.h), with OPEN, CLOSE, INQUIRE and BACKSPACE, and whole records in and out.
//
//   io.open(99, "  model.txt ", "unknown", site)  -> unit 99 connected to model.txt (created empty
//                                                    when missing); the file opens at the first READ
//   io.opened(99) -> true;  io.close(99, site);  io.opened(99) -> false
//   io.exists("out/")  -> diagnostic 103 (a name may not end in a slash)
//   io.read_record(5, site) -> the next line typed at the console
//   io.open(98, "out.txt", ...); WRITE; io.close(98, site) -> out.txt replaced whole at the CLOSE
//                                                    (recio/file_unit.h: the replacement)
//
// Units 5, 6 and 0 are standard input, standard output and standard error from the start of the run
// to its end. Every failure is reported through `report` with the statement's site.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recio/console.h"
#include "recio/diagnostic.h"
#include "recio/file_unit.h"
#include "recio/names.h"
#include "recio/record.h"
#include "recio/system.h"

namespace recio {

class Observer;  // recio/observer.h

// A rule of the program that OPEN applies once the name is known (after the file-name prompt, if
// any): the file may not be one of `inputs` (the same file by its identity, whatever the path);
// otherwise the OPEN fails with `refusal` before anything is created or written.
struct NotTheseFiles {
  std::span<const std::string_view> inputs;
  const Message* refusal = nullptr;
};

class Io {
 public:
  static constexpr int kStdin = ConsoleIo::kStdin;
  static constexpr int kStdout = ConsoleIo::kStdout;
  static constexpr int kStderr = ConsoleIo::kStderr;

  explicit Io(const Console& console, System& sys = native_system());
  Io(const Io&) = delete;
  Io& operator=(const Io&) = delete;

  // OPEN with a status ("unknown" is the only one the program uses). A blank name asks for one on
  // the console. A missing file is created empty at once.
  void open(int unit, std::string_view file, std::string_view status, const Site& site,
            const NotTheseFiles& rule = {});
  // CLOSE with disposition keep.
  void close(int unit, const Site& site);
  // INQUIRE by name: whether a file system object (a directory included) of that name exists.
  bool exists(std::string_view file, const Site& site);
  // INQUIRE by unit: whether the unit is connected.
  bool opened(int unit) const;
  // BACKSPACE: back to the start of the record last read (or written), exactly one record.
  void backspace(int unit, const Site& site);

  // The unit's next record; end of file is diagnostic 21. The view lasts until the next operation on
  // the unit.
  [[gnu::always_inline]] std::string_view read_record(int unit, const Site& site) {
    note(unit, site);
    if (FileUnit* f = direct_file(unit)) return f->read_record(site);
    return read_other_record(unit, site);
  }
  // WRITE: a record built in place between these two calls; `left_open` ($) leaves it open.
  [[gnu::always_inline]] RecordOut begin_record(int unit, const Site& site) {
    note(unit, site);
    if (FileUnit* f = direct_file(unit)) return f->begin_record(site);
    return begin_other_record(unit, site);
  }
  [[gnu::always_inline]] void end_record(int unit, bool left_open, const Site& site) {
    if (FileUnit* f = direct_file(unit)) return f->end_record(left_open, site);
    end_other_record(unit, left_open, site);
  }
  // One whole record.
  void write_record(int unit, std::string_view record, bool left_open, const Site& site);

  // Every record collected in a file unit's buffer reaches its file; a failure is reported at
  // `site`. Called before anything is written to the console, so that what a person sees keeps the
  // order of the statements.
  void flush_files(const Site& site);

  // End of run, in three steps for the run frame: every record collected reaches its file; every
  // unit open for transfer is closed as by CLOSE; an owed line end of standard output is written.
  // The failures of the first two are returned, not reported (the run frame reports them after a
  // diagnostic that ended the run). end_run does all three.
  // end_console returns the failure of a write of standard output that no statement reported (an owed
  // line end), if there was one.
  std::vector<Diagnostic> flush_files_at_end();
  std::vector<Diagnostic> close_files_at_end();
  std::optional<Diagnostic> end_console();
  std::vector<Diagnostic> end_run();

  // Memory ran out: every file unit writing a replacement gives it up (FileUnit::give_up), and the
  // diagnostic that ends the run (24), with the traceback of the statement last begun.
  void give_up_replacements();
  Ended out_of_memory() const;

  // Lines of standard error, after an owed line end of standard output on a console; one line that
  // needs no memory to be written.
  void write_error_lines(const std::vector<std::string>& lines) { console_.write_error_lines(lines); }
  void write_error_line(std::string_view line) { console_.write_error_line(line); }

  // The characters of the line last read from standard input, however long (recio/console.h).
  std::size_t stdin_line_size() const { return console_.line_size(); }

  // For a check of the files (recio/observer.h): the observer the statements tell what they read and
  // write (none unless set), and a unit's file name and the number of the record last read from it
  // ("" and 0 for the console or a unit not connected).
  void observe(Observer* observer) { observer_ = observer; }
  // A command converting several files: each output replaced at its CLOSE is held by `batch` for
  // one sync (recio/batch.h); an OPEN of a file the batch holds commits the batch first.
  void batch(Batch* batch) { batch_ = batch; }
  Observer* observer() const { return observer_; }
  std::string_view file_name(int unit) const;
  std::int64_t file_line(int unit) const;

 private:
  FileUnit* file(int unit) const;
  FileUnit& connected_file(int unit) const;
  // The transfers on the console and on units above the direct table.
  std::string_view read_other_record(int unit, const Site& site);
  RecordOut begin_other_record(int unit, const Site& site);
  void end_other_record(int unit, bool left_open, const Site& site);
  // The statement a unit operation is made for, kept as the procedures and numbers of its site chain:
  // the first two levels (a statement and the statement calling its procedure, the program's usual
  // chain) without a loop, any deeper in note_deeper.
  void note(int unit, const Site& site) {
    noted_unit_ = unit;
    noted_procs_[0] = site.proc;
    noted_lines_[0] = site.line;
    noted_depth_ = 1;
    const Site* s = site.caller;
    if (s == nullptr) return;
    noted_procs_[1] = s->proc;
    noted_lines_[1] = s->line;
    noted_depth_ = 2;
    if (s->caller != nullptr) note_deeper(*s->caller);
  }
  void note_deeper(const Site& site);

  static constexpr std::size_t kTraceDepth = 4;  // the program's calls go two deep
  static_assert(kTraceDepth >= 2, "note() keeps two levels without a test");
  std::array<const Procedure*, kTraceDepth> noted_procs_{};
  std::array<int, kTraceDepth> noted_lines_{};
  std::size_t noted_depth_ = 0;
  int noted_unit_ = 0;

  System& sys_;
  ConsoleIo console_;
  std::vector<std::unique_ptr<FileUnit>> files_;  // the connected file units
  // The connected file units by number, for the numbers below kDirectUnits (the program's get_lun
  // gives 10 to 99): a statement finds its unit without a search. Others are searched for in files_.
  static constexpr int kDirectUnits = 100;
  std::array<FileUnit*, kDirectUnits> direct_{};
  static bool direct(int unit) { return unit >= 0 && unit < kDirectUnits; }
  // The file unit connected to `unit`, or nullptr: the console's units, a unit not connected and one
  // above the direct table are all nullptr here.
  FileUnit* direct_file(int unit) const {
    return static_cast<unsigned>(unit) < kDirectUnits ? direct_[static_cast<unsigned>(unit)] : nullptr;
  }
  Observer* observer_ = nullptr;
  Batch* batch_ = nullptr;
};

}  // namespace recio
