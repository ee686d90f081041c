// The report of `stackgen --check`: every entry and field as read, the layer table, what a run would
// write, the warnings, and where the conversion would stop.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>

#include "check/check.h"
#include "check/result.h"
#include "check/site_figures.h"
#include "check/site_findings.h"
#include "recio/names.h"

namespace stackgen::check {
namespace {

// Rows of cells, each column as wide as its widest cell (the last one not padded); a column whose
// bit is set in `right` is aligned to the right.
std::string table(const std::vector<std::vector<std::string>>& rows, unsigned right,
                  std::string_view indent) {
  std::vector<std::size_t> width;
  for (const auto& row : rows) {
    if (width.size() < row.size()) width.resize(row.size(), 0);
    for (std::size_t i = 0; i < row.size(); ++i) width[i] = std::max(width[i], row[i].size());
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line(indent);
    for (std::size_t i = 0; i < row.size(); ++i) {
      const std::string pad(width[i] - row[i].size(), ' ');
      const bool last = i + 1 == row.size();
      if ((right >> i) & 1u) {
        line += pad + row[i];
      } else {
        line += row[i] + (last ? "" : pad);
      }
      if (!last) line += "  ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

// The entries of the control file and the fields of the model file's head, in the order read.
std::string fields_table(const Collected& c, bool model) {
  std::vector<std::vector<std::string>> rows = {{"line", "columns", "field", "text", "value"}};
  for (const Read& r : c.reads) {
    const bool in_model = r.file_kind() == FileKind::Model;
    if (in_model != model || r.is(Stmt::Layer) || !r.own()) continue;
    if (r.entry == nullptr || !r.entry->reads() || r.entry->field_count() == 0) continue;
    for (const Field& f : r.fields) {
      if (!f.stored) continue;
      std::string name = std::string(r.item_name(f.item));
      if (!model) name = std::string(r.entry->where) + ", " + name;
      const bool text_item = f.kind == ValueKind::Text;
      // A text entry shows what it gives; its raw characters only when they differ (leading blanks).
      std::string raw;
      if (!text_item) {
        raw = quoted(f.text);
      } else if (recio::trim_blanks(f.text) !=
                 std::string_view(f.text).substr(0, f.text.find_last_not_of(' ') + 1)) {
        raw = quoted(std::string_view(f.text).substr(0, f.text.find_last_not_of(' ') + 1));
      }
      rows.push_back({std::to_string(r.records[f.record].line), columns_text(f.start, f.width), name, raw,
                      field_value(f)});
    }
    // A free-form value not given keeps 0, which the run writes: shown, with the line's characters.
    for (std::size_t i = 0; i < r.entry->field_count(); ++i) {
      if (!r.unset(i)) continue;
      const auto [a, b] = r.written_span();
      const std::string_view t = r.records.back().text;
      rows.push_back({std::to_string(r.records.back().line), columns_text(a, b + 1 - a),
                      std::string(r.entry->where) + ", " + std::string(r.item_name(i)),
                      quoted(std::string_view(t).substr(a, t.empty() ? 0 : b + 1 - a)),
                      "0 (no value given)"});
    }
  }
  if (rows.size() == 1) return "";
  return table(rows, 1u, "  ");
}

// A running sum of the thicknesses as written, exact: each value is its shortest decimal form (as the
// table shows it: number_text), summed as an integer of units of the smallest decimal place met, and
// shown with the trailing zeros of the fraction dropped. So 0.1 + 26.2 is "26.3", where the sum of
// the two floats in double, shown in single precision, is 26.300001. A sum that would not fit the
// integer (a place 10^-20 beside one of 10^20), or a value that is not finite, is shown as the sum in
// double in its shortest single-precision form.
//
//   add(4); add(8); add(12.5) -> "4", "12", "24.5";   add(0.1); add(26.2) -> "0.1", "26.3"
class DecimalSum {
 public:
  // `t` is number_text(v), computed once for the table's cell and the sum.
  void add(float v, std::string_view t) {
    approx_ += v;
    if (!exact_ || !std::isfinite(v)) {
      exact_ = false;
      return;
    }
    // number_text's form: [-]digits[.digits][e[+-]digits]
    const std::size_t e = t.find('e');
    int exp = 0;
    if (e != std::string_view::npos) {
      std::string_view digits = t.substr(e + 1);
      if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);  // from_chars takes no '+'
      std::from_chars(digits.data(), digits.data() + digits.size(), exp);
    }
    std::int64_t units = 0;
    bool negative = false;
    for (std::size_t i = 0; i < std::min(e, t.size()); ++i) {
      if (t[i] == '-') negative = true;
      if (t[i] == '.') exp -= static_cast<int>(std::min(e, t.size()) - i - 1);
      if (t[i] >= '0' && t[i] <= '9') units = units * 10 + (t[i] - '0');  // at most 9 digits
    }
    if (negative) units = -units;
    if (exp < place_ && !scale(sum_, place_ - exp)) return fail();
    if (exp < place_) place_ = exp;
    if (exp > place_ && !scale(units, exp - place_)) return fail();
    if ((units > 0 && sum_ > kMax - units) || (units < 0 && sum_ < -kMax - units)) return fail();
    sum_ += units;
  }

  std::string text() const {
    if (!exact_) return number_text(static_cast<float>(approx_));
    std::string digits = std::to_string(sum_ < 0 ? -sum_ : sum_);
    if (place_ >= 0) {
      if (sum_ != 0) digits += std::string(static_cast<std::size_t>(place_), '0');
    } else {
      const std::size_t frac = static_cast<std::size_t>(-place_);
      if (digits.size() <= frac) digits.insert(0, frac + 1 - digits.size(), '0');
      digits.insert(digits.size() - frac, ".");
      while (digits.back() == '0') digits.pop_back();
      if (digits.back() == '.') digits.pop_back();
    }
    return (sum_ < 0 ? "-" : "") + digits;
  }

 private:
  static constexpr std::int64_t kMax = std::int64_t{1} << 62;  // room to add one more value safely
  static bool scale(std::int64_t& v, int places) {
    for (int i = 0; i < places; ++i) {
      if (v > kMax / 10 || v < -kMax / 10) return false;
      v *= 10;
    }
    return true;
  }
  void fail() { exact_ = false; }

  std::int64_t sum_ = 0;
  int place_ = 0;  // the sum is sum_ x 10^place_
  bool exact_ = true;
  double approx_ = 0;  // the sum in double, shown where the exact one is not kept
};

std::string layers_table(const Collected& c, const Model& m) {
  if (m.layers.empty()) return "";
  std::vector<std::vector<std::string>> rows = {
      {"layer", "line", "thickness", "Vs", "density", "damping", "top", "bottom"}};
  DecimalSum depth;  // the sum of the thicknesses above: each layer's top, then its bottom
  rows.reserve(m.layers.size() + 1);
  std::string top = depth.text();  // a layer's top is the bottom of the one above, shown once
  for (const Layer& l : m.layers) {
    std::string thickness = number_text(l.thickness);
    depth.add(l.thickness, thickness);
    std::string bottom = depth.text();
    rows.push_back({std::to_string(l.number), std::to_string(l.line), std::move(thickness), number_text(l.vs),
                    number_text(l.density), number_text(l.damping_read), top, bottom});
    top = std::move(bottom);
  }
  // Where the first layer line's fields stand, as the format cut them.
  std::string columns;
  for (const Layer::Columns& col : m.layers.front().columns) {
    if (col.name.empty()) continue;
    columns += std::string(columns.empty() ? "; " : ", ") + std::string(col.name) +
               (columns.empty() ? " in columns " : " ") +
               columns_text(col.first - 1, col.last + 1 - col.first);
  }
  const std::int64_t first = m.layers.front().line, last = m.layers.back().line;
  std::string out = "layers (model " +
                    (first == last ? "line " + std::to_string(first)
                                   : "lines " + std::to_string(first) + "-" + std::to_string(last)) +
                    columns + ")\n";
  out += table(rows, ~0u, "  ");
  out += "depth to the halfspace: " + depth.text() + " (the sum of the thicknesses)\n";
  // The damping the output file gets: the model's, or section 8's for every layer.
  const Field* override_field = nullptr;
  bool override_unset = false;  // "/", ",", "2*": the override keeps its 0, which applies
  for (const Read& r : c.reads) {
    if (r.is(Stmt::DampingOverride) && r.own() && !r.fields.empty() && r.fields[0].stored)
      override_field = &r.fields[0];
    if (r.is(Stmt::DampingOverride) && r.own() && r.unset(0)) override_unset = true;
  }
  if (override_unset) {
    out += "damping written: " + number_text(m.layers.front().damping) +
           " for every layer (section 8 gives no value, so the override keeps 0, taken as 1/Q)\n";
  } else if (override_field != nullptr && !(override_field->r < 0.0f)) {
    out += "damping written: " + number_text(m.layers.front().damping) +
           " for every layer (section 8: " + field_value(*override_field) +
           (override_field->r > 1.0f ? ", taken as Q" : ", taken as 1/Q") + ")\n";
  } else {
    out += "damping written: each layer's own (section 8 is negative)\n";
  }
  return out;
}

std::string file_of(const Collected& c, bool model) {
  for (const Read& r : c.reads)
    if ((r.file_kind() == FileKind::Model) == model && !r.records.empty())
      return std::string(r.records.front().file);
  return "";
}

}  // namespace

std::string report_text(const Result& result) {
  const Collected& c = result.read;
  const std::vector<Warning>& found = result.findings;
  const std::optional<Warning>& stop = result.stop;
  // Every name shown escaped (a control byte, a byte that is no UTF-8); a UTF-8 letter stays.
  const auto name = [](std::string_view n) { return site_check::escaped(n, true); };
  std::string out = "check of " + name(c.control) + "\n";
  if (const std::string ctl = file_of(c, false); !ctl.empty()) {
    out += "control file " + name(ctl) + "\n" + fields_table(c, false);
  }
  if (const std::string model = file_of(c, true); !model.empty()) {
    out += "model file " + name(model) + "\n" + fields_table(c, true);
    const Model& m = result.model;
    out += layers_table(c, m);
    bool halfspace = false;
    for (const Written& w : c.written)
      halfspace = halfspace || (w.entry != nullptr && w.entry->id == Stmt::HalfspaceOut);
    if (halfspace) {
      out += "halfspace: Vs " + number_text(m.halfspace_vs) + ", density " +
             number_text(m.halfspace_density) + "\n";
    }
  }
  if (!c.output.empty() && (c.output_lines > 0 || !stop)) {
    const bool created = std::find(c.created.begin(), c.created.end(), c.output) != c.created.end();
    out += "output file " + name(c.output) + ": not written by the check; a run " +
           (created ? "creates it and writes " : "overwrites it with ") + std::to_string(c.output_lines) +
           (c.output_lines == 1 ? " line" : " lines") + (stop ? " before it stops" : "") + "\n";
  }
  out += site_text(result.site);
  out += found.empty() ? "no warnings\n" : "warnings: " + std::to_string(found.size()) + "\n";
  for (const Warning& w : found) out += w.line_text() + "\n";
  if (stop) {
    out += "the conversion would stop:\n" + stop->line_text() + "\n";
    for (const std::string& l : stop->detail) out += "    " + l + "\n";
  }
  out += "status " + std::to_string(result.status) + "\n\n";
  return out;
}

int status_of(const Collected& c, const std::vector<Warning>& found) {
  if (c.stop) return c.stop->ended.status;
  return found.empty() ? 0 : 1;
}

}  // namespace stackgen::check
