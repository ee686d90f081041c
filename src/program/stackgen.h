// The conversion: the console dialogue that finds the control file, then one pass through the control
// file, the model file and the output file, in a fixed order of numbered statements.
//
// A run converts
//   control file  (eight sections: comment block + entry)  --+
//   model file    (fixed columns: head, one record per layer) --+--> output file (CR LF records)
// and ends with status 0, or at the first failing statement with its diagnostic on standard error and
// the severity as status (W 4, E 8, S 12).
#pragma once

#include <optional>
#include <string>

#include "recio/console.h"
#include "recio/diagnostic.h"
#include "recio/system.h"
#include "recio/units.h"

namespace stackgen {

// The main program: the whole conversion on the units of `io`. Every failure ends it through
// recio::report (it throws recio::Ended); only recio::run_program catches that. Its statements'
// numbers and its formats are in program/formats.h.
//
// Without `control` the name of the control file is asked for on the console (statements 75 to 83).
// With it (a name from the command line, used whole, never cut at 60 characters) no prompt is
// shown: a name that names nothing ends the run at statement 85 (kNoControlFile).
void main_program(recio::Io& io, const std::optional<std::string>& control = std::nullopt);

// The program's own diagnostic of a control file named on the command line that does not exist.
extern const recio::Message kNoControlFile;

// One run on the given console streams; returns the exit status.
int run(const recio::Console& console);
// The same on another platform (a test double, an in-memory file system).
int run(const recio::Console& console, recio::System& sys);

}  // namespace stackgen
