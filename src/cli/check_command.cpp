// `stackgen --check FILE...` on the command line: each control file checked (check/check.h), its
// report on standard output, and the picture (check/check_picture.h) when asked for.
#include "cli/check_command.h"

#include <algorithm>
#include <cstring>

#include "check/check.h"
#include "check/check_picture.h"
#include "check/profile_svg.h"
#include "check/site_adaptor.h"
#include "cli/check_table.h"
#include "cli/messages.h"
#include "recio/names.h"

namespace stackgen {

using check::Collected;
using check::PictureResult;
using check::Warning;

int check_files(const std::vector<std::string>& files, const recio::Console& console, recio::System& sys,
                const std::string& svg, const std::string& table) {
  SharedInput input(console);  // one standard input for all checks (see convert_files)
  const recio::Console& shared = input.console;
  int status = 0;
  bool lost = false;  // a report that standard output did not take: said once
  for (const std::string& file : files) {
    const Collected c = check::collect(file, shared, sys);
    const std::vector<Warning> found = check::site_check::with_site_findings(c, check::warnings(c), sys);
    const std::optional<Warning> stop = check::stop_of(c);
    if (int err = recio::write_all(sys, console.out, recio::console_text(check::report_text(c, found, stop)));
        err != 0 && !lost) {
      say(sys, console, "standard output: the report of " + file + " is lost (" + std::strerror(err) + ")");
      lost = true;
    }
    if (lost) status = std::max(status, kLostOutput);
    status = std::max(status, check::status_of(c, found));
    if (!table.empty()) {
      const check::WriteResult written =
          write_check_table(table, c, check::model_of(c), check::kept_files(files, c), sys);
      if (written.status != 0) {
        say(sys, console, written.message);
        status = std::max(status, written.status);
      }
    }
    if (svg.empty()) continue;
    const PictureResult picture =
        check::write_picture(svg, profile_svg(check::profile_of(check::model_of(c), found, stop)),
                             check::kept_files(files, c), sys);
    if (picture.status != 0) {
      say(sys, console, picture.message);
      status = std::max(status, picture.status);
    }
  }
  return status;
}

}  // namespace stackgen
