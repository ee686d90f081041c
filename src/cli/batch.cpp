#include "cli/batch.h"

#include <algorithm>
#include <optional>

#include "cli/messages.h"
#include "program/stackgen.h"
#include "recio/run.h"

namespace stackgen {

int convert_files(const std::vector<std::string>& files, const recio::Console& console, recio::System& sys) {
  // One standard input for all runs: an answer typed ahead for a later run's file-name prompt stays.
  SharedInput input(console);
  const recio::Console& shared = input.console;
  int status = 0;
  for (const std::string& file : files) {
    const std::optional<std::string> control(file);
    // A run's diagnostic follows a line that names its control file.
    auto named = [&](const recio::Ended& e, const recio::Io&) {
      std::vector<std::string> lines{own_line(file + ":")};
      lines.insert(lines.end(), e.lines.begin(), e.lines.end());
      return lines;
    };
    const int s = recio::run_program(
        shared, [&](recio::Io& io) { main_program(io, control); }, named, sys);
    status = std::max(status, s);
  }
  return status;
}

}  // namespace stackgen
