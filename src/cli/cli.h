// The command line: what the arguments ask for, and the program's entry with them.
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
//   --check --picture-units file a.ctl -> Usage: "--picture-units goes with --check --svg"
//   --check --json a.ctl b.ctl -> Check {a.ctl, b.ctl}, one JSON document each
//   --summary a.ctl b.ctl     -> Summary {a.ctl, b.ctl}: one CSV line each below a header
//   --json a.ctl              -> Usage: "--json goes with --check"
//   --help, --version         -> Help, Version (also with other arguments)
//   --frob, -x                -> Usage: "unknown option '--frob'" (exit status 2)
//
// A lone "-" is a file name; "--" with no file after it is the dialogue, as no arguments are.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recio/console.h"

namespace stackgen {

struct Command {
  enum class Mode { Dialogue, Convert, Check, Strict, Summary, Help, Version, Usage };
  Mode mode = Mode::Dialogue;
  std::vector<std::string> files;
  std::string svg;                  // Check: where the picture of the profile goes ("" for none)
  std::string table;                // Check: where the table of the layers read goes ("" for none)
  std::vector<double> vs_depths;    // Check, Summary: --vs-depth, in m
  std::optional<double> fmax;       // Check, Summary: --fmax, in Hz
  bool json = false;                // Check: the report as JSON (--json)
  bool defaulted = false;           // Check, Strict, Summary: no file named, stackgen.ctl taken
  bool picture_file_units = false;  // Check: --picture-units file (the picture in the model file's units)
  std::string error;                // Usage: what is wrong
};

// The arguments after the program's name.
Command parse_command_line(std::span<const std::string_view> args);

// The exit status of a usage error, and the texts of --help and --version.
inline constexpr int kUsageStatus = 2;
std::string usage_text();
std::string version_text();

// Runs what the command asks for on the console's streams; returns the exit status.
int run_command(const Command& command, const recio::Console& console);

// The program: without arguments exactly stackgen::run(recio::Console{}).
int main_with_args(int argc, char** argv);

}  // namespace stackgen
