// The check of one control file, as one result: check_file reads the control file and the model once
// (the conversion run on a platform that writes nothing, check/check.h's collect) and puts together
// everything the check's modes show. `--check` (text and JSON), `--summary`, `--strict`,
// `--check --table` and `--check --svg` only render it.
//
//   check_file("stackgen.ctl", console, sys, {})
//     -> Result{read: the entries and fields as read (Collected),
//               model: layers 1..N with their places (file, line, columns from 1), the halfspace,
//               site: Vs30, the classes, T0 ... with each value's place (site_figures.h),
//               findings: [{code "damping-percent", model.txt:8:101, layer 2, "layer 2: the damping
//                           ...; write 0.06 if 3 % is meant", edits, supersedes}, ...],
//               stop: "model.txt:10:1: layer 4 (line 10): the file ends ..." or none,
//               status: 0 clean, 1 findings only, the diagnostic's status when the run would stop}
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "check/check.h"
#include "check/site_figures.h"

namespace stackgen::check {

struct CheckOptions {
  SiteOptions site;        // --vs-depth, --fmax
  bool defaulted = false;  // no control file was named: the default name is checked
};

struct Result {
  Collected read;                 // what the run read and wrote, the stop as the unit table had it
  Model model;                    // the model as the output file would have it
  SiteOf site;                    // the site figures (computed = false when the run would stop)
  SiteOptions options;            // what they were computed with
  std::vector<Warning> findings;  // in the order of the files as read, then line and column
  std::optional<Warning> stop;    // the diagnostic that would stop the conversion, in the user's terms
  int status = 0;
};

// The passes run over what was read, in order: the check's warnings of each statement (finder.h),
// the site's findings (site_adaptor.h: damping, depths, units, shifts, counts, encodings), which
// replace the older ones they name, then --fmax's (frequency_warnings).
Result check_file(const std::string& control, const recio::Console& console, recio::System& sys,
                  const CheckOptions& options = {});

// The renderers: the text --check prints, and the JSON report (json_report.h).
std::string report_text(const Result& r);

}  // namespace stackgen::check
