// `stackgen --check FILE...` on the command line: each control file checked (check/check.h), its
// report on standard output, and the picture (check/check_picture.h) when asked for.
#include "cli/check_command.h"

#include <algorithm>

#include "check/check.h"
#include "check/check_picture.h"
#include "check/json_report.h"
#include "check/profile_svg.h"
#include "check/site_adaptor.h"
#include "check/site_figures.h"
#include "cli/check_table.h"
#include "cli/messages.h"
#include "recio/names.h"
#include "site/site_text.h"

namespace stackgen {

using check::Collected;
using check::PictureResult;
using check::Warning;

int check_files(const std::vector<std::string>& files, const recio::Console& console, recio::System& sys,
                const std::string& svg, const std::string& table, const check::SiteOptions& site, bool json,
                bool defaulted, bool picture_file_units) {
  SharedInput input(console);  // one standard input for all checks (see convert_files)
  recio::Console shared = input.console;
  if (json) shared.out = console.err;  // a prompt for a blank name stays out of the JSON lines
  int status = 0;
  bool lost = false;  // a report that standard output did not take: said once
  for (const std::string& file : files) {
    Collected c = check::collect(file, shared, sys);
    c.control_defaulted = defaulted;
    std::vector<Warning> found = check::site_check::with_site_findings(c, check::warnings(c), sys);
    const check::SiteOf figures = check::site_of(c, check::model_of(c), site);
    for (Warning& w : check::frequency_warnings(figures)) found.push_back(std::move(w));
    const std::optional<Warning> stop = check::stop_of(c);
    const std::string report =
        json ? check::report_json(c, found, stop, site) : check::report_text(c, found, stop, site);
    if (int err = recio::write_all(sys, console.out, recio::console_text(report)); err != 0 && !lost) {
      say_lost(sys, console, "the report of " + file, err);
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
    Profile profile = check::profile_of(check::model_of(c), found, stop);
    if (picture_file_units) profile.units = PictureUnits::File;
    if (figures.computed) profile.caption = sitecalc::site_caption(figures.figures, figures.units);
    const PictureResult picture =
        check::write_picture(svg, profile_svg(profile), check::kept_files(files, c), sys);
    if (picture.status != 0) {
      say(sys, console, picture.message);
      status = std::max(status, picture.status);
    }
  }
  return status;
}

}  // namespace stackgen
