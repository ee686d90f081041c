// `stackgen --check FILE...` on the command line: each control file checked (check/check.h), its
// report on standard output, and the picture (check/check_picture.h) when asked for.
#include "cli/check_command.h"

#include <algorithm>
#include <cstring>

#include "check/check.h"
#include "check/check_picture.h"
#include "check/json_report.h"
#include "check/profile_svg.h"
#include "check/site_figures.h"
#include "cli/messages.h"
#include "recio/names.h"
#include "site/site_text.h"

namespace stackgen {

using check::Collected;
using check::KeptFile;
using check::Named;
using check::PictureResult;
using check::Read;
using check::Warning;

namespace {

// The files of the checked run that the picture may not replace: every control file of the command,
// the model file as soon as section 1 names it, the output file, and every name the run opened or
// would create (a name answered at a prompt included), whether it exists yet or not.
std::vector<KeptFile> kept_files(const std::vector<std::string>& files, const Collected& c) {
  std::vector<KeptFile> kept;
  auto keep = [&](const std::string& name, const std::string& role) {
    if (name.empty()) return;
    for (const KeptFile& k : kept)
      if (k.name == name) return;
    kept.push_back({name, role});
  };
  for (const std::string& f : files) keep(f, "the control file");
  for (const Read& r : c.reads)
    if ((r.is(Stmt::ModelName) || r.is(Stmt::OutputName)) && r.own() && !r.fields.empty() &&
        r.fields[0].stored)
      keep(std::string(recio::trim_blanks(r.fields[0].t)),
           r.is(Stmt::ModelName) ? "the model file" : "the output file");
  keep(c.output, "the output file");
  for (const Named& n : c.named) {
    const FileKind kind = n.entry != nullptr ? n.entry->file : FileKind::Control;
    keep(n.name, kind == FileKind::Output  ? "the output file"
                 : kind == FileKind::Model ? "the model file"
                                           : "the control file");
  }
  for (const std::string& t : c.touched) keep(t, "a file the run reads or writes");
  return kept;
}

}  // namespace

int check_files(const std::vector<std::string>& files, const recio::Console& console, recio::System& sys,
                const std::string& svg, const check::SiteOptions& site, bool json) {
  SharedInput input(console);  // one standard input for all checks (see convert_files)
  recio::Console shared = input.console;
  if (json) shared.out = console.err;  // a prompt for a blank name stays out of the JSON lines
  int status = 0;
  bool lost = false;  // a report that standard output did not take: said once
  for (const std::string& file : files) {
    const Collected c = check::collect(file, shared, sys);
    std::vector<Warning> found = check::warnings(c);
    const check::SiteOf figures = check::site_of(c, check::model_of(c), site);
    for (Warning& w : check::frequency_warnings(figures)) found.push_back(std::move(w));
    const std::optional<Warning> stop = check::stop_of(c);
    const std::string report =
        json ? check::report_json(c, found, stop, site) : check::report_text(c, found, stop, site);
    if (int err = recio::write_all(sys, console.out, recio::console_text(report)); err != 0 && !lost) {
      say(sys, console, "standard output: the report of " + file + " is lost (" + std::strerror(err) + ")");
      lost = true;
    }
    if (lost) status = std::max(status, kLostOutput);
    status = std::max(status, check::status_of(c, found));
    if (svg.empty()) continue;
    Profile profile = check::profile_of(check::model_of(c), found, stop);
    if (figures.computed) profile.caption = sitecalc::site_caption(figures.figures, figures.units);
    const PictureResult picture = check::write_picture(svg, profile_svg(profile), kept_files(files, c), sys);
    if (picture.status != 0) {
      say(sys, console, picture.message);
      status = std::max(status, picture.status);
    }
  }
  return status;
}

}  // namespace stackgen
