// Runs statements of the record I/O layer inside a test and returns what their diagnostic would
// write to standard error ("" when they all succeed), with the exit status it would end the run with.
#pragma once

#include <functional>
#include <string>

#include "recio/diagnostic.h"

namespace testing_support {

inline recio::Ended ended_by(const std::function<void()>& statements) {
  try {
    statements();
  } catch (const recio::Ended& e) {
    return e;
  }
  return {recio::Diagnostic::end_of_file(0), {}, 0};
}

inline std::string diagnostic_of(const std::function<void()>& statements) {
  return ended_by(statements).text();
}

}  // namespace testing_support
