// The command line: what the arguments ask for (parse_command_line, cli/options.h), and the program's
// entry with them.
//
//   (no arguments)            -> Dialogue: the prompt, exactly the program without arguments
//   a.ctl b.ctl               -> Convert {a.ctl, b.ctl}: one run per file, no prompt
//   --check                   -> Check {stackgen.ctl}, defaulted (a missing one is said to be the default)
//   --check a.ctl, a.ctl --check -> Check {a.ctl}
//   --check --svg p.svg a.ctl -> Check {a.ctl}, the picture to p.svg (also --svg=p.svg)
//   --svg p.svg a.ctl         -> Usage: "--svg goes with --check"
//   --check --svg site.ctl    -> Usage: "the picture's name 'site.ctl' does not end in .svg: ..."
//   --check --svg a.svg --svg b.svg -> Usage: "option '--svg' is given twice"
//   --strict a.ctl b.ctl      -> Strict {a.ctl, b.ctl}: each converted only when it checks clean
//   --check --table t.csv a.ctl -> Check {a.ctl}, the layers read as a table to t.csv (also --table=t.csv;
//                                as --svg: one control file, a name ending in .csv, not given twice)
//   -- --check                -> Convert {--check}: after "--" every argument is a file
//   --check --vs-depth 10,20 --fmax 25 a.ctl -> Check {a.ctl}, VsZ for 10 and 20 m, fmax against 25 Hz
//   --check --fmax 0          -> Usage: "option '--fmax' takes a frequency in Hz above 0: '0'"
//   --check --svg p.svg --picture-units file a.ctl -> Check {a.ctl}, the picture in km/s, g/cm3, 1/Q
//   --check --picture-units file a.ctl -> Usage: "--picture-units goes with --svg"
//   --check --json a.ctl b.ctl -> Check {a.ctl, b.ctl}, one JSON document each
//   --summary a.ctl b.ctl     -> Summary {a.ctl, b.ctl}: one CSV line each below a header
//   --json a.ctl              -> Usage: "--json goes with --check"
//   --help, --version         -> Help, Version (also with other arguments)
//   --frob, -x                -> Usage: "unknown option '--frob'" (exit status 2)
//
// A lone "-" is a file name; "--" with no file after it is the dialogue, as no arguments are.
#pragma once

#include <string>

#include "cli/options.h"
#include "recio/console.h"
#include "recio/system.h"

namespace stackgen {

// The text of --version (--help's is usage_text, cli/options.h).
std::string version_text();

// Runs what the command asks for on the console's streams; returns the exit status. `sys` is the
// platform of --check, --summary, --strict and --from-table (the conversion's is the native one).
int run_command(const Command& command, const recio::Console& console,
                recio::System& sys = recio::native_system());

// The program: without arguments exactly stackgen::run(recio::Console{}).
int main_with_args(int argc, char** argv);

}  // namespace stackgen
