// The console: standard input read as text (unit 5), standard output with carriage control and its
// owed line end (unit 6), and standard error (unit 0).
//
// Carriage control, the bytes written before the rest of a new record on standard output
// (`carriage_control`):
//
//   first character    line end owed    nothing owed, console    nothing owed, redirected
//   blank (any other)  "\n"             "\r"                     ""
//   '0'                "\n\n"           "\n"                     "\n"
//   '1'                "\n\f"           "\f"                     "\f"
//   '+'                "\r"             "\r"                     ""
//
// ("\n" is the platform's text line end, kTextLineEnd: CR LF on a platform with that convention.)
//
// Standard input: CRs removed, LF ends a record, NUL ends a record's data, byte 26 ends the input.
//
// A prompt's answer is at most kPromptAnswer characters: a longer line is refused whole (its rest
// is read and dropped, never taken as the next answer), kAnswerTooLong is shown and the prompt asked
// again. A write of standard output that fails is diagnostic 22 (C library=fwrite, unit= 6) at its
// statement, or, for what no statement writes (an owed line end), at the end of the run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "recio/diagnostic.h"
#include "recio/record.h"
#include "recio/system.h"

namespace recio {

// Standard input as read ahead of the records taken from it.
struct StdinBuffer {
  ReadBuffer bytes;
  std::size_t pos = 0;
  std::size_t len = 0;
  bool ended = false;
};

// The console streams a run is connected to: units 5, 6 and 0. Runs one after another in a process
// share `input`, so that what one run read ahead of standard input is there for the next; without
// it a run has a buffer of its own.
struct Console {
  Handle in = 0;
  Handle out = 1;
  Handle err = 2;
  StdinBuffer* input = nullptr;
  // An answer at a file-name prompt wholly in double quotes (Windows Explorer's "Copy as path") is
  // the name inside them: set on Windows for a run with arguments; the run without them keeps them.
  bool unquote_names = false;
};

// The longest answer a prompt takes, and what a longer one is answered with (a record of its own,
// which begins with a blank, in the manner of the program's own console lines).
inline constexpr std::size_t kPromptAnswer = 255;
inline constexpr std::string_view kAnswerTooLong =
    " ******* ANSWER TOO LONG: AT MOST 255 CHARACTERS ******* ";

// Text for standard output written outside a run (the command line's help, version, a check's
// report, a batch's lines), its "\n" turned into the platform's line end. 0; or, when standard output
// does not take all of it, 12 (serious) after the message of diagnostic 22 (C library=fwrite,
// unit= 6) on standard error.
int write_standard_output(System& sys, const Console& console, std::string_view text);

// What precedes the rest of a new record on standard output.
std::string_view carriage_control(char first, bool owed, bool console);

// A text for the console, its "\n" turned into the platform's text line end.
std::string console_text(std::string_view text);
// write_all of console_text(text): where the line end is LF, the text itself, with no copy.
int write_console_text(System& sys, Handle h, std::string_view text);

class ConsoleIo {
 public:
  static constexpr int kStdin = 5;
  static constexpr int kStdout = 6;
  static constexpr int kStderr = 0;

  ConsoleIo(System& sys, const Console& streams);

  // Standard input: the next record; end of input is diagnostic 21 on unit 5.
  std::string_view read_record(const Site& site);
  // The file-name prompt of an OPEN with a blank name, asked until the answer is a valid name (after
  // the name rules); the end of standard input here is diagnostic 21 on unit 5.
  std::string prompt_for_name(int unit, const Site& site);

  // Standard output (and standard error): a record built between begin_record and end_record
  // (unit 6; `left_open`, the $ descriptor, leaves it open) or end_error_record (unit 0, one line).
  RecordOut begin_record();
  void end_record(bool left_open, const Site& site);
  void end_error_record();

  // Standard error: lines, each with its line end, in one write, after an owed line end of standard
  // output on a console. What standard error cannot take is lost: there is no further place to
  // report it. write_error_line writes one line without building anything (no memory needed).
  void write_error_lines(const std::vector<std::string>& lines);
  void write_error_line(std::string_view line);

  // End of run: an owed line end of standard output is written. True when a write of standard
  // output failed where no statement could report it (and none was reported before).
  bool end_run();

  // The characters of the line last read by read_record (CRs not counted, a NUL's rest counted).
  std::size_t line_size() const { return line_size_; }

 private:
  int get(const Site& site);
  void as_typed(std::string& line);
  void write_out(std::string_view bytes, const Site* site);

  System& sys_;
  Console streams_;
  bool out_console_;
  bool out_owed_ = false;      // a line end of standard output is owed
  bool out_open_ = false;      // the last record of standard output was left open by $
  bool out_reported_ = false;  // a failed write of standard output was reported at its statement
  bool out_lost_ = false;      // one failed that no statement reported
  RecordBytes out_record_;
  std::string out_bytes_;
  // Standard input, read as text through a buffer of our own or the one the runs share.
  StdinBuffer own_input_;
  StdinBuffer& input_;
  std::string in_record_;
  std::size_t line_size_ = 0;
};

}  // namespace recio
