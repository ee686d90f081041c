#include "recio/run.h"

#include <algorithm>
#include <cfenv>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "recio/diagnostic.h"

namespace recio {

int run_program(const Console& console, const Program& program, System& sys) {
  return run_program(console, program, EndedHook(), sys);
}

namespace {

// The end of a run, after the program returned or a diagnostic (or memory that ran out) ended it.
int end_of_run(Io& io, std::optional<Ended>& ended, bool out_of_memory, const EndedHook& hook) {
  // Memory that ran out is a diagnostic of its own at the statement last begun; the replacements of
  // output files are given up, so each keeps its older file whole.
  if (out_of_memory) {
    io.give_up_replacements();
    ended.emplace(io.out_of_memory());
  }
  // The hook sees the diagnostic with every unit still as the failing statement left it.
  std::vector<std::string> ended_lines;
  if (ended) ended_lines = hook ? hook(*ended, io) : ended->lines;
  // At a normal end the program has closed its files itself. After a diagnostic the records still
  // collected reach their files before its lines are written; a failure of that, or of the closing
  // that follows, is a record lost or an old tail kept, and is reported after the diagnostic, with
  // the traceback of the statement that ended the run (at a normal end: the message alone), as is a
  // write of standard output lost at the end. The status is the highest severity reported.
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
  if (std::optional<Diagnostic> lost = io.end_console()) failures.push_back(*lost);
  for (const Diagnostic& d : failures) {
    std::vector<std::string> lines = d.message_lines();
    lines.insert(lines.end(), trace.begin(), trace.end());
    io.write_error_lines(lines);
    status = std::max(status, d.status());
  }
  return status;
}

}  // namespace

int run_program(const Console& console, const Program& program, const EndedHook& hook, System& sys,
                Observer* observer) {
  // A closed standard stream is put on the null device before any file is opened, so that no file
  // takes its descriptor and receives what is meant for the console. Without that there is no safe
  // place for any output: the run ends at once.
  if (int err = sys.fill_standard_streams(); err != 0) return static_cast<int>(Severity::Serious);
  // Every floating-point exception masked, results rounded to nearest. Intermediate results are
  // doubles because the build uses SSE2 arithmetic without contraction (see recio/fp_guard.h).
  std::fesetenv(FE_DFL_ENV);
  Io io(console, sys, observer);
  std::optional<Ended> ended;
  bool out_of_memory = false;
  try {
    program(io);
  } catch (Ended& e) {
    ended.emplace(std::move(e));  // moved: no memory is needed here
  } catch (const std::bad_alloc&) {
    out_of_memory = true;  // anywhere in the program, the layer or the platform
  }
  try {
    return end_of_run(io, ended, out_of_memory, hook);
  } catch (const std::bad_alloc&) {
    // Memory ran out even for the end: every unit is closed all the same, each replacement given up
    // (a unit whose closing cannot be finished removes its replacement as it is destroyed), and the
    // message of 24 written alone, which needs no memory.
    io.give_up_replacements();
    try {
      (void)io.close_files_at_end();
    } catch (const std::bad_alloc&) {
    }
    io.write_error_line(kOutOfMemoryText);
    (void)io.end_console();
    return static_cast<int>(Severity::Serious);
  }
}

}  // namespace recio
