// The frame of a run: start (the floating-point environment, the standard units), the main program,
// and the end, reached either normally (status 0) or through the first diagnostic a statement
// reports. The only file of the layer above the units.
//
//   int status = run_program(Console{}, [](Io& io) { ... statements ... });
//     normal end        -> every unit closed, an owed line end of standard output written, 0
//     a diagnostic      -> its lines on standard error, every unit closed, the severity (4, 8, 12)
//     a diagnostic, then the end-of-run write of collected records fails
//                       -> both diagnostics in that order (the second with the first's traceback),
//                          the higher severity
//     std::bad_alloc anywhere -> diagnostic 24 at the statement last begun, every replacement of an
//                          output file given up (the older file stays), 12
//     a write of standard output lost at the end (an owed line end) -> 22 fwrite unit 6 after it, 12
//     standard error closed at the start -> it is the null device for the run, no file takes it
//   run_program(Console{}, program, [](const Ended& e, const Io& io) { ... return e.lines; })
//     a diagnostic      -> the hook sees it and the unit table before the units close; its lines
//                          go to standard error instead
//
// A failing statement calls `report` (recio/diagnostic.h), which throws `Ended` up to here; nothing
// in the layer calls exit.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "recio/console.h"
#include "recio/system.h"
#include "recio/units.h"

namespace recio {

using Program = std::function<void(Io&)>;

// Runs a main program on the console streams and returns the exit status.
int run_program(const Console& console, const Program& program, System& sys = native_system());

// The same, with the diagnostic that ends the run handed to `ended` with the unit table as it then
// stands (every unit still connected); what it returns is written to standard error in place of
// the diagnostic's lines. The status is the diagnostic's either way. An observer (recio/observer.h)
// given here is told what every statement of the run reads and writes.
using EndedHook = std::function<std::vector<std::string>(const Ended&, const Io&)>;
int run_program(const Console& console, const Program& program, const EndedHook& ended,
                System& sys = native_system(), Observer* observer = nullptr);

}  // namespace recio
