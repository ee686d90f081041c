// `stackgen --vary N [options] FILE.ctl`: a suite of N randomised realisations of the site of a
// control file by the layering and velocity model of Toro (1995) (src/suite/toro.h), written into a
// folder, each realisation converted in-process as the batch mode converts (cli/batch.h).
//
//   stackgen --vary 100 --seed 7 examples/stackgen.ctl
//       -> examples/stackgen-suite/ with stackgen-000001.txt (the model), .ctl (the control file
//          naming it and stackgen-000001.out), .out (its conversion) ... stackgen-000100.*,
//          suite.csv (one row each) and suite.svg; on standard output "stackgen: examples/stackgen-suite:
//          realisations 1-100 of examples/stackgen.ctl, seed 7, model usgs-b (the USGS class of the
//          base's Vs30, 399.3 m/s), layering toro: 100 written, 100 converted with status 0"; status 0
//   stackgen --vary 10 --first 51 --seed 7 --into part examples/stackgen.ctl
//       -> part/stackgen-000051.* ... -000060.*, byte for byte those of the suite above
//   stackgen --vary 0 a.ctl          -> "stackgen: --vary takes a number of realisations from 1 to
//                                       10000000: '0'"; status 2, nothing written
//   the same command again, after a kill -> the realisations already whole are kept, the rest made
//
// The base's control file names its model file from its own folder (examples/model.txt above), as
// the realisations' control files name theirs from the suite's folder.
//
// Options (each also as --opt=value): --into DIR, --force, --seed S (0 to 2^64 - 1, default 1),
// --vs-model NAME|custom:SIGMA,RHO0,DELTA,RHO200,Z0,B (default: the USGS class of the base's Vs30),
// --layering toro|keep, --truncate K (standard normals beyond +-K redrawn), --vs-limits MIN,MAX (m/s;
// default: no layer faster than the halfspace), --first K (default 1).
//
// Refused, with nothing written (status 8): a base that does not check clean (stackgen --check), with
// a layer of no thickness or a Vs not above 0; a folder that is a file or holds files of another
// suite (without --force); a file of the suite that would be an input. Exit status: 0 every
// realisation converted with status 0; otherwise the highest status of the conversions, 8 a
// refusal, 12 a file that cannot be written, 2 a usage error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "recio/console.h"
#include "recio/system.h"

namespace stackgen {

// The suite the settings ask for (cli/options.h parses them).
int vary_command(const VarySettings& settings, const recio::Console& console, recio::System& sys);

// The command as parsed: the suite, its --help, or its usage error.
int run_vary(const Command& command, const recio::Console& console, recio::System& sys);

}  // namespace stackgen
