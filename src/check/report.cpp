// The report of `stackgen --check`: every entry and field as read, the layer table, what a run would
// write, the warnings, and where the conversion would stop.
#include "check/report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>

#include "base/text.h"
#include "check/check.h"
#include "check/result.h"
#include "check/site_figures.h"
#include "check/site_findings.h"
#include "recio/names.h"

namespace stackgen::check {
namespace {

using text::Cells;
using text::Out;

// Rows of cells, each column as wide as its widest cell (the last one not padded), without trailing
// blanks; a column whose bit is set in `right` is aligned to the right.
void put_table(Out& out, const Cells& rows, unsigned right, std::string_view indent) {
  const std::vector<std::size_t> width = rows.widths();
  std::size_t line = indent.size() + 1;  // the longest line, with its '\n'
  for (const std::size_t w : width) line += w + 2;
  for (std::size_t r = 0; r < rows.rows(); ++r) {
    const std::size_t n = rows.size(r);
    char* const start = out.room(line);
    char* p = std::copy(indent.begin(), indent.end(), start);
    for (std::size_t i = 0; i < n; ++i) {
      const std::string_view cell = rows.at(r, i);
      const std::size_t pad = width[i] - cell.size();
      const bool last = i + 1 == n;
      if ((right >> i) & 1u) {
        p = std::copy(cell.begin(), cell.end(), std::fill_n(p, pad, ' '));
      } else {
        p = std::copy(cell.begin(), cell.end(), p);
        if (!last) p = std::fill_n(p, pad, ' ');
      }
      if (!last) p = std::fill_n(p, 2, ' ');
    }
    while (p > start && p[-1] == ' ') --p;
    *p++ = '\n';
    out.wrote(p);
    out.part();
  }
}

// The entries of the control file and the fields of the model file's head, in the order read.
void put_fields_table(Out& out, const Collected& c, bool model) {
  Cells rows;
  for (std::string_view h : {"line", "columns", "field", "text", "value"}) rows.cell(h);
  rows.end_row();
  for (const Read& r : c.reads) {
    const bool in_model = r.file_kind() == FileKind::Model;
    if (in_model != model || r.is(Stmt::Layer) || !r.own()) continue;
    if (r.entry == nullptr || !r.entry->reads() || r.entry->field_count() == 0) continue;
    for (const Field& f : r.fields) {
      if (!f.stored) continue;
      rows.out().integer(r.records[f.record].line);
      rows.end_cell();
      rows.cell(columns_text(f.start, f.width));
      if (!model) rows.out().put(r.entry->where).put(", ");
      rows.out().put(r.item_name(f.item));
      rows.end_cell();
      // A text entry shows what it gives; its raw characters only when they differ (leading blanks).
      if (f.kind != ValueKind::Text) {
        rows.cell(quoted(f.text));
      } else if (recio::trim_blanks(f.text) !=
                 std::string_view(f.text).substr(0, f.text.find_last_not_of(' ') + 1)) {
        rows.cell(quoted(std::string_view(f.text).substr(0, f.text.find_last_not_of(' ') + 1)));
      } else {
        rows.end_cell();
      }
      rows.cell(field_value(f));
      rows.end_row();
    }
    // A free-form value not given keeps 0, which the run writes: shown, with the line's characters.
    for (std::size_t i = 0; i < r.entry->field_count(); ++i) {
      if (!r.unset(i)) continue;
      const auto [a, b] = r.written_span();
      const std::string_view t = r.records.back().text;
      rows.out().integer(r.records.back().line);
      rows.end_cell();
      rows.cell(columns_text(a, b + 1 - a));
      rows.out().put(r.entry->where).put(", ").put(r.item_name(i));
      rows.end_cell();
      rows.cell(quoted(std::string_view(t).substr(a, t.empty() ? 0 : b + 1 - a)));
      rows.cell("0 (no value given)");
      rows.end_row();
    }
  }
  if (rows.rows() == 1) return;
  put_table(out, rows, 1u, "  ");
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

  void write(Out& out) const {
    if (!exact_) {
      out.shortest(static_cast<float>(approx_));  // number_text's form
      return;
    }
    char digits[24];
    const std::uint64_t magnitude =
        sum_ < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(sum_) : static_cast<std::uint64_t>(sum_);
    const std::size_t n =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
    if (sum_ < 0) out.put('-');
    if (place_ >= 0) {
      out.put(std::string_view(digits, n));
      if (sum_ != 0) out.fill(static_cast<std::size_t>(place_), '0');
      return;
    }
    // The digits with zeros in front up to one before the point, the point `frac` from their end, the
    // trailing zeros of the fraction dropped (and the point with them).
    const std::size_t frac = static_cast<std::size_t>(-place_);
    const std::size_t zeros = n <= frac ? frac + 1 - n : 0, total = zeros + n, whole = total - frac;
    const auto at = [&](std::size_t i) { return i < zeros ? '0' : digits[i - zeros]; };
    std::size_t end = total;
    while (end > whole && at(end - 1) == '0') --end;
    for (std::size_t i = 0; i < whole; ++i) out.put(at(i));
    if (end > whole) {
      out.put('.');
      for (std::size_t i = whole; i < end; ++i) out.put(at(i));
    }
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

void put_layers_table(Out& out, const Collected& c, const Model& m) {
  if (m.layers.empty()) return;
  // Each cell formatted once (a value's shortest text, number_text's form, also read by the sum).
  Cells rows;
  rows.reserve(m.layers.size() + 1, 8);
  for (std::string_view h : {"layer", "line", "thickness", "Vs", "density", "damping", "top", "bottom"})
    rows.cell(h);
  rows.end_row();
  DecimalSum depth;  // the sum of the thicknesses above: each layer's top, then its bottom
  Out& cell = rows.out();
  std::string top = "0";  // a layer's top is the bottom of the one above; the first's the sum of none
  for (const Layer& l : m.layers) {
    cell.integer(l.number);
    rows.end_cell();
    cell.integer(l.line);
    rows.end_cell();
    cell.shortest(l.thickness);
    rows.end_cell();
    depth.add(l.thickness, rows.last());
    cell.shortest(l.vs);
    rows.end_cell();
    cell.shortest(l.density);
    rows.end_cell();
    cell.shortest(l.damping_read);
    rows.end_cell();
    rows.cell(top);
    depth.write(cell);
    rows.end_cell();
    top = rows.last();
    rows.end_row();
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
  out.put("layers (model ");
  if (first == last) {
    out.put("line ").integer(first);
  } else {
    out.put("lines ").integer(first).put('-').integer(last);
  }
  out.put(columns).put(")\n");
  put_table(out, rows, ~0u, "  ");
  out.put("depth to the halfspace: ");
  depth.write(out);
  out.put(" (the sum of the thicknesses)\n");
  // The damping the output file gets: the model's, or section 8's for every layer.
  const Field* override_field = nullptr;
  bool override_unset = false;  // "/", ",", "2*": the override keeps its 0, which applies
  for (const Read& r : c.reads) {
    if (r.is(Stmt::DampingOverride) && r.own() && !r.fields.empty() && r.fields[0].stored)
      override_field = &r.fields[0];
    if (r.is(Stmt::DampingOverride) && r.own() && r.unset(0)) override_unset = true;
  }
  if (override_unset) {
    out.put("damping written: ").shortest(m.layers.front().damping);
    out.put(" for every layer (section 8 gives no value, so the override keeps 0, taken as 1/Q)\n");
  } else if (override_field != nullptr && !(override_field->r < 0.0f)) {
    out.put("damping written: ").shortest(m.layers.front().damping);
    out.put(" for every layer (section 8: ").put(field_value(*override_field));
    out.put(override_field->r > 1.0f ? ", taken as Q" : ", taken as 1/Q").put(")\n");
  } else {
    out.put("damping written: each layer's own (section 8 is negative)\n");
  }
}

std::string file_of(const Collected& c, bool model) {
  for (const Read& r : c.reads)
    if ((r.file_kind() == FileKind::Model) == model && !r.records.empty())
      return std::string(r.records.front().file);
  return "";
}

}  // namespace

void write_report_text(const Result& result, text::Out& out) {
  const Collected& c = result.read;
  const std::vector<Warning>& found = result.findings;
  const std::optional<Warning>& stop = result.stop;
  // Every name shown escaped (a control byte, a byte that is no UTF-8); a UTF-8 letter stays.
  const auto name = [](std::string_view n) { return site_check::escaped(n, true); };
  out.put("check of ").put(name(c.control)).put('\n');
  if (const std::string ctl = file_of(c, false); !ctl.empty()) {
    out.put("control file ").put(name(ctl)).put('\n');
    put_fields_table(out, c, false);
  }
  if (const std::string model = file_of(c, true); !model.empty()) {
    out.put("model file ").put(name(model)).put('\n');
    put_fields_table(out, c, true);
    const Model& m = result.model;
    put_layers_table(out, c, m);
    bool halfspace = false;
    for (const Written& w : c.written)
      halfspace = halfspace || (w.entry != nullptr && w.entry->id == Stmt::HalfspaceOut);
    if (halfspace) {
      out.put("halfspace: Vs ").shortest(m.halfspace_vs).put(", density ").shortest(m.halfspace_density);
      out.put('\n');
    }
  }
  if (!c.output.empty() && (c.output_lines > 0 || !stop)) {
    const bool created = std::find(c.created.begin(), c.created.end(), c.output) != c.created.end();
    out.put("output file ").put(name(c.output)).put(": not written by the check; a run ");
    out.put(created ? "creates it and writes " : "overwrites it with ").integer(c.output_lines);
    out.put(c.output_lines == 1 ? " line" : " lines").put(stop ? " before it stops" : "").put('\n');
  }
  out.part();
  write_site_text(out, result.site);
  if (found.empty()) {
    out.put("no warnings\n");
  } else {
    out.put("warnings: ").integer(static_cast<std::int64_t>(found.size())).put('\n');
  }
  for (const Warning& w : found) {
    out.put(w.line_text()).put('\n');
    out.part();
  }
  if (stop) {
    out.put("the conversion would stop:\n").put(stop->line_text()).put('\n');
    for (const std::string& l : stop->detail) out.put("    ").put(l).put('\n');
  }
  out.put("status ").integer(result.status).put("\n\n");
}

std::string report_text(const Result& result) {
  Out out;
  write_report_text(result, out);
  return out.str();
}

int status_of(const Collected& c, const std::vector<Warning>& found) {
  if (c.stop) return c.stop->ended.status;
  return found.empty() ? 0 : 1;
}

}  // namespace stackgen::check
