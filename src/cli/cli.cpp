#include "cli/cli.h"

#include <csignal>

#include "base/exit_status.h"
#include "cli/batch.h"
#include "cli/check_command.h"
#include "cli/from_table_command.h"
#include "cli/messages.h"
#include "cli/split_layers.h"
#include "cli/strict.h"
#include "cli/summary_command.h"
#include "cli/vary_command.h"
#include "program/stackgen.h"
#include "recio/system.h"
#include "stackgen_version.h"

namespace stackgen {

std::string version_text() { return "stackgen " + std::string(kVersion) + "\n"; }

int run_command(const Command& command, const recio::Console& console, recio::System& sys) {
  if (command.from_table) return run_from_table(command, console, sys);
  if (command.vary) return run_vary(command, console, sys);
  switch (command.mode) {
    case Command::Mode::Dialogue:
      return run(console);
    case Command::Mode::Convert:
      return convert_files(command.files, console);
    case Command::Mode::Check:
      return check_files(command.files, console, sys, command.svg, command.table,
                         {command.vs_depths, command.fmax, command.f0, command.f0_tolerance}, command.json,
                         command.defaulted, command.picture_file_units, command.transfer);
    case Command::Mode::Strict:
      return strict_files(command.files, console, sys, command.defaulted);
    case Command::Mode::Summary:
      return summary_files(command.files, console, sys,
                           {command.vs_depths, command.fmax, command.f0, command.f0_tolerance});
    case Command::Mode::SplitLayers:
      return split_layers_command(command.split, console, sys);
    case Command::Mode::Help:
    case Command::Mode::Version: {
      const std::string text = command.mode == Command::Mode::Help ? usage_text() : version_text();
      if (int err = recio::write_all(sys, console.out, recio::console_text(text)); err != 0) {
        say_lost(sys, console, "the text", err);
        return status(ExitStatus::Failed);
      }
      return status(ExitStatus::Success);
    }
    case Command::Mode::FromTable:  // with from_table set
    case Command::Mode::Vary:       // with vary set
    case Command::Mode::Usage:
      break;
  }
  say(sys, console, command.error + "\nTry 'stackgen --help' for more information.");
  return status(ExitStatus::Usage);
}

int main_with_args(int argc, char** argv) {
  if (argc <= 1) return run(recio::Console{});
    // A reader of standard output that leaves (`stackgen --check big.ctl | head -1`) makes a write fail
    // with EPIPE, which each command reports as its lost output (status 12), instead of SIGPIPE ending
    // the process (status 141, no word): the platform holds the signal back around a write, but a
    // write to a pipe that takes part of its bytes before the reader goes returns their count and
    // leaves the signal pending, to be delivered after the call. With the signal ignored none is
    // raised, and the next write reports EPIPE.
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  recio::Console console;
#if defined(_WIN32)
  console.unquote_names = true;  // with arguments only: the run without them stays as specified
#endif
  return run_command(parse_command_line(args), console);
}

}  // namespace stackgen
