// The check's one pipeline (check/result.h): what was read, then the passes, then the figures.
#include "check/result.h"
#include "check/site_adaptor.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace stackgen::check {
namespace {

// A check of 9999 layers makes and frees a dozen vectors of 0.5 to 3 MB (the READs, their fields, the
// site's input, the model, the figures). Above glibc's mmap threshold (128 KiB, rising only to the
// largest block freed so far) each is mapped and unmapped on its own, and every page of each new one
// is a page fault: some 4100 of them, a quarter of --summary's time. With a threshold of 32 MiB and the
// heap kept up to 64 MiB the blocks come from the heap, and a block freed is used again (--summary:
// 4100 -> 3400 page faults, the peak unchanged). Nothing else changes; elsewhere than glibc, nothing.
void keep_freed_blocks() {
#if defined(__GLIBC__)
  static const bool once = [] {
    constexpr int kMmapThreshold = 32 << 20, kTrimThreshold = 64 << 20;
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    return true;
  }();
  (void)once;
#endif
}

}  // namespace

Result check_file(const std::string& control, const recio::Console& console, recio::System& sys,
                  const CheckOptions& options) {
  keep_freed_blocks();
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
