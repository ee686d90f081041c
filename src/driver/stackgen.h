// The conversion: the console dialogue that finds the control file, then one pass through the control
// file, the model file and the output file, in a fixed order of numbered statements.
//
// A run converts
//   control file  (eight sections: comment block + entry)  --+
//   model file    (fixed columns: head, one record per layer) --+--> output file (CR LF records)
// and ends with status 0, or at the first failing statement with its diagnostic on standard error and
// the severity as status (W 4, E 8, S 12).
#pragma once

#include "recio/console.h"
#include "recio/system.h"
#include "recio/units.h"

namespace stackgen {

// The main program: the whole conversion on the units of `io`. Every failure ends it through
// recio::report (it throws recio::Ended); only recio::run_program catches that. Its statements'
// numbers and its formats are in driver/formats.h.
void main_program(recio::Io& io);

// One run on the given console streams; returns the exit status.
int run(const recio::Console& console);
// The same on another platform (a test double, an in-memory file system).
int run(const recio::Console& console, recio::System& sys);

}  // namespace stackgen
