// The one seam between the check's collection (check/check.h) and the site's findings
// (check/site_findings.h): what was read turned into the site's plain input, and the findings turned
// into the check's warnings, replacing the older warnings they supersede.
//
//   input_of(collected, sys)                 -> Input: the layer lines with their fields, line 2,
//                                               the count, the titles, section 8, the files' bytes
//   with_site_findings(collected, found, sys) -> found without "density 0.14 < 1.0" of a swap,
//                                               with "the Vs ... and the density ... look swapped"
#pragma once

#include <vector>

#include "check/check.h"
#include "check/site_input.h"
#include "recio/system.h"

namespace stackgen::check::site_check {

// The files' bytes are read through `sys` (regular files only, as the check reads unread lines).
Input input_of(const Collected& c, recio::System& sys);

// The warnings of the check with the site's findings added and those they replace taken out, in the
// check's order (the files as read, then line and column).
std::vector<Warning> with_site_findings(const Collected& c, std::vector<Warning> found, recio::System& sys);

}  // namespace stackgen::check::site_check
