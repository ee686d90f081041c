// `stackgen --check --transfer FILE.csv [FILE.ctl]`: the transfer function of the layers the check
// read (site/transfer.h), one line per frequency, for a spreadsheet or a plot.
//
//   write_transfer_csv("tf.csv", site, whole, kept, sys)   whole = sitecalc::whole_transfer(...)
//     -> {0, ""}: tf.csv holds "frequency_Hz,surface_outcrop,surface_within\r\n0.1,1.00159,1.00159\r\n..."
//     -> {8, "site.csv: the transfer function would overwrite the model file site.csv"}
//     -> {8, "notes.csv: the transfer function would replace a file that is not a transfer function
//            written by stackgen --check --transfer"} (an empty file may be replaced)
//     -> {8, "tf.csv: no transfer function is written: the conversion would stop"}
//
// The file goes where the picture and the table would (check/output_target.h): never over a file of
// the checked run, never over an existing file that is neither empty nor one this command wrote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/output_target.h"
#include "check/site_figures.h"
#include "recio/system.h"
#include "site/transfer.h"

namespace stackgen {

// Whether the first bytes of a file are those of a transfer function this command writes, or empty.
bool looks_like_transfer_csv(std::string_view head);

// `whole`: the whole function of the site's model (sitecalc::whole_transfer(site.model, site.figures)).
check::WriteResult write_transfer_csv(const std::string& path, const check::SiteOf& site,
                                      const sitecalc::Transfer& whole,
                                      const std::vector<check::KeptFile>& kept, recio::System& sys);

}  // namespace stackgen
