// The check's warnings: one pass over the statements read, each handed to the checks of its file
// (control_warnings.cpp, model_warnings.cpp), then the values that do not fit the output file's
// columns; the texts values and places are shown in; the warnings in the order of the files.
// Pure functions over what was collected.
#include <algorithm>
#include <charconv>
#include <map>
#include <tuple>
#include <utility>

#include "check/check.h"
#include "check/finder.h"
#include "check/site_findings.h"
#include "recio/names.h"

namespace stackgen::check::finding {

using stackgen::Stmt;

std::vector<Warning> Finder::run() {
  int layers = 0;
  for (const Read& r : c_.reads) {
    if (r.entry == nullptr) continue;  // a READ of no statement in the table: nothing to say
    if (r.is(Stmt::Layer)) ++layers;
    layer_ = r.is(Stmt::Layer) ? layers : r.is(Stmt::ModelHead) ? kHalfspace : kNoLayer;
    set_where(r, layers);
    if (!complete(r)) {
      // The READ that stops the conversion: its diagnostic is the report's end; a tab in its line
      // is the likely cause and is said here.
      if (is_fixed_columns(r) && !r.records.empty()) tab_in_line(r);
      continue;
    }
    not_finite(r);
    if (r.entry->action == stackgen::Action::ReadList) {
      free_form(r);
    } else if (!is_fixed_columns(r)) {  // a name or a title
      if (field_info(r.entry->fields[0]).length == kNameLength) {
        name_cut(r);
        name_with_note(r);
      } else {
        title_cut(r);
      }
    } else if (!warn_columns(r)) {
      // A line with a tab has its values in its warning; those of each field would repeat them.
      for (std::size_t i = 0; i < fields_in(*r.entry); ++i)
        if (const int d = decimals_of(r, i); d >= 0) implied_decimals(r, i, d);
      for (std::size_t i = 0; i < fields_in(*r.entry); ++i) {
        const stackgen::Field f = r.entry->fields[i];
        if (f == stackgen::Field::HalfspaceVs || f == stackgen::Field::HalfspaceDensity ||
            f == stackgen::Field::Thickness || f == stackgen::Field::Vs || f == stackgen::Field::Density)
          positive(r, i);
        if (f == stackgen::Field::HalfspaceVs || f == stackgen::Field::Vs) plausible_vs(r, i);
        if (f == stackgen::Field::HalfspaceDensity || f == stackgen::Field::Density) plausible_density(r, i);
      }
    }
  }
  layer_ = kNoLayer;
  unread_lines();
  model_not_read();
  asterisks();
  return std::move(out_);
}

void Finder::add(std::string_view code, const Record& rec, std::size_t column0, const std::string& text) {
  Warning w;
  w.file = rec.file;
  w.line = rec.line;
  w.column = column0 + 1;
  w.text = (on_layer_ ? "layer " + std::to_string(where_layer_) : std::string(where_)) + ": " + text;
  w.code = std::string(code);
  w.layer = layer_;
  out_.push_back(std::move(w));
}

const Read* Finder::last_read(Stmt statement) const {
  const Read* found = nullptr;
  for (const Read& r : c_.reads)
    if (r.is(statement) && r.own()) found = &r;
  return found;
}

const Read* Finder::nth_read(Stmt statement, int n) const {
  for (const Read& r : c_.reads)
    if (r.is(statement) && --n == 0) return &r;
  return nullptr;
}

// The last READ of the statement's own that read `field`, and the field's item there.
std::pair<const Read*, std::size_t> Finder::last_reading(stackgen::Field field) const {
  for (auto it = c_.reads.rbegin(); it != c_.reads.rend(); ++it) {
    if (it->entry == nullptr || !it->own() || !it->entry->reads()) continue;
    for (std::size_t i = 0; i < fields_in(*it->entry); ++i)
      if (it->entry->fields[i] == field) return {&*it, i};
  }
  return {nullptr, 0};
}

void Finder::asterisks() {
  for (const Written& w : c_.written) {
    if (w.entry == nullptr || w.item >= fields_in(*w.entry)) continue;
    const stackgen::Field written = w.entry->fields[w.item];
    const int layer = w.layer;
    if (w.kind == ValueKind::Text || w.text.find_first_not_of('*') != std::string::npos) continue;
    // The field read that the value written comes from (program/stackgen.cpp): the same field, but
    // for the third value (the override when it is above 0) and the damping written (the override
    // unless it is negative), and a layer's fields come from that layer's line.
    const Read* r = nullptr;
    std::size_t item = 0;
    switch (written) {
      case stackgen::Field::LayerNumber:
        break;
      case stackgen::Field::ThirdValue: {
        const auto [pair, at] = last_reading(stackgen::Field::ThirdValueOverride);
        const Field* override_field = pair != nullptr ? field_of(*pair, at) : nullptr;
        std::tie(r, item) = override_field != nullptr && override_field->r > 0.0f
                                ? std::pair{pair, at}
                                : last_reading(stackgen::Field::ThirdValue);
        break;
      }
      case stackgen::Field::DampingWritten: {
        const auto [damping, at] = last_reading(stackgen::Field::DampingOverride);
        const Field* d = damping != nullptr ? field_of(*damping, at) : nullptr;
        if (damping != nullptr && !(d != nullptr && d->r < 0.0f)) {
          std::tie(r, item) = std::pair{damping, at};
        } else {
          r = nth_read(Stmt::Layer, layer);
          item = 3;
          if (r != nullptr)
            for (std::size_t i = 0; i < fields_in(*r->entry); ++i)
              if (r->entry->fields[i] == stackgen::Field::Damping) item = i;
        }
        break;
      }
      case stackgen::Field::Thickness:
      case stackgen::Field::Vs:
      case stackgen::Field::Density:
        r = nth_read(Stmt::Layer, layer);
        if (r != nullptr)
          for (std::size_t i = 0; i < fields_in(*r->entry); ++i)
            if (r->entry->fields[i] == written) item = i;
        break;
      default:
        std::tie(r, item) = last_reading(written);
        break;
    }
    if (r == nullptr || r->records.empty()) continue;
    const Field* f = field_of(*r, item);
    layer_ = r->is(Stmt::Layer) ? layer : r->is(Stmt::ModelHead) && item < 2 ? kHalfspace : kNoLayer;
    set_where(*r, layer);
    const std::string value = f != nullptr ? "the " + std::string(r->item_name(item)) + " " + read_as(*f)
                                           : "the " + std::string(r->item_name(item));
    const std::string output = c_.output.empty() ? "the output file" : c_.output;
    Overflow overflow{w.line, output, w.text};
    add("value-does-not-fit", f != nullptr ? r->records[f->record] : r->records.front(),
        f != nullptr ? f->start : 0,
        value + " does not fit the " + std::to_string(w.width) + " columns the output file gives it: " +
            overflow_text(overflow) + "; check the value and its unit");
    out_.back().overflow = std::move(overflow);
  }
}

}  // namespace stackgen::check::finding

