// The check's one pipeline (check/result.h): what was read, then the passes, then the figures.
#include "check/result.h"
#include "check/site_adaptor.h"

namespace stackgen::check {

Result check_file(const std::string& control, const recio::Console& console, recio::System& sys,
                  const CheckOptions& options) {
  Result r;
  r.read = collect(control, console, sys);
  r.read.control_defaulted = options.defaulted;
  r.options = options.site;
  r.findings = site_check::with_site_findings(r.read, warnings(r.read));
  r.model = model_of(r.read);
  r.site = site_of(r.read, r.model, options.site);
  for (Warning& w : frequency_warnings(r.site, options.site)) r.findings.push_back(std::move(w));
  r.stop = stop_of(r.read);
  r.status = status_of(r.read, r.findings);
  return r;
}

}  // namespace stackgen::check
