// `stackgen --check FILE...` on the command line: each control file checked (check/check.h), its
// report on standard output, and the picture (check/check_picture.h) when asked for.
#include "cli/check_command.h"

#include <algorithm>
#include <new>

#include "check/check.h"
#include "check/check_picture.h"
#include "check/json_report.h"
#include "check/profile_svg.h"
#include "check/report.h"
#include "check/result.h"
#include "check/site_figures.h"
#include "check/transfer_svg.h"
#include "cli/check_table.h"
#include "cli/messages.h"
#include "cli/transfer_csv.h"
#include "recio/names.h"
#include "site/site_text.h"

namespace stackgen {

using check::PictureResult;

int check_out_of_memory(recio::System& sys, const recio::Console& console) {
  (void)recio::write_all(sys, console.err, recio::kOutOfMemoryText);
  (void)recio::write_all(sys, console.err, recio::kTextLineEnd);
  return static_cast<int>(recio::Severity::Serious);
}

namespace {

int check_files_unguarded(const std::vector<std::string>& files, const recio::Console& console,
                          recio::System& sys, const std::string& svg, const std::string& table,
                          const check::SiteOptions& site, bool json, bool defaulted, bool picture_file_units,
                          const std::string& transfer) {
  // Standard output closed when the command began (`>&-`): the check's run puts the null device in
  // its place, where the report would be lost without a word; it is lost, and said so.
  recio::FileInfo out_info;
#ifdef _WIN32
  const bool out_closed = false;  // a console or pipe handle's information is no file's there: not asked
  (void)out_info;
#else
  const bool out_closed = sys.fstat(console.out, out_info) == EBADF;
#endif
  SharedInput input(console);  // one standard input for all checks (see convert_files)
  recio::Console shared = input.console;
  shared.out = console.err;  // a prompt for a blank name stays out of the report (text or JSON lines)
  int status = 0;
  bool lost = false;  // a report that standard output did not take: said once
  for (const std::string& file : files) try {
      const check::Result r = check::check_file(file, shared, sys, {site, defaulted});
      // The report, the JSON one in parts as it is written; a part standard output refuses ends it.
      int err = out_closed ? EBADF : 0;
      const auto put = [&](std::string_view part) {
        if (err == 0) err = recio::write_console_text(sys, console.out, part);
      };
      if (json) {
        check::write_report_json(r, put);
      } else {
        text::Out out(put);
        check::write_report_text(r, out);
        out.flush();
      }
      if (err != 0 && !lost) {
        say_lost(sys, console, "the report of " + file, err);
        lost = true;
      }
      if (lost) status = std::max(status, kLostOutput);
      status = std::max(status, r.status);
      if (!table.empty()) {
        const check::WriteResult written =
            write_check_table(table, r.read, r.model, check::kept_files(files, r.read), sys);
        if (written.status != 0) {
          say(sys, console, written.message);
          status = std::max(status, written.status);
        }
      }
      // The whole transfer function, only for the CSV and the picture's panel (site/site.h).
      const sitecalc::Transfer whole = (!transfer.empty() || !svg.empty()) && r.site.computed
                                           ? sitecalc::whole_transfer(r.site.model, r.site.figures)
                                           : sitecalc::Transfer{};
      if (!transfer.empty()) {  // --transfer FILE.csv: the transfer function (cli/transfer_csv.h)
        const check::WriteResult written =
            write_transfer_csv(transfer, r.site, whole, check::kept_files(files, r.read), sys);
        if (written.status != 0) {
          say(sys, console, written.message);
          status = std::max(status, written.status);
        }
      }
      if (svg.empty()) continue;
      Profile profile = check::profile_of(r.model, r.findings, r.stop);
      if (picture_file_units) profile.units = PictureUnits::File;
      if (r.site.computed) {
        profile.caption = sitecalc::site_caption(r.site.figures, r.site.units);
        // The third panel: the transfer function, f0 marked (check/transfer_svg.h).
        profile.extra_panel = [&](const PanelBox& b) {
          return transfer_panel_svg(whole, r.site.figures.f0.known ? r.site.figures.f0.value : 0,
                                    {b.x, b.y, b.width, b.height});
        };
      }
      const PictureResult picture =
          check::write_picture(svg, profile_svg(profile), check::kept_files(files, r.read), sys);
      if (picture.status != 0) {
        say(sys, console, picture.message);
        status = std::max(status, picture.status);
      }
    } catch (const std::bad_alloc&) {
      status = std::max(status, check_out_of_memory(sys, console));
    }
  return status;
}

}  // namespace

int check_files(const std::vector<std::string>& files, const recio::Console& console, recio::System& sys,
                const std::string& svg, const std::string& table, const check::SiteOptions& site, bool json,
                bool defaulted, bool picture_file_units, const std::string& transfer) {
  // Memory that runs out before or after the files' own checks (the shared standard input, a header).
  try {
    return check_files_unguarded(files, console, sys, svg, table, site, json, defaulted, picture_file_units,
                                 transfer);
  } catch (const std::bad_alloc&) {
    return check_out_of_memory(sys, console);
  }
}

}  // namespace stackgen
