#include "cli/strict.h"

#include <algorithm>

#include "check/site_adaptor.h"
#include "driver/batch.h"
#include "driver/check.h"
#include "recio/file_unit.h"
#include "recio/run.h"

namespace stackgen {

int strict_files(const std::vector<std::string>& files, const recio::Console& console, recio::System& sys) {
  // One standard input for every check and run (see convert_files).
  recio::StdinBuffer input;
  recio::Console shared = console;
  if (shared.input == nullptr) shared.input = &input;
  int status = 0;
  for (const std::string& file : files) {
    const check::Collected c = check::collect(file, shared, sys);
    const std::vector<check::Warning> found = site::with_site_findings(c, check::warnings(c), sys);
    const int checked = check::status_of(c, found);
    if (checked == 0) {
      status = std::max(status, convert_files({file}, shared, sys));
      continue;
    }
    const std::string why = c.stop ? "the conversion would stop" : "the check warns";
    (void)recio::write_all(sys, console.err,
                           recio::console_text("stackgen: " + file + ": not converted (" + why + "):\n" +
                                               check::report(c, found, check::stop_of(c))));
    status = std::max(status, checked);
  }
  return status;
}

}  // namespace stackgen
