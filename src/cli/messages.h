// The command line's own messages and the standard input its runs share.
//
//   own_line("b.ctl:")                    -> "stackgen: b.ctl:"
//   say(sys, console, "p.svg: cannot ...") -> "stackgen: p.svg: cannot ...\n" on standard error
//   say_lost(sys, console, "the report of a.ctl", ENOSPC)
//                                         -> "stackgen: standard output: the report of a.ctl is lost
//                                            (No space left on device)\n"; EPIPE: nothing
//   SharedInput input(console);  run(input.console) ...  -> one buffer of standard input for all runs:
//                                          an answer typed ahead for a later run's prompt stays
#pragma once

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "base/exit_status.h"
#include "recio/console.h"
#include "recio/system.h"

namespace stackgen {

// The status of a run whose standard output lost what it was given, as a conversion's failed write.
inline constexpr int kLostOutput = status(ExitStatus::Failed);

inline std::string own_line(std::string_view text) { return "stackgen: " + std::string(text); }

inline void say(recio::System& sys, const recio::Console& console, std::string_view text) {
  (void)recio::write_all(sys, console.err, recio::console_text(own_line(text) + "\n"));
}

// What standard output did not take ("the report of a.ctl"), said on standard error, but for a reader
// that has left (EPIPE: `stackgen --check a.ctl | head -1`), which chose to read no more: the status
// (kLostOutput) tells a script either way.
inline void say_lost(recio::System& sys, const recio::Console& console, std::string_view what, int err) {
  if (err == EPIPE) return;
  say(sys, console, "standard output: " + std::string(what) + " is lost (" + std::strerror(err) + ")");
}

struct SharedInput {
  explicit SharedInput(const recio::Console& given) : console(given) {
    if (console.input == nullptr) console.input = &buffer;
  }
  SharedInput(const SharedInput&) = delete;
  SharedInput& operator=(const SharedInput&) = delete;

  recio::StdinBuffer buffer;
  recio::Console console;
};

}  // namespace stackgen
