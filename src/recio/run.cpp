#include "recio/run.h"

#include <algorithm>
#include <cfenv>
#include <optional>
#include <string>
#include <vector>

#include "recio/diagnostic.h"

namespace recio {

int run_program(const Console& console, const Program& program, System& sys) {
  return run_program(console, program, EndedHook(), sys);
}

int run_program(const Console& console, const Program& program, const EndedHook& hook, System& sys) {
  // A closed standard stream is put on the null device before any file is opened, so that no file
  // takes its descriptor and receives what is meant for the console. Without that there is no safe
  // place for any output: the run ends at once.
  if (int err = sys.fill_standard_streams(); err != 0) return static_cast<int>(Severity::Serious);
  // Every floating-point exception masked, results rounded to nearest. Intermediate results are
  // doubles because the build uses SSE2 arithmetic without contraction (see recio/fp_guard.h).
  std::fesetenv(FE_DFL_ENV);
  Io io(console, sys);
  std::optional<Ended> ended;
  try {
    program(io);
  } catch (const Ended& e) {
    ended = e;
  }
  // The hook sees the diagnostic with every unit still as the failing statement left it.
  std::vector<std::string> ended_lines;
  if (ended) ended_lines = hook ? hook(*ended, io) : ended->lines;
  // At a normal end the program has closed its files itself. After a diagnostic the records still
  // collected reach their files before its lines are written; a failure of that, or of the closing
  // that follows, is a record lost or an old tail kept, and is reported after the diagnostic, with
  // the traceback of the statement that ended the run (at a normal end: the message alone). The
  // status is the highest severity reported.
  std::vector<Diagnostic> failures = io.flush_files_at_end();
  int status = 0;
  std::vector<std::string> trace;
  if (ended) {
    io.write_error_lines(ended_lines);
    status = ended->status;
    trace.assign(ended->lines.begin() + static_cast<std::ptrdiff_t>(ended->diagnostic.message_lines().size()),
                 ended->lines.end());
  }
  for (Diagnostic& d : io.close_files_at_end()) failures.push_back(d);
  for (const Diagnostic& d : failures) {
    std::vector<std::string> lines = d.message_lines();
    lines.insert(lines.end(), trace.begin(), trace.end());
    io.write_error_lines(lines);
    status = std::max(status, d.status());
  }
  io.end_console();
  return status;
}

}  // namespace recio
