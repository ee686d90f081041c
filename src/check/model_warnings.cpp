// The warnings of fixed-column lines (the model file's head and layers, section 7 of the control file):
// a tab, a value beside its columns, a real without a decimal point, a value not above 0 or not
// plausible in the output's units; and the model lines after the last one read.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "check/finder.h"
#include "check/site_findings.h"
#include "recio/names.h"

namespace stackgen::check::finding {

using stackgen::Stmt;

// Whether the line holds a tab.
bool Finder::warn_columns(const Read& r) {
  const Record& rec = r.records.front();
  const std::string_view s = rec.text;
  const std::size_t tab = s.find('\t');
  if (tab != std::string::npos) {
    std::string fields;
    std::string values;
    for (const Field& f : r.fields) {
      fields += (fields.empty() ? "" : ", ") + columns_text(f.start, f.width);
      values += (values.empty() ? "" : ", ") + std::string(r.item_name(f.item)) + " " + field_value(f);
    }
    add("tab-in-line", rec, tab,
        "a tab in a fixed-column line: a tab is one column, so the values do not stand in the columns "
        "they seem to (read: " +
            values + "); replace the tabs by blanks and write each value in its columns (" + fields + ")");
  }
  // The columns the format passes over: before, between and after the fields.
  std::size_t a = 0;
  const Field* prev = nullptr;
  for (const Field& f : r.fields) {
    gap(r, rec, a, f.start, prev, &f);
    a = f.start + f.width;
    prev = &f;
  }
  gap(r, rec, a, std::max(a, s.size()), prev, nullptr);
  return tab != std::string::npos;
}

// The columns [a, b) passed over between `prev` and `next` (either may be absent).
void Finder::gap(const Read& r, const Record& rec, std::size_t a, std::size_t b, const Field* prev,
                 const Field* next) {
  if (b <= a) return;
  const std::string_view s = rec.text;
  auto holds = [&](std::size_t col) { return col < s.size() && !is_blank(s[col]); };
  auto shown = [&](std::size_t col) { return "'" + std::string(1, s[col]) + "'"; };
  if (b - a == 1 && next != nullptr) {  // one column, before a field or between two
    if (!holds(a)) return;
    std::string text = "column " + std::to_string(a + 1) + " is passed over ";
    text += prev != nullptr ? "between " + field_place(r, *prev) + " and " + field_place(r, *next)
                            : "before " + field_place(r, *next);
    text += ", but it holds " + shown(a) + "; read: ";
    if (prev != nullptr) text += std::string(r.item_name(prev->item)) + " " + read_as(*prev) + ", ";
    text += std::string(r.item_name(next->item)) + " " + read_as(*next);
    text += "; write each value inside its columns";
    add("column-passed-over", rec, a, text);
    return;
  }
  if (prev != nullptr && holds(a) && holds(a - 1)) {
    add("field-runs-on", rec, a,
        field_place(r, *prev) + " runs on into column " + std::to_string(a + 1) + " (" + shown(a) +
            "), which is passed over: it was read as " + read_as(*prev) + "; write it inside columns " +
            columns_text(prev->start, prev->width) + ", ending in column " +
            std::to_string(prev->start + prev->width));
  }
  if (next != nullptr && holds(b - 1) && holds(b)) {
    add("field-begins-early", rec, b - 1,
        field_place(r, *next) + " begins in column " + std::to_string(b) + " (" + shown(b - 1) +
            "), which is passed over: it was read as " + read_as(*next) + "; write it inside columns " +
            columns_text(next->start, next->width));
  }
}

void Finder::tab_in_line(const Read& r) {
  const Record& rec = r.records.back();
  const std::size_t tab = rec.text.find('\t');
  if (tab == std::string::npos) return;
  add("tab-in-line", rec, tab,
      "a tab in a fixed-column line: a tab is one column, so the values do not stand in the columns "
      "they seem to; replace the tabs by blanks and write each value in its columns");
}

// A real in fixed columns written without a decimal point takes d implied decimals: 20 in E10.3
// is 0.02. The guide asks for a point in every real field; a field without one is nearly always a
// value meant as written.
void Finder::implied_decimals(const Read& r, std::size_t item, int d) {
  const Field* f = field_of(r, item);
  if (f == nullptr || f->kind != ValueKind::Real || f->r == 0.0f) return;
  const std::string_view t = f->text;
  if (t.find('.') != std::string::npos || t.find_first_of("0123456789") == std::string::npos) return;
  const std::string written(recio::trim_blanks(t));
  // The point goes before an exponent: "11e-2" -> "11.0e-2", "15+2" -> "15.0+2" (not "11e-2.").
  std::string with_point = written + ".";
  std::size_t e = written.find_first_of("eEdD");
  if (e == std::string::npos) e = written.find_first_of("+-", 1);
  if (e != std::string::npos) with_point = written.substr(0, e) + ".0" + written.substr(e);
  // "250." in a Vs field would draw the km/s-unit warning, "1900." in a density field the g/cm3 one:
  // where the digits as written are beyond the plausible range and read as km/s or g/cm3 after the
  // units' factor, the advice is the value in the field's unit. Vs in m/s is km/s x 1000; a density
  // in kg/m3 is g/cm3 x 1000, a unit weight in kN/m3 is g/cm3 x 9.80665 (standard gravity, CGPM 1901),
  // one in lb/ft3 is g/cm3 / 0.016018463 (0.45359237 kg / 0.028316846592 m3 / 1000).
  const double w = std::strtod(written.c_str(), nullptr);
  const bool vs = f->name == stackgen::Field::Vs || f->name == stackgen::Field::HalfspaceVs;
  const bool density = f->name == stackgen::Field::Density || f->name == stackgen::Field::HalfspaceDensity;
  std::string meant, unit;
  double in_unit = 0;
  if (vs && w > kMaxVs && w / 1000.0 <= kMaxVs) {
    in_unit = w / 1000.0, unit = " m/s", meant = "km/s";
  } else if (density && w > kMaxDensity) {
    constexpr double kGravity = 9.80665, kPcf = 0.45359237 / 0.028316846592 / 1000.0;
    if (w < 30.0) {
      in_unit = w / kGravity, unit = " kN/m3", meant = "g/cm3";
    } else if (w < 300.0) {
      in_unit = w * kPcf, unit = " lb/ft3", meant = "g/cm3";
    } else {
      in_unit = w / 1000.0, unit = " kg/m3", meant = "g/cm3";
    }
  }
  if (!meant.empty() && !(in_unit >= (vs ? kMinVs : kMinDensity))) meant.clear();
  std::string advice = "write the decimal point (\"" + with_point + "\" if " + written + " is meant)";
  std::string value;
  if (!meant.empty()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", in_unit);
    value = buf;
    if (value.find_first_of(".e") == std::string::npos) value += ".";
    advice = "the field takes " + meant + ": write " + value + " if " + written + unit + " is meant";
  }
  add("implied-decimals", r.records[f->record], f->start,
      field_place(r, *f) + " " + quoted(t) + " has no decimal point, so it is read with " +
          std::to_string(d) + " implied decimal" + (d == 1 ? "" : "s") + ": " + number_text(f->r) + "; " +
          advice);
  if (!value.empty() && value.size() <= f->width) {
    out_.back().edits.push_back(Edit{Edit::Kind::Columns, std::string(r.records[f->record].file),
                                     r.records[f->record].line, f->start + 1, f->start + f->width,
                                     std::string(f->width - value.size(), ' ') + value});
  }
}

void Finder::not_finite(const Read& r) {
  if (r.is(Stmt::Layer)) return;
  for (const Field& f : r.fields) {
    if (!f.stored || f.kind != ValueKind::Real || std::isfinite(f.r)) continue;
    if (f.name == stackgen::Field::DampingOverride) continue;
    // Section 7's override is written only when above 0 (then in place of the model's third value);
    // NaN or -Inf there keeps the model's, as any value not above 0 does.
    if (f.name == stackgen::Field::ThirdValueOverride && !(f.r > 0.0f)) continue;
    bool written = true;
    if (f.name == stackgen::Field::ThirdValue) {
      const auto [override_read, at] = last_reading(stackgen::Field::ThirdValueOverride);
      const Field* o = override_read != nullptr ? field_of(*override_read, at) : nullptr;
      written = !(o != nullptr && o->stored && o->r > 0.0f);
    }
    const std::string as = std::isnan(f.r) ? "NaN" : f.r > 0 ? "Inf" : "-Inf";
    add("value-not-finite", r.records[f.record], f.start,
        "the " + std::string(r.item_name(f.item)) + " " + quoted(std::string(recio::trim_blanks(f.text))) +
            " is read as " + number_text(f.r) +
            (written ? ", which a conversion writes into the output file as \"" + as + "\"" : "") +
            "; write a finite value");
  }
}

void Finder::positive(const Read& r, std::size_t item) {
  const Field* f = field_of(r, item);
  if (f == nullptr || f->r > 0.0f || std::isnan(f->r)) return;  // NaN: not_finite says it
  const bool blank = f->text.find_first_not_of(' ') == std::string::npos;
  const std::string what = blank          ? "is blank (read as 0)"
                           : f->r == 0.0f ? "is 0 (" + quoted(f->text) + ")"
                                          : "is not above 0: " + read_as(*f);
  add("value-not-positive", r.records[f->record], f->start,
      field_place(r, *f) + " " + what + "; write a value above 0 with a decimal point in these columns");
}

void Finder::plausible_vs(const Read& r, std::size_t item) {
  const Field* f = field_of(r, item);
  if (f == nullptr || !std::isfinite(f->r)) return;
  if (f->r > kMaxVs) {
    add("vs-implausible", r.records[f->record], f->start,
        "the " + std::string(r.item_name(item)) + " " + read_as(*f) + " is above " + std::string(kMaxVsText) +
            ": not plausible in km/s, the unit the output takes Vs in; " +
            site_check::vs_advice(f->r, false));
  } else if (f->r > 0.0f && f->r < kMinVs) {  // not above 0: positive() says so
    add("vs-implausible", r.records[f->record], f->start,
        "the " + std::string(r.item_name(item)) + " " + read_as(*f) + " is below " + std::string(kMinVsText) +
            ": not plausible in km/s, the unit the output takes Vs in; " + site_check::vs_low_advice(f->r));
  }
}

void Finder::plausible_density(const Read& r, std::size_t item) {
  const Field* f = field_of(r, item);
  if (f == nullptr || !(f->r > 0.0f) || (f->r >= kMinDensity && f->r <= kMaxDensity) || !std::isfinite(f->r))
    return;
  std::string text = "the " + std::string(r.item_name(item)) + " " + read_as(*f) + " is " +
                     (f->r < kMinDensity ? "below " + std::string(kMinDensityText)
                                         : "above " + std::string(kMaxDensityText)) +
                     ": not plausible in g/cm3, the unit the output takes density in";
  text += f->r > kMaxDensity ? "; " + site_check::density_advice(f->r)
                             : "; check its columns and its decimal point";
  add("density-implausible", r.records[f->record], f->start, text);
}

// A model file that is no regular file is not read by the check (check/collect.cpp): said at its
// name, with what it is, so that the end of the file the report then shows is not taken for the model's.
void Finder::model_not_read() {
  if (!c_.model_not_read) return;
  const NotRead& n = *c_.model_not_read;
  Warning w;
  w.file = n.file;
  w.line = 0;
  w.text =
      "the model file: not read by the check, since it is " + n.what +
      ", not a regular file (a conversion reads it as it comes); the check takes it as empty. To check the "
      "model, copy it to a regular file and name that one in section 1";
  w.code = "model-not-read";
  out_.push_back(std::move(w));
}

void Finder::unread_lines() {
  if (c_.unread.count == 0) return;
  const Read* count = last_read(Stmt::LayerCount);
  if (count == nullptr || !complete(*count)) return;
  const Field& f = count->fields[0];
  const Record first{c_.unread.file, c_.unread.first, "", 0, false};
  const bool one = c_.unread.count == 1;
  const std::string lines =
      plural(c_.unread.count, "line") +
      (one ? " (line " + std::to_string(first.line) + ")"
           : " (lines " + std::to_string(first.line) + "-" + std::to_string(c_.unread.last) + ")");
  const std::string follow = one ? " follows" : " follow";
  if (f.i <= 0) {
    where_ = "model line 5";
    on_layer_ = false;
    add("layer-count-not-positive", count->records[0], f.start,
        "the layer count (columns " + columns_text(f.start, f.width) + ") is " + read_as(f) + ", but " +
            lines + follow + " line 6 and " + (one ? "is" : "are") +
            " not read: no layer is converted; write the number of layers in "
            "columns " +
            columns_text(f.start, f.width) + ", ending in column " + std::to_string(f.start + f.width));
  } else {
    where_ = "after the last layer";
    on_layer_ = false;
    add("model-lines-unread", first, 0,
        lines + follow + " the last layer line read (line " + std::to_string(6 + f.i) +
            "; the layer count on line 5 is " + std::to_string(f.i) + ") and " + (one ? "is" : "are") +
            " not read; correct the layer count, or remove " + (one ? "the line" : "the lines"));
  }
}

}  // namespace stackgen::check::finding
