// `stackgen --summary FILE.ctl...`: each control file checked as --check does it, and one CSV line of
// its site quantities, its count of warnings and its status written below a header line, for a
// spreadsheet over a whole project. Writes nothing but those lines, and no file at all; a prompt for a
// blank name goes to standard error. A run that would stop has its status and no figures.
//
//   summary_files({"a.ctl", "b.ctl"}, console) ->
//     file,layers,H_m,Vs30_m_s,ASCE7-16,ASCE7-22,EN1998-1,T0_s,fmax_min_Hz,units,warnings,status
//     a.ctl,3,24.50,399.3,C,CD,B,0.292,9.38,trusted,0,0
//     b.ctl,,,,,,,,,,0,8
//   the status: the highest of the checks'; 12 when standard output does not take the lines
#pragma once

#include <string>
#include <vector>

#include "check/check.h"
#include "recio/console.h"
#include "recio/system.h"

namespace stackgen {

int summary_files(const std::vector<std::string>& files, const recio::Console& console,
                  recio::System& sys = recio::native_system(), const check::SiteOptions& site = {});

}  // namespace stackgen
