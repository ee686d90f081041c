// `stackgen --strict FILE.ctl...`: the conversion for scripts and pipelines. Each control file is
// checked first (as --check does, writing nothing) and converted only when it checks clean; a file
// with warnings, or one whose conversion would stop, is not converted and its output file stays as
// it was: its --check report goes to standard error after a line naming it.
//
//   strict_files({"a.ctl", "b.ctl", "c.ctl"})  with b warned
//     -> a and c converted; standard error "stackgen: b.ctl: not converted (the check warns):" and
//        b's report; status 1
//   a file that would stop with status 12 -> not converted; its report; status 12
//   a blank name entry -> asked at the prompt once, by the check; the run that follows is given the
//        same answer (it shows the prompt again, but reads the name the check checked)
// The exit status is the highest of all files: 0 all converted, 1 warnings, or a diagnostic's.
#pragma once

#include <string>
#include <vector>

#include "recio/console.h"
#include "recio/system.h"

namespace stackgen {

int strict_files(const std::vector<std::string>& files, const recio::Console& console,
                 recio::System& sys = recio::native_system(), bool defaulted = false);

}  // namespace stackgen
