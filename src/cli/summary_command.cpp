// `stackgen --summary FILE.ctl...`: cli/summary_command.h.
#include "cli/summary_command.h"

#include <algorithm>
#include <new>

#include "check/result.h"
#include "cli/check_command.h"
#include "cli/messages.h"
#include "site/site_text.h"

namespace stackgen {

namespace {

int summary_files_unguarded(const std::vector<std::string>& files, const recio::Console& console,
                            recio::System& sys, const check::SiteOptions& site) {
  SharedInput input(console);  // one standard input for all checks (see convert_files)
  recio::Console shared = input.console;
  shared.out = console.err;  // a prompt for a blank name stays out of the CSV
  int status = 0;
  bool lost = false;  // standard output refused a line: said once, nothing more is written
  auto put = [&](const std::string& text, const std::string& what) {
    if (lost) return;
    if (int err = recio::write_console_text(sys, console.out, text); err != 0) {
      say_lost(sys, console, what, err);
      lost = true;
    }
  };
  put(sitecalc::summary_header(site.depths), "the summary's header line");
  for (const std::string& file : files) try {
      const check::Result r = check::check_file(file, shared, sys, {site, false});
      const int file_status = r.status;
      status = std::max(status, file_status);
      const int count = static_cast<int>(std::min<std::size_t>(r.findings.size(), 1u << 30));
      put(r.site.computed ? sitecalc::summary_line(file, r.site.figures, r.site.units, count, file_status)
                          : sitecalc::summary_line_without_figures(file, count, file_status, site.depths),
          "the summary of " + file);
      // Memory that ran out in the check's run is no fault of the file: said as a check says it.
      if (r.read.stop && r.read.stop->ended.diagnostic.number() == recio::Diagnostic::kOutOfMemoryNumber)
        (void)check_out_of_memory(sys, console);
    } catch (const std::bad_alloc&) {
      status = std::max(status, check_out_of_memory(sys, console));
    }
  return lost ? std::max(status, kLostOutput) : status;
}

}  // namespace

int summary_files(const std::vector<std::string>& files, const recio::Console& console, recio::System& sys,
                  const check::SiteOptions& site) {
  // Memory that runs out before or after the files' own checks (the shared standard input, a header).
  try {
    return summary_files_unguarded(files, console, sys, site);
  } catch (const std::bad_alloc&) {
    return check_out_of_memory(sys, console);
  }
}

}  // namespace stackgen
