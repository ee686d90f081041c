/*
 * Turns the program's arguments into one command and carries it out, giving the exit status.
 * Parsing first collects flags and file names in any order, then a chain of tests picks one mode
 * and rejects combinations that do not fit. Nothing is printed while parsing: an error travels in
 * the command as a mode of its own, and the dispatcher prints it. Without arguments the parser is
 * bypassed and the console dialogue starts directly.
 */
#include "driver/cli.h"

#include <algorithm>

#include "cli/strict.h"
#include "driver/batch.h"
#include "driver/check.h"
#include "driver/stackgen.h"
#include "recio/file_unit.h"
#include "stackgen_version.h"

namespace stackgen {
namespace {

// Stands in for a missing file name under --check and --strict only; a plain run without one asks
// at the prompt.
constexpr std::string_view kDefaultControl = "stackgen.ctl";

}  // namespace

Command parse_command_line(std::span<const std::string_view> args) {
  Command c;
  bool check = false, strict = false, help = false, version = false, files_only = false, svg = false;
  // Drops the files and picture name gathered so far, so a usage error carries only its message.
  // Returning a copy of c lets each caller end the parse in one statement.
  auto usage = [&](std::string error) {
    c.mode = Command::Mode::Usage;
    c.error = std::move(error);
    c.files.clear();
    c.svg.clear();
    return c;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // files_only is tested first so that after "--" even "--check" is a file name; a lone "-" is
    // taken as a name too.
    if (files_only || a == "-" || !a.starts_with('-')) {
      c.files.emplace_back(a);
    } else if (a == "--") {
      files_only = true;
    } else if (a == "--check") {
      check = true;
    } else if (a == "--strict") {
      strict = true;
    } else if (a == "--svg" || a.starts_with("--svg=")) {
      svg = true;
      if (a == "--svg") {
        if (i + 1 == args.size()) return usage("option '--svg' needs a file name");
        // The next argument is taken whatever it looks like: "--svg --check" names the picture
        // "--check" and leaves check unset.
        c.svg = args[++i];
      } else {
        // "--svg=" has 6 characters, so "--svg=a.svg" leaves "a.svg", and "--svg=" alone leaves an
        // empty name, refused below.
        c.svg = a.substr(6);
      }
      if (c.svg.empty()) return usage("option '--svg' needs a file name");
    } else if (a == "--help") {
      help = true;
    } else if (a == "--version") {
      version = true;
    } else {
      return usage("unknown option '" + std::string(a) + "'");
    }
  }
  // Help wins over version, and both over the conflicts tested further down, so "--help --strict
  // --check" still shows the help. An unknown option has already returned from the loop.
  if (help) {
    c.mode = Command::Mode::Help;
  } else if (version) {
    c.mode = Command::Mode::Version;
  } else if (strict) {
    if (check || svg)
      return usage(check ? "--strict and --check exclude each other" : "--svg goes with --check");
    c.mode = Command::Mode::Strict;
    if (c.files.empty()) c.files.emplace_back(kDefaultControl);
  } else if (check) {
    c.mode = Command::Mode::Check;
    if (c.files.empty()) c.files.emplace_back(kDefaultControl);
    // Tested after the default is filled in, so no name counts as one file and passes, while two
    // names are refused.
    if (svg && c.files.size() > 1) return usage("--svg takes one control file");
  } else if (svg) {
    return usage("--svg goes with --check");
  } else {
    c.mode = c.files.empty() ? Command::Mode::Dialogue : Command::Mode::Convert;
  }
  if (c.mode == Command::Mode::Help || c.mode == Command::Mode::Version) {
    c.files.clear();
    c.svg.clear();
  }
  return c;
}

std::string usage_text() {
  return "usage: stackgen                    convert, asking for the control file at the prompt\n"
         "       stackgen FILE.ctl...        convert each control file in turn, without a prompt\n"
         "       stackgen --check [--svg FILE.svg] [FILE.ctl...]\n"
         "                                   read each control file (default stackgen.ctl) and its model\n"
         "                                   file as the conversion does, write nothing, and report every\n"
         "                                   entry and field read, warnings and where a run would stop;\n"
         "                                   --svg FILE.svg also draws the profile read (one control file)\n"
         "       stackgen --strict [FILE.ctl...]\n"
         "                                   check each control file first and convert only those that\n"
         "                                   check clean; the report of any other goes to standard error\n"
         "                                   and its output file is left as it was (for scripts)\n"
         "       stackgen --help | --version\n"
         "\n"
         "Exit status: 0 success; 4, 8 or 12 the highest severity of a diagnostic; 2 a usage error.\n"
         "--check: 0 clean, 1 warnings only, or the severity of the diagnostic a run would stop with;\n"
         "8 when the picture would overwrite an input file, 12 when it cannot be written.\n"
         "--strict: the highest of all files: 0 all converted, 1 warnings, or a diagnostic's severity.\n"
         "A control file named here that does not exist fails that run with status 8; the next one runs.\n"
         "\"--\" ends the options: every argument after it is a control file.\n";
}

std::string version_text() { return "stackgen " + std::string(kVersion) + "\n"; }

int run_command(const Command& command, const recio::Console& console) {
  recio::System& sys = recio::native_system();
  switch (command.mode) {
    case Command::Mode::Dialogue:
      return run(console);
    case Command::Mode::Convert:
      return convert_files(command.files, console);
    case Command::Mode::Check:
      return check::check_files(command.files, console, recio::native_system(), command.svg);
    case Command::Mode::Strict:
      return strict_files(command.files, console);
    case Command::Mode::Help:
      (void)recio::write_all(sys, console.out, recio::console_text(usage_text()));
      return 0;
    case Command::Mode::Version:
      (void)recio::write_all(sys, console.out, recio::console_text(version_text()));
      return 0;
    // Leaves the switch for the error message below; the other modes have returned by then.
    case Command::Mode::Usage:
      break;
  }
  (void)recio::write_all(
      sys, console.err,
      recio::console_text("stackgen: " + command.error + "\nTry 'stackgen --help' for more information.\n"));
  return kUsageStatus;
}

int main_with_args(int argc, char** argv) {
  // Also covers argc 0, where argv + 1 would lie past argv + argc and the range below would be
  // invalid.
  if (argc <= 1) return run(recio::Console{});
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return run_command(parse_command_line(args), recio::Console{});
}

}  // namespace stackgen
