#include "recio/run.h"

#include <cfenv>

#include "recio/diagnostic.h"

namespace recio {

int run_program(const Console& console, const Program& program, System& sys) {
  return run_program(console, program, EndedHook(), sys);
}

int run_program(const Console& console, const Program& program, const EndedHook& ended, System& sys) {
  // Every floating-point exception masked, results rounded to nearest. Intermediate results are
  // doubles because the build uses SSE2 arithmetic without contraction (see recio/fp_guard.h).
  std::fesetenv(FE_DFL_ENV);
  Io io(console, sys);
  int status = 0;
  try {
    program(io);
  } catch (const Ended& e) {
    io.write_error_lines(ended ? ended(e, io) : e.lines);
    status = e.status;
  }
  // At a normal end the program has closed its files itself; after a diagnostic the closing of the
  // remaining units is not reported a second time.
  io.end_run();
  return status;
}

}  // namespace recio
