// Conversions of control files named on the command line: each one run as if its name had been
// typed at the prompt (no prompt shown), one independent run after another, each with fresh units.
//
//   convert_files({"a.ctl", "b.ctl", "c.ctl"}, console)
//     a.ctl converts, b.ctl stops at a diagnostic, c.ctl converts  -> status of b (say 4); standard
//     error: "stackgen: b.ctl:" and then b's diagnostic as a run at the prompt writes it
//   convert_files({"missing.ctl"}, console)
//     -> "stackgen: missing.ctl:", "The control file named on the command line does not exist.",
//        " Error occurs at or near line 85 of _MAIN__"; status 8
#pragma once

#include <string>
#include <vector>

#include "recio/console.h"
#include "recio/system.h"

namespace stackgen {

// The exit status is the highest of the runs'.
int convert_files(const std::vector<std::string>& files, const recio::Console& console,
                  recio::System& sys = recio::native_system());

}  // namespace stackgen
