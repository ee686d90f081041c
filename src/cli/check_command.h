// `stackgen --check FILE...`: each file checked and its report written to standard output. With
// `svg` (one file), the picture of the profile read is written there too (check/check_picture.h); with
// `table`, the layers read as a table; a picture or table that is not written is said on standard
// error, and its status (8 or 12) counts. A report
// that standard output does not take is said on standard error: status 12.
//
//   check_files({"a.ctl", "b.ctl"}, console)  -> two reports; the status the highest of the two
//   check_files({"a.ctl"}, console, sys, "p.svg") -> the report, and p.svg written or refused (the
//                                                 picture_file_units: in the model file's units)
//   check_files({"a.ctl"}, console, sys, "", "t.csv") -> the report, and the table t.csv of the layers
//                                                  read (cli/check_table.h) written or refused
//   check_files(files, console, sys, "", "", {{10, 20}, 25}) -> Vs10 and Vs20 in the site block, and a
//                                        warning for each layer whose fmax is below 25 Hz
//   check_files(files, console, sys, "", "", {}, true) -> one line of JSON per file (check/json_report.h);
//                                        a file-name prompt then goes to standard error
#pragma once

#include <string>
#include <vector>

#include "check/check.h"
#include "recio/console.h"
#include "recio/system.h"

namespace stackgen {

int check_files(const std::vector<std::string>& files, const recio::Console& console,
                recio::System& sys = recio::native_system(), const std::string& svg = "",
                const std::string& table = "", const check::SiteOptions& site = {}, bool json = false,
                bool defaulted = false, bool picture_file_units = false);

}  // namespace stackgen
