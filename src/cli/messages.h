// The command line's own messages and the standard input its runs share.
//
//   own_line("b.ctl:")                    -> "stackgen: b.ctl:"
//   say(sys, console, "p.svg: cannot ...") -> "stackgen: p.svg: cannot ...\n" on standard error
//   SharedInput input(console);  run(input.console) ...  -> one buffer of standard input for all runs:
//                                          an answer typed ahead for a later run's prompt stays
#pragma once

#include <string>
#include <string_view>

#include "recio/console.h"
#include "recio/system.h"

namespace stackgen {

// The status of a run whose standard output lost what it was given, as a conversion's failed write.
inline constexpr int kLostOutput = 12;

inline std::string own_line(std::string_view text) { return "stackgen: " + std::string(text); }

inline void say(recio::System& sys, const recio::Console& console, std::string_view text) {
  (void)recio::write_all(sys, console.err, recio::console_text(own_line(text) + "\n"));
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