namespace stackgen::check {

using finding::complete;
using finding::field_of;
using finding::Finder;

std::string overflow_text(const Overflow& o) {
  return "line " + std::to_string(o.line) + " of " + o.output + " would hold " + quoted(o.text);
}

std::string number_text(float v) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : "?";
}

std::string field_value(const Field& f) {
  switch (f.kind) {
    case ValueKind::Int:
      return std::to_string(f.i);
    case ValueKind::Real:
      return number_text(f.r);
    case ValueKind::Text:
      break;
  }
  const std::size_t a = f.t.find_first_not_of(' ');
  return quoted(a == std::string::npos ? ""
                                       : std::string_view(f.t).substr(a, f.t.find_last_not_of(' ') - a + 1));
}

std::string quoted(std::string_view text) { return quoted(text, text.size()); }

std::string quoted(std::string_view text, std::size_t length) {
  const bool cut = length > kQuotedLength;
  if (cut) text = text.substr(0, kQuotedLength);
  // A control character, a blank of another encoding or a byte that is no UTF-8 is shown escaped.
  const std::string s = "\"" + site_check::escaped(text, true);
  return s + (cut ? "\"... (" + std::to_string(length) + " characters)" : "\"");
}

std::string columns_text(std::size_t start, std::size_t width) {
  if (width <= 1) return std::to_string(start + 1);
  return std::to_string(start + 1) + "-" + std::to_string(start + width);
}

std::vector<Warning> warnings(const Collected& c) {
  std::vector<Warning> found = Finder(c).run();
  // In the order of the files as the conversion reads them, then by line and column.
  std::vector<std::string> files;
  for (const Read& r : c.reads)
    for (const Record& rec : r.records)
      if (std::find(files.begin(), files.end(), rec.file) == files.end()) files.emplace_back(rec.file);
  auto rank = [&](const Warning& w) { return std::find(files.begin(), files.end(), w.file) - files.begin(); };
  std::stable_sort(found.begin(), found.end(), [&](const Warning& x, const Warning& y) {
    if (rank(x) != rank(y)) return rank(x) < rank(y);
    if (x.line != y.line) return x.line < y.line;
    return x.column < y.column;
  });
  return found;
}

}  // namespace stackgen::check
