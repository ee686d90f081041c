// Units: the connection of unit numbers to files and to the console, and whole records in and out.
//
// Files: a record is the bytes up to the first CR or LF; it extends through the next LF (CR LF, a lone
// LF, and CR followed by other bytes before the LF each end one record); a last line without LF is a
// record. Records are written followed by CR LF. Standard input is text: CRs are removed, LF ends a
// record, NUL ends a record's data, byte 26 ends the input. Standard output applies carriage control
// to the first character of each new record; standard error takes plain lines.
//
// Every failure is reported through `report` with the statement's site.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "recio/runtime.h"

namespace recio {

class Io {
 public:
  static constexpr int kStdin = 5;
  static constexpr int kStdout = 6;
  static constexpr int kStderr = 0;

  explicit Io(const Console& console);
  ~Io();
  Io(const Io&) = delete;
  Io& operator=(const Io&) = delete;

  // OPEN with a status ("unknown" is the only one the program uses). A blank name asks for one on the
  // console. A missing file is created empty at once. When the file turns out to be the same file as
  // one of `not_these` (a name after the name rules; same device and inode), the OPEN is refused with
  // diagnostic kOutputIsInput before anything is created or written.
  void open(int unit, std::string_view file, std::string_view status, const Site& site,
            std::initializer_list<std::string_view> not_these = {});
  // CLOSE with disposition keep: the file is cut after the last record written when the last
  // operation was a WRITE.
  void close(int unit, const Site& site);
  // INQUIRE by name: whether a file system object (a directory included) of that name exists.
  bool exists(std::string_view file, const Site& site);
  // INQUIRE by unit: whether the unit is connected.
  bool opened(int unit) const;
  // BACKSPACE: back to the start of the record last read (or written), exactly one record.
  void backspace(int unit, const Site& site);

  // The unit's next record; end of file is diagnostic 21. The view lasts until the next operation on
  // the unit.
  std::string_view read_record(int unit, const Site& site);
  // Writes one record; `left_open` (the $ descriptor) leaves it open for the next WRITE to continue.
  void write_record(int unit, std::string_view record, bool left_open, const Site& site);

  // End of run: every unit open for transfer is closed as by CLOSE, and an owed line end of standard
  // output is written. A failure here is not reported: the program closes its own files, and after a
  // diagnostic there is no second one.
  void end_run();

  // A line of standard error (unit 0), after an owed line end of standard output on a console.
  void write_stderr_line(std::string_view line);

  // A buffer the editors build output records in.
  std::string& scratch() { return scratch_; }

  struct Unit;

 private:
  Unit* find(int unit) const;
  Unit& transfer_unit(int unit, const Site& site);
  void begin_transfer(Unit& u, const Site& site);
  void close_unit(Unit& u, const Site* site);
  void write_stdout(std::string_view bytes, const Site* site);
  std::string prompt_for_name(int unit, const Site& site);
  std::string_view read_file_record(Unit& u, const Site& site);
  std::string_view read_stdin_record(const Site& site);
  int stdin_get(const Site& site, bool consume = true);
  void owe_nothing_on_console();

  Console console_;
  bool stdout_console_;
  bool stdout_owed_ = false;  // a line end of standard output is owed
  bool stdout_open_ = false;  // the last record of standard output was left open by $
  std::vector<std::unique_ptr<Unit>> units_;
  // Standard input, read as text through a buffer of our own.
  std::vector<char> in_buf_;
  std::size_t in_pos_ = 0;
  std::size_t in_len_ = 0;
  bool in_ended_ = false;
  std::string in_record_;
  std::string scratch_;
};

}  // namespace recio
