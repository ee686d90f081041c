#include "table/convert.h"

#include <charconv>
#include <cmath>

#include "site/units_check.h"

namespace table {
namespace {

// A converted value the model file's unit cannot hold plausibly (the check's limits, in
// site/units_check.h): the rest of a refusal, naming the column and what its unit would have to be;
// "" for a plausible value. A table whose header names the wrong unit (Vs in m/s under "Vs (km/s)")
// would otherwise become a model file that converts without a word and checks with warnings.
std::string shown(double v);
std::string implausible_vs(double km_per_s, const Column& col) {
  if (!(km_per_s > stackgen::sitecalc::kVsKmPerSecondMax)) return "";
  return " is " + shown(km_per_s) + " km/s as read from the column '" + col.header + "', above " +
         shown(stackgen::sitecalc::kVsKmPerSecondMax) + " km/s, which no earth material reaches" +
         (col.unit == Unit::KmPerS ? ": is the column in m/s? name its unit in the header (for example "
                                     "'Vs [m/s]')"
                                   : ": check the value");
}
std::string implausible_density(double g_per_cm3, const Column& col) {
  using stackgen::sitecalc::kDensityGPerCm3Max, stackgen::sitecalc::kDensityGPerCm3Min;
  if (g_per_cm3 >= kDensityGPerCm3Min && g_per_cm3 <= kDensityGPerCm3Max) return "";
  return " is " + shown(g_per_cm3) + " g/cm3 as read from the column '" + col.header + "', outside " +
         shown(kDensityGPerCm3Min) + " to " + shown(kDensityGPerCm3Max) + " g/cm3" +
         (col.unit == Unit::GPerCm3 && g_per_cm3 > kDensityGPerCm3Max
              ? ": is the column in kg/m3, kN/m3 or pcf? name its unit in the header (for example "
                "'density [kg/m3]' or 'unit weight (kN/m3)')"
              : ": check the value");
}

// The mass density of 1 lb/ft3 in g/cm3 (kPound / kFoot^3 kg/m3, / 1000): 0.0160184634.
constexpr double kPoundPerFt3InGPerCm3 = kPound / (kFoot * kFoot * kFoot) / 1000.0;

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool names_halfspace(std::string_view name) {
  const std::string n = lower(name);
  return n == "halfspace" || n == "half-space" || n == "half space" || n == "bedrock" || n == "rock";
}

std::string shown(double v) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : "?";
}

// A name for the passed-over columns: control characters, line breaks and tabs as blanks.
std::string clean_name(std::string_view s) {
  std::string out;
  for (char c : s) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? ' ' : c;
  return out;
}

// A damping in the model file's unit as 1/Q, for comparing two damping columns (a ratio is 1/Q by
// then already).
double as_inverse_q(double v, Unit u) {
  if (u == Unit::Q || (u == Unit::ModelQ && v > 1.0)) return 1.0 / v;
  return v;
}

class Converter {
 public:
  Converter(const Columns& columns, char decimal) : columns_(columns), decimal_(decimal) {}

  std::optional<TableError> error;

  // The cell of a column in a row; a row shorter than the header has empty cells at its end.
  Cell cell(const Row& row, const Column& col) const {
    if (col.index < row.cells.size()) return row.cells[col.index];
    Cell c;
    c.line = row.line;
    c.column = row.cells.empty()
                   ? 1
                   : row.cells.back().column + static_cast<std::int64_t>(row.cells.back().text.size()) + 1;
    return c;
  }
  bool empty(const Row& row, const Column* col) const {
    return col == nullptr || cell(row, *col).text.empty();
  }

