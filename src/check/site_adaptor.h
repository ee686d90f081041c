// The one seam between the check's collection (check/check.h) and the site's findings
// (check/site_findings.h): what was read turned into the site's plain input, and the findings turned
// into the check's warnings, replacing the older warnings they supersede.
//
//   input_of(collected)                      -> Input: the layer lines with their fields, line 2,
//                                               the count, the titles, section 8, the files' bytes
//   with_site_findings(collected, found)     -> found without the density-implausible warning at the
//                                               density of a swap (named by its code and place), with
//                                               "the Vs ... and the density ... look swapped"
#pragma once

#include <vector>

#include "check/check.h"
#include "check/site_input.h"

namespace stackgen::check::site_check {

// The files' bytes are those the run read (Collected::control_bytes, model_bytes): `c` must outlive
// the input, which views them.
Input input_of(const Collected& c);

// The warnings of the check with the site's findings added and those they replace taken out, in the
// check's order (the files as read, then line and column).
std::vector<Warning> with_site_findings(const Collected& c, std::vector<Warning> found);

}  // namespace stackgen::check::site_check
