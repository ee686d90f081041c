// `stackgen --from-table TABLE MODEL [options]`: a model file written from a spreadsheet's table.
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
// Options: --units KEY=UNIT,..., --halfspace VS,DENSITY, --third-value X, --delimiter ,|;|tab,
// --decimal .|,, --force, --control FILE.ctl, --control-from TEMPLATE.ctl (each also as --opt=value).
// Every file is written whole or not at all: into a new file beside it (beside the file a symbolic
// link reaches, with its permissions: recio/replace_file.h), synced, then renamed over it. Nothing is ever
// written over the table or a template, the model file is never the control file, and an existing file that
// is not a model file (or not a control file) is replaced only with
// --force; an empty file may always be.
//
// Exit status: 0 written; 2 a usage error; 8 the table, the template or a target refused; 12 a file
// that cannot be read or written, or standard output or standard error that cannot be written.
#pragma once

#include <string>
#include <vector>

#include "recio/console.h"
#include "recio/system.h"

namespace table {

inline constexpr std::string_view kFromTableOption = "--from-table";

// The arguments after the program's name, "--from-table" among them.
int from_table_command(const std::vector<std::string>& args, const recio::Console& console,
                       recio::System& sys);

// The lines of --help about it.
std::string from_table_usage();

// Whether a text is a model file: the program reads its line 2, its layer count and that many layer
// lines through its own field input without a diagnostic.
bool is_model_file(std::string_view text);

}  // namespace table
