// `stackgen --check --table FILE.csv [FILE.ctl]`: the layers the check read, as a table for a
// spreadsheet or a plot (table/table_writer.h), which --from-table reads back to the same model file.
//
//   table_name("site.csv"), table_name("SITE.CSV")   -> true;  table_name("site.ctl") -> false
//   write_check_table("site.csv", collected, model, kept, sys)
//     -> {0, ""}: site.csv holds "layer,name,top [m],...\r\n1,silty sand,0,4,4,0.18,180,...\r\n..."
//     -> {8, "site.csv: the table would overwrite the model file site.csv"}
//     -> {8, "notes.csv: the table would replace a file that is not a table written by stackgen
//            --check --table"} (an empty file may be replaced)
//     -> {8, "site.csv: no table is written: the conversion would stop before its model is read whole"}
//
// The table goes where the picture would: never over a file of the checked run, never over an
// existing file that is neither empty nor a table this command wrote (its first line is the table's
// header), written beside its target and renamed over it when whole (check/output_target.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "check/output_target.h"
#include "recio/system.h"

namespace stackgen {

// A table's name ends in ".csv", in any letter case: so that a control file or a model file named by
// mistake after --table is never taken for it.
bool table_name(std::string_view name);

// Whether the first bytes of a file are those of a table this command writes, or of an empty file.
bool looks_like_check_table(std::string_view head);

check::WriteResult write_check_table(const std::string& path, const check::Collected& c,
                                     const check::Model& model, const std::vector<check::KeptFile>& kept,
                                     recio::System& sys);

}  // namespace stackgen