  // The value of a cell, converted; an empty or non-numeric cell is refused.
  std::optional<Value> value(const Row& row, const Column& col, const std::string& what) {
    const Cell c = cell(row, col);
    if (c.text.empty()) return fail(c, "the " + what + " is empty");
    const std::optional<Number> n = parse_number(c.text, decimal_);
    if (!n) {
      std::string hint;
      if (decimal_ == ',' && c.text.find('.') != std::string::npos)
        hint =
            " (this table writes decimals with a comma; give --decimal . if its points are decimal points)";
      else if (decimal_ == '.' && c.text.find(',') != std::string::npos)
        hint = " (a decimal comma? give --decimal , for a table that writes decimals with a comma)";
      return fail(c, "'" + c.text + "' is not a number: the " + what + hint);
    }
    Value v;
    v.value = to_model_unit(n->value, col.unit);
    v.tolerance = n->half_unit * std::fabs(factor_of(col.unit)) + std::fabs(v.value) * 1e-12;
    if (col.unit == Unit::Q) v.tolerance = n->half_unit + std::fabs(v.value) * 1e-12;
    v.line = c.line;
    v.column = c.column;
    return v;
  }

  // The value of the first column of a quantity, checked against the others of that quantity.
  std::optional<Value> quantity(const Row& row, Quantity q, const std::string& what) {
    const Column* first = first_of(columns_, q);
    std::optional<Value> v = value(row, *first, what);
    if (!v) return v;
    for (const Column& other : columns_.columns) {
      if (other.quantity != q || &other == first || empty(row, &other)) continue;
      std::optional<Value> w = value(row, other, what);
      if (!w) return w;
      double a = v->value, b = w->value, ta = v->tolerance, tb = w->tolerance;
      if (q == Quantity::Damping) {
        // Compared as 1/Q: a Q's tolerance t becomes t / Q^2.
        const auto inv_tol = [](double x, double t, Unit u) {
          return (u == Unit::Q || (u == Unit::ModelQ && x > 1.0)) ? t / (x * x) : t;
        };
        ta = inv_tol(a, ta, first->unit), tb = inv_tol(b, tb, other.unit);
        a = as_inverse_q(a, first->unit), b = as_inverse_q(b, other.unit);
      }
      if (std::fabs(a - b) > ta + tb)
        return fail(cell(row, other), "the " + what + " '" + cell(row, other).text +
                                          "' does not agree with '" + cell(row, *first).text +
                                          "' in the column '" + first->header + "'");
    }
    return v;
  }

  std::nullopt_t fail(const Cell& c, std::string text) {
    if (!error) error = TableError{c.line, c.column, std::move(text)};
    return std::nullopt;
  }

  const Columns& columns_;
  char decimal_;
};

}  // namespace

double factor_of(Unit u) {
  switch (u) {
    case Unit::Foot:
      return kFoot;
    case Unit::MPerS:
    case Unit::KgPerM3:
      return 1.0 / 1000.0;
    case Unit::FtPerS:
      return kFoot / 1000.0;
    case Unit::KNPerM3:
      return 1.0 / kStandardGravity;
    case Unit::PoundPerFt3:
      return kPoundPerFt3InGPerCm3;
    case Unit::Percent:
      return 2.0 / 100.0;
    case Unit::Fraction:
      return 2.0;
    default:
      return 1.0;
  }
}

double to_model_unit(double v, Unit u) {
  switch (u) {
    case Unit::Foot:
      return v * kFoot;  // 1 ft = 0.3048 m exactly
    case Unit::MPerS:
      return v / 1000.0;
    case Unit::FtPerS:
      return v * kFoot / 1000.0;
    case Unit::KgPerM3:
      return v / 1000.0;  // 1 g/cm3 = 1000 kg/m3
    case Unit::KNPerM3:
      return v / kStandardGravity;  // rho = gamma / g: kN/m3 / (m/s2) = 1000 kg/m3 = 1 g/cm3 per 1000
    case Unit::PoundPerFt3:
      return v * kPoundPerFt3InGPerCm3;
    case Unit::Percent:
      return v / 50.0;  // 1/Q = 2 xi = 2 * v / 100
    case Unit::Fraction:
      return 2.0 * v;  // 1/Q = 2 xi
    default:
      return v;  // m, km/s, g/cm3, 1/Q, Q
  }
}

