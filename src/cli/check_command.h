// `stackgen --check FILE...`: each file checked and its report written to standard output. With
// `svg` (one file), the picture of the profile read is written there too (check/check_picture.h); with
// `table`, the layers read as a table; a picture or table that is not written is said on standard
// error, and its status (8 or 12) counts. A report
// that standard output does not take is said on standard error: status 12.
//
//   check_files({"a.ctl", "b.ctl"}, console)  -> two reports; the status the highest of the two
//   check_files({"a.ctl"}, console, sys, "p.svg") -> the report, and p.svg written or refused
//   check_files({"a.ctl"}, console, sys, "", "t.csv") -> the report, and the table t.csv of the layers
//                                                  read (cli/check_table.h) written or refused
#pragma once

#include <string>
#include <vector>

#include "recio/console.h"
#include "recio/system.h"

namespace stackgen {

int check_files(const std::vector<std::string>& files, const recio::Console& console,
                recio::System& sys = recio::native_system(), const std::string& svg = "",
                const std::string& table = "");

}  // namespace stackgen
