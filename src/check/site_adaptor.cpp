// The adaptor of the site's findings to the check's collection: each READ is taken by its statement
// (`Read::is(Stmt::...)`) and each value by its field's name, so that this file knows the program
// only through program/statement_table.h.
#include "check/site_adaptor.h"

#include <algorithm>

#include "check/finder.h"
#include "check/site_findings.h"
#include "recio/names.h"

namespace stackgen::check::site_check {
namespace {

// The item of a statement that reads `name` (the entry's field count when none does).
std::size_t item_of(const Read& r, stackgen::Field name) {
  const std::size_t n = fields_in(*r.entry);
  for (std::size_t i = 0; i < n; ++i)
    if (r.entry->fields[i] == name) return i;
  return n;
}

// The field of `name` as the READ cut it; a field it did not reach stands where the statement's
// format lays it out, blank.
Field field_of(const Read& r, stackgen::Field name) {
  Field f;
  const std::size_t item = item_of(r, name);
  if (r.entry->format != nullptr && item < static_cast<std::size_t>(r.entry->format->slot_count())) {
    const recio::Slot& slot = r.entry->format->slot(static_cast<int>(item));
    f.first = static_cast<std::size_t>(slot.column) + 1;
    f.last = static_cast<std::size_t>(slot.column + slot.w);
  }
  f.blank = true;
  // The READ's field of the item (each item once: check::Read::fields).
  const check::Field* found = finding::field_of(r, item);
  if (found != nullptr) {
    const check::Field& x = *found;
    const std::string_view line = r.records[x.record].text;
    f.first = x.start + 1;
    f.last = x.start + x.width;
    f.text = x.text;
    f.stored = x.stored;
    f.value = x.kind == ValueKind::Int ? x.i : x.r;
    f.blank = x.text.find_first_not_of(' ') == std::string::npos;
    f.beyond_end = x.start >= line.size();
  }
  return f;
}

Line line_of(const Record& r) { return Line{r.file, r.line, r.text}; }

}  // namespace

Input input_of(const Collected& c) {
  Input in;
  in.control_file = c.control;
  in.stopped = c.stop.has_value();
  int layers = 0;
  std::size_t layer_reads = 0;
  for (const Read& r : c.reads) layer_reads += r.is(Stmt::Layer) ? 1 : 0;
  in.layers.reserve(layer_reads);
  for (const Read& r : c.reads) {
    if (r.records.empty() || !r.own() || r.entry == nullptr) continue;
    const Record& rec = r.records.front();
    if (r.file_kind() == FileKind::Model && in.model_file.empty()) in.model_file = rec.file;
    const bool stored = !r.fields.empty() && r.fields[0].stored;
    const stackgen::Field first = fields_in(*r.entry) > 0 ? r.entry->fields[0] : stackgen::Field::None;
    switch (r.entry->id) {
      case Stmt::ModelName:
      case Stmt::OutputName:
      case Stmt::FirstTitle:
      case Stmt::SecondTitle:
        in.texts.push_back(
            TextEntry{stored, line_of(rec), field_info(first).length, std::string(field_info(first).name)});
        break;
      case Stmt::Pair1:
      case Stmt::Parameter2:
      case Stmt::LayerIndexPair:
      case Stmt::DampingOverride: {
        Entry e;
        e.present = !r.fields.empty() && r.fields.back().stored;
        e.file = rec.file;
        e.line = rec.line;
        e.line_text = rec.text;
        in.numbers.push_back(e);
        if (r.is(Stmt::DampingOverride) && stored) {
          const check::Field& f = r.fields[0];
          const Record& at = r.records[f.record];
          in.damping_override = Entry{true,
                                      std::string(at.file),
                                      at.line,
                                      f.start + 1,
                                      f.start + std::max<std::size_t>(f.width, 1),
                                      std::string(f.text),
                                      f.r,
                                      std::string(at.text)};
        } else if (r.is(Stmt::DampingOverride) && r.unset(0)) {
          // No value: the override keeps its 0, which replaces every layer's damping.
          const auto [a, b] = r.written_span();
          const Record& at = r.records.back();
          in.damping_override =
              Entry{true, std::string(at.file), at.line, a + 1, b + 1, "", 0, std::string(at.text), true};
          in.damping_override.text = std::string(at.text.substr(a, at.text.empty() ? 0 : b + 1 - a));
        }
        break;
      }
      case Stmt::ModelHead:
        in.head = line_of(rec);
        in.halfspace = {field_of(r, stackgen::Field::HalfspaceVs),
                        field_of(r, stackgen::Field::HalfspaceDensity)};
        break;
      case Stmt::LayerCount:
        in.count_line = line_of(rec);
        in.count = field_of(r, stackgen::Field::LayerCount);
        in.count_value = static_cast<std::int64_t>(in.count.value);
        break;
      case Stmt::Layer: {
        LayerLine l;
        l.number = ++layers;
        l.line = line_of(rec);
        l.fields = {field_of(r, stackgen::Field::Thickness), field_of(r, stackgen::Field::Vs),
                    field_of(r, stackgen::Field::Density), field_of(r, stackgen::Field::Damping)};
        in.layers.push_back(std::move(l));
        break;
      }
      default:
        break;
    }
  }
  // A READ of a layer line that found the end of the file.
  if (c.stop && c.stop->ended.diagnostic.number() == recio::Diagnostic::kEndOfFileNumber &&
      !c.stop->ended.statements.empty()) {
    const StatementEntry* stopped = find_statement(c.stop->ended.statements.back());
    if (stopped != nullptr && stopped->id == Stmt::Layer) {
      in.ended_in_layers = true;
      in.end_line = c.stop->line + 1;
    }
  }
  for (const Record& r : c.unread.following) in.after.push_back(line_of(r));
  in.control_bytes = c.control_bytes;
  in.model_bytes = c.model_bytes;
  return in;
}

std::vector<Warning> with_site_findings(const Collected& c, std::vector<Warning> found) {
  std::vector<Finding> site = findings(input_of(c));
  // An older finding is replaced by its code and place, never by its text.
  const auto replaces = [](const Supersedes& s, const Warning& w) {
    return s.file == w.file && (s.line == 0 || s.line == w.line) && (s.column == 0 || s.column == w.column) &&
           (s.code.empty() || w.code == s.code);
  };
  const auto replaced = [&](const Warning& w) {
    for (Finding& f : site)
      for (const Supersedes& s : f.supersedes)
        if (replaces(s, w)) {
          // What the value as written does to the output, said once, in the finding of its cause.
          if (w.overflow) f.text += "; as written, " + overflow_text(*w.overflow);
          return true;
        }
    return false;
  };
  found.erase(std::remove_if(found.begin(), found.end(), replaced), found.end());
  // The site's first: at the same place, a finding stands before the check's older warnings.
  std::vector<Warning> all = std::move(site);
  all.insert(all.end(), found.begin(), found.end());
  // In the order of the files as the conversion reads them, then by line and column.
  std::vector<std::string> files{c.control};
  for (const Read& r : c.reads)
    for (const Record& rec : r.records)
      if (std::find(files.begin(), files.end(), rec.file) == files.end()) files.emplace_back(rec.file);
  const auto rank = [&](const Warning& w) {
    return std::find(files.begin(), files.end(), w.file) - files.begin();
  };
  std::stable_sort(all.begin(), all.end(), [&](const Warning& x, const Warning& y) {
    if (rank(x) != rank(y)) return rank(x) < rank(y);
    if (x.line != y.line) return x.line < y.line;
    return x.column < y.column;
  });
  return all;
}

}  // namespace stackgen::check::site_check
