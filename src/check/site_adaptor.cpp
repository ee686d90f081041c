// The adaptor of the site's findings to today's collection of the check. The statement numbers are
// those of the main program (driver/stackgen.cpp); this file is the only one of the site's that
// knows them.
#include "check/site_adaptor.h"

#include <algorithm>

#include "check/site_findings.h"
#include "recio/file_unit.h"
#include "recio/names.h"

namespace stackgen::site {
namespace {

// The main program's statements that read what the site's findings look at.
constexpr int kModelName = 94, kOutputName = 100, kTitle1 = 114, kTitle2 = 123;
constexpr int kPair1 = 131, kParam2 = 138, kLayerIndex = 146, kOverride = 150;
constexpr int kModelHead = 163, kCount = 166, kLayer = 185;
constexpr int kFirstModelStatement = 160;
constexpr int kEndOfFile = 21;  // the diagnostic of a READ that finds the file's end

// A file's bytes, at most 16 MiB (a model file of 9999 layers is about 1.1 MB).
constexpr std::size_t kMaxBytes = 16u << 20;
std::string bytes_of(recio::System& sys, const std::string& name) {
  std::string out;
  recio::FileInfo info;
  if (name.empty() || sys.stat(name.c_str(), info) != 0 || !info.regular) return out;
  recio::Handle h = recio::kNoHandle;
  if (sys.open(name.c_str(), recio::Access::ReadOnly, h) != 0) return out;
  char buf[1 << 14];
  for (;;) {
    std::size_t got = 0;
    if (recio::read_some(sys, h, buf, sizeof buf, got) != 0 || got == 0 || out.size() > kMaxBytes) break;
    out.append(buf, got);
  }
  sys.close(h);
  return out;
}

Field field_of(const check::Read& r, std::size_t item, std::size_t first, std::size_t width) {
  Field f;
  f.first = first;
  f.last = first + width - 1;
  f.blank = true;
  for (const check::Field& x : r.fields) {
    if (x.item != item) continue;
    const std::string& line = r.records[x.record].text;
    f.first = x.start + 1;
    f.last = x.start + x.width;
    f.text = x.text;
    f.stored = x.stored;
    f.value = x.kind == recio::InItem::Int ? x.i : x.r;
    f.blank = x.text.find_first_not_of(' ') == std::string::npos;
    f.beyond_end = x.start >= line.size();
  }
  return f;
}

Line line_of(const check::Record& r) { return Line{r.file, r.line, r.text}; }

}  // namespace

Input input_of(const check::Collected& c, recio::System& sys) {
  Input in;
  in.control_file = c.control;
  in.stopped = c.stop.has_value();
  int layers = 0;
  for (const check::Read& r : c.reads) {
    if (r.records.empty() || r.inner != r.statement) continue;
    const check::Record& rec = r.records.front();
    if (r.statement >= kFirstModelStatement && in.model_file.empty()) in.model_file = rec.file;
    switch (r.statement) {
      case kModelName:
      case kOutputName:
      case kTitle1:
      case kTitle2: {
        const bool title = r.statement == kTitle1 || r.statement == kTitle2;
        const std::string what = r.statement == kModelName    ? "model-file name"
                                 : r.statement == kOutputName ? "output-file name"
                                 : r.statement == kTitle1     ? "first title"
                                                              : "second title";
        in.texts.push_back(TextEntry{!r.fields.empty() && r.fields[0].stored, line_of(rec),
                                     title ? std::size_t{80} : std::size_t{60}, what});
        break;
      }
      case kPair1:
      case kParam2:
      case kLayerIndex:
      case kOverride: {
        Entry e;
        e.present = !r.fields.empty() && r.fields.back().stored;
        e.file = rec.file;
        e.line = rec.line;
        e.line_text = rec.text;
        in.numbers.push_back(e);
        if (r.statement == kOverride && !r.fields.empty() && r.fields[0].stored) {
          const check::Field& f = r.fields[0];
          const check::Record& at = r.records[f.record];
          in.damping_override =
              Entry{true,   at.file, at.line, f.start + 1, f.start + std::max<std::size_t>(f.width, 1),
                    f.text, f.r,     at.text};
        }
        break;
      }
      case kModelHead:
        in.head = line_of(rec);
        in.halfspace = {field_of(r, 0, 23, 10), field_of(r, 1, 34, 10)};
        break;
      case kCount:
        in.count_line = line_of(rec);
        in.count = field_of(r, 0, 34, 4);
        in.count_value = static_cast<std::int64_t>(in.count.value);
        break;
      case kLayer: {
        LayerLine l;
        l.number = ++layers;
        l.line = line_of(rec);
        for (std::size_t i = 0; i < 4; ++i) l.fields[i] = field_of(r, i, 68 + 11 * i, 10);
        in.layers.push_back(std::move(l));
        break;
      }
      default:
        break;
    }
  }
  if (c.stop && c.stop->ended.diagnostic.number() == kEndOfFile && !c.stop->ended.statements.empty() &&
      c.stop->ended.statements.back() == kLayer) {
    in.ended_in_layers = true;
    in.end_line = c.stop->line + 1;
  }
  for (const check::Record& r : c.unread) in.after.push_back(line_of(r));
  in.control_bytes = bytes_of(sys, in.control_file);
  in.model_bytes = bytes_of(sys, in.model_file);
  return in;
}

std::vector<check::Warning> with_site_findings(const check::Collected& c, std::vector<check::Warning> found,
                                               recio::System& sys) {
  const std::vector<Finding> site = findings(input_of(c, sys));
  const auto replaced = [&](const check::Warning& w) {
    for (const Finding& f : site)
      for (const Supersedes& s : f.supersedes)
        if (s.file == w.file && (s.line == 0 || s.line == w.line) &&
            (s.column == 0 || s.column == w.column) && w.text.find(s.fragment) != std::string::npos)
          return true;
    return false;
  };
  found.erase(std::remove_if(found.begin(), found.end(), replaced), found.end());
  // The site's first: at the same place, a finding stands before the check's older warnings.
  std::vector<check::Warning> all;
  for (const Finding& f : site) all.push_back(check::Warning{f.file, f.line, f.column, f.text, f.layer, {}});
  all.insert(all.end(), found.begin(), found.end());
  found = std::move(all);
  // In the order of the files as the conversion reads them, then by line and column.
  std::vector<std::string> files{c.control};
  for (const check::Read& r : c.reads)
    for (const check::Record& rec : r.records)
      if (std::find(files.begin(), files.end(), rec.file) == files.end()) files.push_back(rec.file);
  const auto rank = [&](const check::Warning& w) {
    return std::find(files.begin(), files.end(), w.file) - files.begin();
  };
  std::stable_sort(found.begin(), found.end(), [&](const check::Warning& x, const check::Warning& y) {
    if (rank(x) != rank(y)) return rank(x) < rank(y);
    if (x.line != y.line) return x.line < y.line;
    return x.column < y.column;
  });
  return found;
}

}  // namespace stackgen::site
