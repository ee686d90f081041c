// The frame of a run: start (standard units, floating-point environment), the main program, and the
// end, reached either normally (status 0) or through the first diagnostic a statement reports.
//
// A failing statement calls `report`, which formats the message, the extra lines and the traceback
// and unwinds to `run_program`; that writes them to standard error, closes every unit and returns
// the severity's exit status. Nothing in the layer calls exit.
#pragma once

#include <string>
#include <string_view>

namespace recio {

class Io;

// The console streams a run is connected to: units 5, 6 and 0.
struct Console {
  int in = 0;
  int out = 1;
  int err = 2;
};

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

// Diagnostic numbers.
enum Diag : int {
  kEndOfFile = 21,
  kIoError = 22,
  kDirectory = 72,
  kOpenName = 102,
  kInquireName = 103,
  kIntegerRange = 171,
  kInvalidChar = 173,
  kRealRange = 176,
  kCharConstant = 182,
  kRepeatCount = 185,
  kOutputIsInput = 1001,  // our own: the output file would overwrite an input file
};

// What a failing statement hands to `report`. Only the inserts its number uses are read.
struct Diagnostic {
  int number = 0;
  int unit = 0;
  std::string field;      // 171, 176: the characters of the field or value
  char ch = 0;            // 173: the offending character
  int pos = 0;            // 173: the number of characters before it in its record
  std::string record;     // 173, 185: the record exactly as read
  std::string_view call;  // 22: the failing call
  int err = 0;            // 22: errno of a system call
  bool stream = false;    // 22: a C library stream call (no errno shown)
};

// Severity as exit status: W 4, E 8, S 12, U 16.
int severity(int number);

// The lines written to standard error for a diagnostic at a statement, each ended by '\n'.
std::string diagnostic_text(const Diagnostic& d, const Site& site);

// Ends the run at the failing statement: throws `Ended` with the text for standard error and the
// severity's exit status. Only run_program (and tests) catch it.
struct Ended {
  std::string text;
  int status;
};
[[noreturn]] void report(const Diagnostic& d, const Site& site);

// Runs a main program on the console streams and returns the exit status.
using Program = void (*)(Io&);
int run_program(const Console& console, Program program);

}  // namespace recio
