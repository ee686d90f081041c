// The exit statuses of every command, in one place. A conversion's status is the severity of the
// diagnostic it stopped with (recio/diagnostic.h: its Severity, defined by these);
// the commands beside it use the same numbers for the same weight of failure:
//
//   stackgen a.ctl                      -> Success, or a diagnostic's severity (4, 8, 12)
//   stackgen --check a.ctl              -> Success (clean), Warnings (warnings only), a severity
//   stackgen --frob                     -> Usage
//   stackgen --check --svg a.ctl.svg    -> Refused when the picture would replace a file of the run
//   stackgen --from-table t.csv m.txt   -> Refused for a table it cannot convert (nothing written),
//                                          Failed for a file it cannot read or write
//   any report standard output does not take -> Failed
//
// A leaf: it includes nothing, so that every folder may use it.
#pragma once

namespace stackgen {

enum class ExitStatus : int {
  Success = 0,
  Warnings = 1,        // --check, --strict: warnings, nothing that stops a run
  Usage = 2,           // the command line is wrong
  Warning = 4,         // a diagnostic of severity Warning ended the run
  Refused = 8,         // an input or a target refused, nothing written (a diagnostic of severity Error)
  Failed = 12,         // a file that cannot be read or written, an output lost (severity Serious)
  Unrecoverable = 16,  // severity Unrecoverable
};

constexpr int status(ExitStatus s) { return static_cast<int>(s); }

}  // namespace stackgen
