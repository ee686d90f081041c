// `stackgen --from-table TABLE MODEL [options]`: a model file written from a spreadsheet's table.
// The options are in the table of cli/options.h; the stages (the dialect, the columns, the
// conversion, the model file's text, the control file) in table/.
//
//   stackgen --from-table site-a.csv site-a.txt
//       -> site-a.txt, and on standard output "stackgen: site-a.txt: 3 layers and the halfspace from
//          site-a.csv (comma-separated; Vs from m/s (/ 1000), ...)"; status 0
//   stackgen --from-table bad.csv m.txt
//       -> standard error "stackgen: bad.csv:4:12: 'l80' is not a number: the Vs of layer 3";
//          status 8, nothing written
//   stackgen --from-table site-a.csv site-a.txt --control site-a.ctl
//       -> also site-a.ctl, the shipped example's control file converting site-a.txt to site-a.out
//
// Every file is written whole or not at all: into a new file beside it (beside the file a symbolic
// link reaches, with its permissions: recio/replace_file.h), synced, then renamed over it. Nothing is ever
// written over the table or a template, the model file is never the control file, and an existing file that
// is not a model file (or not a control file) is replaced only with
// --force; an empty file may always be.
//
// Exit status (base/exit_status.h): Success written; Usage a usage error; Refused the table, the
// template or a target refused; Failed a file that cannot be read or written, or standard output or
// standard error that cannot be written (a usage error's message included).
#pragma once

#include <string>
#include <vector>

#include "cli/options.h"
#include "recio/console.h"
#include "recio/system.h"

namespace stackgen {

// The arguments after the program's name, "--from-table" among them.
int from_table_command(const std::vector<std::string>& args, const recio::Console& console,
                       recio::System& sys);

// A command parse_command_line gave with `from_table` set: its run, its help or its usage error.
int run_from_table(const Command& command, const recio::Console& console, recio::System& sys);

}  // namespace stackgen
