/*
 * Turns an already computed transfer function into CSV text and hands it to the shared checked
 * writer, after refusing with status 8 when the site or the function has no result.
 */
#include "cli/transfer_csv.h"

#include "site/site_text.h"
#include "site/transfer.h"

namespace stackgen {

bool looks_like_transfer_csv(std::string_view head) {
  // The whole header must lie within `head`: one cut short inside it does not match.
  return head.empty() || head.starts_with(sitecalc::transfer_csv_header());
}

check::WriteResult write_transfer_csv(const std::string& path, const check::SiteOf& site,
                                      const sitecalc::Transfer& whole,
                                      const std::vector<check::KeptFile>& kept, recio::System& sys) {
  if (!site.computed)
    return {8,
            path + ": no transfer function is written: the conversion would stop before its model is read"};
  const sitecalc::SiteFigures& f = site.figures;
  if (!whole.computed) {
    // A negative `issue` means none was recorded, so the index is tested before it is used; the
    // general reason comes last.
    const std::string why = f.f0.issue >= 0         ? sitecalc::describe(f.issues[f.f0.issue])
                            : f.frequencies.empty() ? "no layer above the halfspace"
                                                    : "a value keeps it from being computed";
    return {8, path + ": no transfer function is written: " + why};
  }
  // The two texts word the writer's refusals, and the function decides whether an existing file
  // may be replaced.
  static constexpr check::CheckedKind kTransfer{"the transfer function",
                                                "a transfer function written by stackgen --check --transfer",
                                                looks_like_transfer_csv};
  return check::write_checked_file(path, sitecalc::transfer_csv(whole), kTransfer, kept, sys);
}

}  // namespace stackgen