Conversion convert(const std::vector<Row>& rows, const Columns& columns, char decimal,
                   const HalfspaceChoice& halfspace) {
  Conversion out;
  Profile& p = out.profile;
  Converter cv(columns, decimal);
  auto failed = [&] {
    out.error = cv.error;
    return out;
  };
  const Row& header = rows.front();
  if (rows.size() < 2) {
    cv.fail(header.cells.front(), "the table has a header but no rows below it");
    return failed();
  }
  const Column* name_col = first_of(columns, Quantity::Name);
  const Column* thick = first_of(columns, Quantity::Thickness);
  const Column* top = first_of(columns, Quantity::Top);
  const Column* bottom = first_of(columns, Quantity::Bottom);
  const Column* vs_col = first_of(columns, Quantity::Vs);
  const Column* rho_col = first_of(columns, Quantity::Density);
  const Column* damp_col = first_of(columns, Quantity::Damping);
  p.length = (thick ? thick : bottom ? bottom : top)->unit;
  p.vs = vs_col->unit;
  p.density = rho_col->unit;
  p.damping = damp_col->unit;
  p.from_depths = thick == nullptr;
  for (const Column& c : columns.columns)
    if (c.quantity == Quantity::Ignored && !c.header.empty()) p.ignored.push_back(c.header);

  // No cell beyond the header's last column.
  for (std::size_t r = 1; r < rows.size(); ++r)
    for (std::size_t i = header.cells.size(); i < rows[r].cells.size(); ++i)
      if (!rows[r].cells[i].text.empty()) {
        cv.fail(rows[r].cells[i], "a cell beyond the header's last column ('" + rows[r].cells[i].text +
                                      "'); the header names " + std::to_string(header.cells.size()) +
                                      " columns");
        return failed();
      }

  // The halfspace row: named so, or the last row without a thickness (or bottom depth); with top
  // depths alone, the last row.
  const std::size_t last = rows.size() - 1;
  auto name_of_row = [&](const Row& r) { return name_col ? cv.cell(r, *name_col).text : std::string(); };
  std::size_t halfspace_row = 0;  // 0: none
  for (std::size_t r = 1; r < rows.size(); ++r) {
    if (!names_halfspace(name_of_row(rows[r]))) continue;
    if (r != last) {
      cv.fail(cv.cell(rows[r], *name_col),
              "the row named '" + name_of_row(rows[r]) +
                  "' is taken as the halfspace, but rows follow it; the halfspace "
                  "is the last row (rename a layer of that name)");
      return failed();
    }
    halfspace_row = r;
  }
  const Column* length_source = thick ? thick : bottom;
  if (halfspace_row == 0) {
    if (length_source == nullptr || cv.empty(rows[last], length_source)) halfspace_row = last;
  }
  if (halfspace.given && halfspace_row != 0) {
    cv.fail(rows[halfspace_row].cells.front(),
            "this row is the halfspace (" +
                std::string(names_halfspace(name_of_row(rows[halfspace_row])) ? "named so"
                            : length_source == nullptr ? "the last row, with top depths only"
                                                       : "no thickness") +
                "), and --halfspace gives one too; give only one of them");
    return failed();
  }
  if (!halfspace.given && halfspace_row == 0) {
    cv.fail(rows[last].cells.front(),
            "the table has no halfspace: end it with a row that has no thickness (or is named halfspace), or "
            "give --halfspace VS,DENSITY");
    return failed();
  }
  const std::size_t end_of_layers = halfspace_row != 0 ? halfspace_row : rows.size();  // rows 1 .. end-1
  if (end_of_layers - 1 > kMaxLayers) {
    cv.fail(rows[kMaxLayers + 1].cells.front(), "layer " + std::to_string(kMaxLayers + 1) +
                                                    ": a model file holds at most 9999 layers (the layer "
                                                    "count has columns 34-37)");
    return failed();
  }

  // Each layer's values.
  for (std::size_t r = 1; r < end_of_layers; ++r) {
    const Row& row = rows[r];
    const std::string n = std::to_string(r);
    ModelLayer layer;
    layer.name = clean_name(name_of_row(row));
    auto vs = cv.quantity(row, Quantity::Vs, "Vs of layer " + n);
    if (!vs) return failed();
    if (vs->value <= 0)
      return cv.fail(cv.cell(row, *vs_col), "the Vs of layer " + n + " is not above 0"), failed();
    if (const std::string why = implausible_vs(vs->value, *vs_col); !why.empty())
      return cv.fail(cv.cell(row, *vs_col), "the Vs of layer " + n + why), failed();
    auto rho = cv.quantity(row, Quantity::Density, "density of layer " + n);
    if (!rho) return failed();
    if (rho->value <= 0)
      return cv.fail(cv.cell(row, *rho_col), "the density of layer " + n + " is not above 0"), failed();
    if (const std::string why = implausible_density(rho->value, *rho_col); !why.empty())
      return cv.fail(cv.cell(row, *rho_col), "the density of layer " + n + why), failed();
    auto damping = cv.quantity(row, Quantity::Damping, "damping of layer " + n);
    if (!damping) return failed();
    {
      const Cell c = cv.cell(row, *damp_col);
      const double d = damping->value;
      std::string why;
      if (d < 0)
        why = "is negative";
      else if (damp_col->unit == Unit::InverseQ && d > 1.0)
        why = "is a 1/Q above 1.0, which the program takes as a Q; write it in a column 'Q'";
      else if (damp_col->unit == Unit::Q && d <= 1.0)
        why = "is a Q of 1.0 or less, which the program takes as a 1/Q; write it in a column '1/Q'";
      else if ((damp_col->unit == Unit::Percent || damp_col->unit == Unit::Fraction) && d > 1.0)
        why = "is a damping ratio above 50 %: 1/Q = 2 xi would be above 1.0, which the program takes as a Q";
      if (!why.empty()) return cv.fail(c, "the damping '" + c.text + "' of layer " + n + " " + why), failed();
    }
    layer.vs = *vs;
    layer.density = *rho;
    layer.damping = *damping;
    p.layers.push_back(layer);
  }

  // The thicknesses: from the thickness column, or as differences of depths.
  auto depth = [&](std::size_t r, const Column& col, const std::string& what) {
    return cv.value(rows[r], col, what);
  };
  double sum = 0, sum_tolerance = 0;
  for (std::size_t r = 1; r < end_of_layers; ++r) {
    ModelLayer& layer = p.layers[r - 1];
    const std::string n = std::to_string(r);
    std::optional<Value> h;
    std::string why_not_positive;
    if (thick) {
      h = depth(r, *thick, "thickness of layer " + n);
      if (!h) return failed();
      why_not_positive =
          "the thickness of layer " + n + " ('" + cv.cell(rows[r], *thick).text + "') is not above 0";
    } else {
      // Bottom depths: this one minus the one above (the surface for the first); top depths alone:
      // the next row's minus this one.
      const Column& col = bottom ? *bottom : *top;
      const std::size_t lower_row = bottom ? r : r + 1;
      std::optional<Value> lower =
          depth(lower_row, col,
                bottom ? "bottom depth of layer " + n
                       : (lower_row == halfspace_row ? std::string("top depth of the halfspace")
                                                     : "top depth of layer " + std::to_string(lower_row)));
      if (!lower) return failed();
      Value upper{};
      if (bottom && r > 1) {
        auto u = depth(r - 1, col, "bottom depth of layer " + std::to_string(r - 1));
        if (!u) return failed();
        upper = *u;
      } else if (!bottom) {
        auto u = depth(r, col, "top depth of layer " + n);
        if (!u) return failed();
        upper = *u;
      }
      h = Value{lower->value - upper.value, lower->tolerance + upper.tolerance, lower->line, lower->column};
      why_not_positive = "the depths do not increase: layer " + n + " would run from " + shown(upper.value) +
                         " m to " + shown(lower->value) + " m";
    }
    if (h->value <= 0) {
      cv.fail(Cell{"", h->line, h->column}, why_not_positive);
      return failed();
    }
    layer.thickness = *h;
    layer.top = sum;
    // Every depth cell the table gives agrees with the thicknesses above it.
    for (const Column& col : columns.columns) {
      if ((col.quantity != Quantity::Top && col.quantity != Quantity::Bottom) || cv.empty(rows[r], &col))
        continue;
      auto d = depth(
          r, col, (col.quantity == Quantity::Top ? "top" : "bottom") + std::string(" depth of layer ") + n);
      if (!d) return failed();
      const double expected = col.quantity == Quantity::Top ? sum : sum + h->value;
      const double tol = d->tolerance + sum_tolerance + (col.quantity == Quantity::Top ? 0 : h->tolerance) +
                         std::fabs(expected) * 1e-12;
      if (std::fabs(d->value - expected) > tol) {
        const Cell c = cv.cell(rows[r], col);
        cv.fail(c, r == 1 && col.quantity == Quantity::Top
                       ? "the top depth of layer 1 is '" + c.text + "': the model starts at the surface, 0"
                       : "the " + std::string(col.quantity == Quantity::Top ? "top" : "bottom") + " depth '" +
                             c.text + "' of layer " + n +
                             " does not agree with the layers above it, which give " +
                             shown(expected / factor_of(col.unit)) + " " + std::string(unit_name(col.unit)));
        return failed();
      }
    }
    sum += h->value;
    sum_tolerance += h->tolerance;
  }
  p.halfspace_top = sum;

  // The halfspace: its row, or the option.
  if (halfspace_row != 0) {
    const Row& row = rows[halfspace_row];
    p.halfspace_line = row.line;
    auto vs = cv.quantity(row, Quantity::Vs, "Vs of the halfspace");
    if (!vs) return failed();
    auto rho = cv.quantity(row, Quantity::Density, "density of the halfspace");
    if (!rho) return failed();
    if (vs->value <= 0)
      return cv.fail(cv.cell(row, *vs_col), "the Vs of the halfspace is not above 0"), failed();
    if (rho->value <= 0)
      return cv.fail(cv.cell(row, *rho_col), "the density of the halfspace is not above 0"), failed();
    if (const std::string why = implausible_vs(vs->value, *vs_col); !why.empty())
      return cv.fail(cv.cell(row, *vs_col), "the Vs of the halfspace" + why), failed();
    if (const std::string why = implausible_density(rho->value, *rho_col); !why.empty())
      return cv.fail(cv.cell(row, *rho_col), "the density of the halfspace" + why), failed();
    p.halfspace_vs = *vs;
    p.halfspace_density = *rho;
    if (thick && !cv.empty(row, thick)) {
      cv.fail(cv.cell(row, *thick), "the halfspace has no thickness; leave this cell empty");
      return failed();
    }
    for (const Column& col : columns.columns) {
      if (col.quantity != Quantity::Top || cv.empty(row, &col)) continue;
      auto d = depth(halfspace_row, col, "top depth of the halfspace");
      if (!d) return failed();
      if (std::fabs(d->value - sum) > d->tolerance + sum_tolerance + sum * 1e-12) {
        cv.fail(cv.cell(row, col),
                "the top depth '" + cv.cell(row, col).text +
                    "' of the halfspace does not agree with the layers above it, which end at " +
                    shown(sum / factor_of(col.unit)) + " " + std::string(unit_name(col.unit)));
        return failed();
      }
    }
  } else {
    p.halfspace_vs = Value{to_model_unit(halfspace.vs.value, vs_col->unit),
                           halfspace.vs.half_unit * factor_of(vs_col->unit), 0, 0};
    p.halfspace_density = Value{to_model_unit(halfspace.density.value, rho_col->unit),
                                halfspace.density.half_unit * factor_of(rho_col->unit), 0, 0};
    if (p.halfspace_vs.value <= 0 || p.halfspace_density.value <= 0) {
      out.error = TableError{0, 0, "--halfspace: the Vs and the density must be above 0"};
      return out;
    }
  }
  return out;
}

}  // namespace table
