// Diagnostics: the numbered reports a failing statement ends the run with. The leaf of the layer: it
// includes nothing of it, and everything above builds its reports here.
//
//   Diagnostic::end_of_file(99)                -> "An endfile record was detected in a READ statement
//   (unit=99)." Diagnostic::end_of_file(5)                 -> "... (unit= 5)."        (a unit below 10:
//   blank, digit) Diagnostic::io_error("open", ENOENT, 98)   -> "An I/O error was detected (system call=open,
//   errno=2,
//                                                  system message="no such file or directory", unit=98)."
//   Diagnostic::invalid_character(99, rec, 34) -> the message, "(the relative position causing an error
//                                                  in a record = 34 )", the record, 34 blanks and "?"
//   at Site{&kSkipcmnt, 119, &call91}          -> then " Error occurs at or near line 119 of _skipcmnt_" + 23
//                                                  blanks, " Called from or near line 91 of _MAIN__" + 7
//                                                  blanks
//
// The message table owns everything about a number: its severity, its template with the inserts it
// takes, and the extra lines that follow the message. A program adds a diagnostic of its own by
// defining a `Message` and building it with `Diagnostic::of`.
//
// A statement that fails calls `report`, which builds the lines once and throws `Ended` to the run
// frame (recio/run.h); nothing below the run frame catches it, and nothing in the layer calls exit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/exit_status.h"

namespace recio {

// A procedure as it appears in a traceback, with the blanks that follow its name there.
struct Procedure {
  std::string_view name;
  int error_pad;   // after the name in " Error occurs at or near line N of NAME"
  int called_pad;  // after the name in " Called from or near line N of NAME"
};

// A statement: its procedure and number, and the site of the call that led into the procedure.
struct Site {
  const Procedure* proc;
  int line;
  const Site* caller = nullptr;
};

// Severity, and the exit status of a run it ends: the statuses of base/exit_status.h.
enum class Severity : std::uint8_t {
  Warning = stackgen::status(stackgen::ExitStatus::Warning),              // 4
  Error = stackgen::status(stackgen::ExitStatus::Refused),                // 8
  Serious = stackgen::status(stackgen::ExitStatus::Failed),               // 12
  Unrecoverable = stackgen::status(stackgen::ExitStatus::Unrecoverable),  // 16
};

// What follows the message line.
enum class Echo : std::uint8_t {
  None,
  Record,  // the record exactly as read (185)
  Marker,  // the position line, the record, and a "?" under the offending character (173)
};

// One entry of a message table. In the template, {unit}, {field}, {char}, {call}, {errno} and
// {text} stand for the inserts; {message} is `, system message="{text}"`, left out when the platform
// gives no text.
struct Message {
  int number;
  Severity severity;
  Echo echo;
  std::string_view text;
};

class Diagnostic {
 public:
  // The layer's diagnostics, one constructor each.
  static Diagnostic end_of_file(int unit);                               // 21
  static Diagnostic io_error(std::string_view call, int err, int unit);  // 22, a system call
  static Diagnostic stream_error(std::string_view call, int unit);       // 22, a stream call
  static Diagnostic out_of_memory(int unit);                             // 24
  static Diagnostic directory(int unit);                                 // 72
  static Diagnostic open_name(int unit);                                 // 102
  static Diagnostic inquire_name();                                      // 103
  static Diagnostic integer_range(int unit, std::string_view field);     // 171
  static Diagnostic invalid_character(int unit, std::string_view record, std::size_t position);  // 173
  static Diagnostic real_range(int unit, std::string_view field);                                // 176
  static Diagnostic char_constant(int unit, std::size_t position = 0);                           // 182
  static Diagnostic repeat_count(int unit, std::string_view record, std::size_t position = 0);   // 185
  // A program's own diagnostic, from its own table entry (which must outlive the diagnostic).
  static Diagnostic of(const Message& message, int unit);

  int number() const { return message_->number; }
  Severity severity() const { return message_->severity; }
  int status() const { return static_cast<int>(message_->severity); }
  int unit() const { return unit_; }
  // 173, 182 and 185: the offending character's position (characters before it) in the record (the
  // quote, the asterisk); 173 and 185: the record exactly as read; 171 and 176: the field's characters.
  std::size_t position() const { return position_; }
  // The numbers of the layer's diagnostics that a caller tells apart (the check translates them).
  enum Number : int {
    kEndOfFileNumber = 21,
    kSystemCallNumber = 22,
    kOutOfMemoryNumber = 24,
    kDirectoryNumber = 72,
    kInvalidCharNumber = 173,
    kCharConstantNumber = 182,
    kRepeatCountNumber = 185,
  };
  const std::string& record() const { return record_; }
  const std::string& field() const { return field_; }

  // The message line and the lines that follow it, without the traceback.
  std::vector<std::string> message_lines() const;
  // All lines written to standard error: the message lines, then the traceback of the site.
  std::vector<std::string> lines(const Site& site) const;

 private:
  Diagnostic(const Message& m, int unit) : message_(&m), unit_(unit) {}

  const Message* message_;
  int unit_;
  std::string field_;   // 171, 176
  std::string record_;  // 173, 185
  std::size_t position_ = 0;
  std::string_view call_;  // 22
  int err_ = 0;            // 22
};

// The traceback of a site: " Error occurs at or near line ..." and a " Called from ..." line for
// each call that led there.
std::vector<std::string> traceback(const Site& site);

// The system's text of an error number (strerror), and on Windows, for a file that another program
// has open (a sharing violation: ETXTBSY from the platform, recio/system_windows.cpp), which the C
// runtime has none for, "Another program has the file open".
std::string error_text(int err);

// How a run ends at a failing statement: the diagnostic, the lines for standard error, built once,
// and the exit status. Only the run frame (and tests) catch it.
struct Ended {
  Diagnostic diagnostic;
  std::vector<std::string> lines;
  int status;
  // The failing statement's number, then the number of each call that led there (outermost last).
  std::vector<int> statements = {};

  std::string text() const;  // the lines, each followed by '\n'
};

// The end of a run at a statement, as `report` throws it.
Ended ended_at(const Diagnostic& d, const Site& site);

// Ends the run at the failing statement.
[[noreturn]] void report(const Diagnostic& d, const Site& site);

// The message of 24, memory that ran out: its text needs no insert, so it can be written when no
// memory is left for building the report (the run frame then writes it alone).
inline constexpr std::string_view kOutOfMemoryText = "Not enough memory was available to continue the run.";

}  // namespace recio
