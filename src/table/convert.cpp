#include "table/convert.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "site/units_check.h"

namespace table {
namespace {

// A converted value the model file's unit cannot hold plausibly (the check's limits, in
// site/units_check.h): the rest of a refusal, naming the column and what its unit would have to be;
// "" for a plausible value. A table whose header names the wrong unit (Vs in m/s under "Vs (km/s)",
// or in km/s under "Vs (m/s)") would otherwise become a model file that converts without a word and
// checks with warnings. A cell that reads as a whole number with a thousands separator ("1.800" in a
// table of decimal points) is named too: the spreadsheet wrote 1800, the table reads 1.8.
// A value to 9 digits, as a float holds it: 0.00018, not 0.00017999999999999998 (0.18 / 1000).
std::string rounded(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}
std::string thousands_hint(const Cell& c, char decimal) {
  const std::optional<std::string> whole = without_thousands(c.text, decimal, decimal);
  if (!whole) return "";
  return "; or, if '" + std::string(c.text) + "' means " + *whole + ", remove its thousands separator '" +
         std::string(1, decimal) + "' (write " + *whole + ")";
}
std::string implausible_vs(double km_per_s, const Column& col, const Cell& c, char decimal) {
  using stackgen::sitecalc::kVsKmPerSecondMax, stackgen::sitecalc::kVsKmPerSecondMin;
  if (km_per_s > kVsKmPerSecondMax)
    return " is " + rounded(km_per_s) + " km/s as read from the column '" + col.header + "', above " +
           stackgen::text::shortest(kVsKmPerSecondMax) + " km/s, which no earth material reaches" +
           (col.unit == Unit::KmPerS ? ": is the column in m/s? name its unit in the header (for example "
                                       "'Vs [m/s]')"
                                     : ": check the value");
  if (!(km_per_s < kVsKmPerSecondMin)) return "";
  // The cell's number read as km/s, the unit a header of m/s or ft/s likely lacks.
  const double as_km_per_s = km_per_s / factor_of(col.unit);
  const bool in_km_per_s =
      col.unit != Unit::KmPerS && as_km_per_s >= kVsKmPerSecondMin && as_km_per_s <= kVsKmPerSecondMax;
  return " is " + rounded(km_per_s) + " km/s as read from the column '" + col.header + "', below " +
         stackgen::text::shortest(kVsKmPerSecondMin) + " km/s, slower than the softest soil" +
         (in_km_per_s ? ": is the column in km/s? name its unit in the header (for example 'Vs [km/s]')"
                      : ": check the value") +
         thousands_hint(c, decimal);
}
std::string implausible_density(double g_per_cm3, const Column& col, const Cell& c, char decimal) {
  using stackgen::sitecalc::kDensityGPerCm3Max, stackgen::sitecalc::kDensityGPerCm3Min;
  if (g_per_cm3 >= kDensityGPerCm3Min && g_per_cm3 <= kDensityGPerCm3Max) return "";
  return " is " + rounded(g_per_cm3) + " g/cm3 as read from the column '" + col.header + "', outside " +
         stackgen::text::shortest(kDensityGPerCm3Min) + " to " +
         stackgen::text::shortest(kDensityGPerCm3Max) + " g/cm3" +
         (col.unit == Unit::GPerCm3 && g_per_cm3 > kDensityGPerCm3Max
              ? ": is the column in kg/m3, kN/m3 or pcf? name its unit in the header (for example "
                "'density [kg/m3]' or 'unit weight (kN/m3)')"
              : ": check the value") +
         (g_per_cm3 < kDensityGPerCm3Min ? thousands_hint(c, decimal) : "");
}

// The mass density of 1 lb/ft3 in g/cm3 (kPound / kFoot^3 kg/m3, / 1000): 0.0160184634.
constexpr double kPoundPerFt3InGPerCm3 = kPound / (kFoot * kFoot * kFoot) / 1000.0;

// Whether a text is a word given in lower case, in any letter case ("Rock", "HALFSPACE").
bool is_word(std::string_view s, std::string_view lower_word) {
  if (s.size() != lower_word.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
    if (c != lower_word[i]) return false;
  }
  return true;
}

bool names_halfspace(std::string_view name) {
  for (const std::string_view w : {"halfspace", "half-space", "half space", "bedrock", "rock"})
    if (is_word(name, w)) return true;
  return false;
}

// A name for the passed-over columns: control characters, line breaks and tabs as blanks.
std::string clean_name(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return out;
}

// A damping in the model file's unit as 1/Q, for comparing two damping columns (a ratio is 1/Q by
// then already).
double as_inverse_q(double v, Unit u) {
  if (u == Unit::Q || (u == Unit::ModelQ && v > 1.0)) return 1.0 / v;
  return v;
}

// A value in a unit for a message, to 9 digits: "0.34 km/s", "300 m/s", "Q = 15", "3.4 %".
std::string with_unit(double v, Unit u) {
  const std::string n = rounded(v);
  switch (u) {
    case Unit::Q:
      return "Q = " + n;
    case Unit::InverseQ:
      return "1/Q = " + n;
    case Unit::ModelQ:
      return (v > 1.0 ? "Q = " : "1/Q = ") + n;
    case Unit::Fraction:
      return "a ratio of " + n;
    case Unit::Percent:
      return n + " %";
    default:
      return n + " " + std::string(unit_name(u));
  }
}

// A damping in 1/Q in a column's unit; `as_q`: for a column of the model file's own form, whether
// its cell holds a Q.
double damping_in(double inverse_q, Unit u, bool as_q) {
  switch (u) {
    case Unit::Q:
      return 1.0 / inverse_q;
    case Unit::ModelQ:
      return as_q ? 1.0 / inverse_q : inverse_q;
    case Unit::Percent:
      return 50.0 * inverse_q;  // xi = 1/(2Q), in % 100/(2Q)
    case Unit::Fraction:
      return inverse_q / 2.0;
    default:
      return inverse_q;
  }
}

// Two columns of one quantity agree when they give the same value to the digits of the more precise
// cell (half a unit of its last digit: 0.0005 km/s for "300" m/s, 0.05 for "0.3" km/s), less what a
// model file's single-precision field cannot hold: the table --check --table writes gives its
// percent as 50 / Q to 9 digits, which differs from a Q of 9 digits of its own (a 1/Q of
// "0.0234567891" gives "1.17283946") in its 9th digit, far below the 24 bits (about 7 digits) of a
// float. 2^-25 of the value is at most half a unit in a float's last bit (2^-24 of a power of two).
constexpr double kFloatHalfUnit = 1.0 / (1 << 25);

// The name of a column without its unit, for a header to suggest: "Damping" of "Damping (1/Q)";
// "damping" for a column named by its unit (Q, 1/Q).
std::string header_name(const Column& col) {
  if (col.unit == Unit::Q || col.unit == Unit::InverseQ) return "damping";
  std::string n = col.header.substr(0, col.header.find_first_of("[("));
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return n.empty() ? col.header : n;
}

// What a value is, for a refusal ("Vs of layer 12", "top depth of the halfspace"): its text is
// made only for a refusal, not for every cell read.
struct What {
  std::string_view quantity;
  std::size_t layer = 0;  // 0: the halfspace
  std::string text() const {
    return std::string(quantity) + (layer == 0 ? " of the halfspace" : " of layer " + std::to_string(layer));
  }
};

class Converter {
 public:
  Converter(const Columns& columns, const Dialect& dialect)
      : columns_(columns), dialect_(dialect), decimal_(dialect.decimal) {
    // Each quantity's first column and the others after it, found once rather than for every row.
    for (const Column& c : columns.columns) {
      const auto q = static_cast<std::size_t>(c.quantity);
      if (first_[q] == nullptr)
        first_[q] = &c;
      else
        others_[q].push_back(&c);
    }
  }

  std::optional<TableError> error;

  // The cell of a column in a row; a row shorter than the header has empty cells at its end (made
  // once each, kept where a reference to them stays valid).
  const Cell& cell(const Row& row, const Column& col) const {
    if (col.index < row.cells.size()) [[likely]]
      return row.cells[col.index];
    return missing(row, col);
  }
  [[gnu::noinline]] const Cell& missing(const Row& row, const Column& col) const {
    const auto [at, added] = missing_.try_emplace({&row, col.index});
    if (added) {
      at->second.line = row.line;
      at->second.column = row.cells.empty() ? 1
                                            : row.cells.back().column +
                                                  static_cast<std::int64_t>(row.cells.back().text.size()) + 1;
    }
    return at->second;
  }
  bool empty(const Row& row, const Column* col) const {
    return col == nullptr || cell(row, *col).text.empty();
  }

  // Why a cell is no number, as the user would mend it: a unit in it, a thousands separator, or the
  // other decimal separator; "" when none of them fits.
  std::string not_a_number(const Cell& c, const Column& col) const {
    const std::string_view t = c.text;
    if (const auto nu = number_and_unit(t, decimal_)) {
      const Unit u = unit_of(nu->second);
      if (u == col.unit)
        return " (write it without the '" + nu->second + "': the column '" + col.header + "' already says " +
               std::string(unit_name(u)) + ")";
      return " (write the number without its unit, and the unit in the header, for example '" +
             header_name(col) + " [" + nu->second + "]'" +
             (col.unit != Unit::None
                  ? "; the column '" + col.header + "' is in " + std::string(unit_name(col.unit))
                  : std::string()) +
             ")";
    }
    const char other = decimal_ == ',' ? '.' : ',';
    std::vector<std::string> readings;
    for (char mark : {other, decimal_})
      if (const auto whole = without_thousands(t, mark, decimal_))
        readings.push_back("if it means " + *whole + ", remove its thousands separator '" +
                           std::string(1, mark) + "' (write " + *whole + ")");
    if (const auto n = parse_number(t, other)) {
      std::string as_decimal(t);
      std::replace(as_decimal.begin(), as_decimal.end(), other, decimal_);
      if (decimal_ == '.' && dialect_.delimiter == ',')
        readings.push_back("a comma-separated table writes decimals with a point: write " + as_decimal);
      else if (decimal_ == ',')
        readings.push_back("this table writes decimals with a comma" +
                           (dialect_.decimal_evidence
                                ? ", as '" + std::string(dialect_.decimal_evidence->text) + "' at " +
                                      std::to_string(dialect_.decimal_evidence->line) + ":" +
                                      std::to_string(dialect_.decimal_evidence->column) + " does"
                                : std::string(dialect_.decimal_given ? " (--decimal ,)" : "")) +
                           ": write " + as_decimal +
                           (dialect_.decimal_given ? ", or give --decimal . if its decimals are points"
                                                   : ", or write every decimal of the table with a point"));
      else
        readings.push_back(
            "this table writes decimals with a point" +
            std::string(dialect_.decimal_given ? " (--decimal .)" : "") + ": write " + as_decimal +
            (dialect_.decimal_given ? ", or leave --decimal out if its decimals are commas" : ""));
    }
    if (readings.empty()) return "";
    std::string s = " (";
    for (std::size_t i = 0; i < readings.size(); ++i) s += (i == 0 ? "" : "; ") + readings[i];
    return s + ")";
  }

  // The value of a cell, converted; an empty or non-numeric cell is refused.
  // `last_digit`, where given: half a unit of the cell's last digit, converted, where an integer's
  // is half of its unit ("300" m/s: 0.0005 km/s), for comparing two columns of one quantity.
  std::optional<Value> value(const Row& row, const Column& col, const What& what,
                             double* last_digit = nullptr) {
    const Cell& c = cell(row, col);
    if (c.text.empty()) return fail(c, "the " + what.text() + " is empty");
    const std::optional<Number> n = parse_number(c.text, decimal_);
    if (!n)
      return fail(c,
                  "'" + std::string(c.text) + "' is not a number: the " + what.text() + not_a_number(c, col));
    Value v;
    v.value = to_model_unit(n->value, col.unit);
    if (v.value == n->value)  // unconverted: the cell's digits are the value's
      v.significand = n->significand, v.count = n->count, v.exponent = n->exponent;
    const double factor = col.unit == Unit::Q ? 1.0 : std::fabs(factor_of(col.unit));
    v.tolerance = n->half_unit * factor + std::fabs(v.value) * 1e-12;
    if (last_digit)
      *last_digit = (n->half_unit > 0 ? n->half_unit : 0.5) * factor + std::fabs(v.value) * 1e-12;
    v.line = c.line;
    v.column = c.column;
    return v;
  }

  // The value of the first column of a quantity (the model file's unit in the table --check --table
  // writes), checked against the others of that quantity: they agree to the digits of the more
  // precise cell. Where another is the more precise, the value keeps within what it gives: its
  // tolerance (for a field with too few columns for the value's float) is what is left of the other
  // cell's once the difference is taken off.
  std::optional<Value> quantity(const Row& row, Quantity q, const What& what) {
    const Column* first = first_[static_cast<std::size_t>(q)];
    double first_last_digit = 0, other_last_digit = 0;
    std::optional<Value> v = value(row, *first, what, &first_last_digit);
    if (!v) return v;
    for (const Column* other_column : others_[static_cast<std::size_t>(q)]) {
      const Column& other = *other_column;
      if (empty(row, &other)) continue;
      std::optional<Value> w = value(row, other, what, &other_last_digit);
      if (!w) return w;
      double a = v->value, b = w->value, ta = v->tolerance, tb = w->tolerance, pa = first_last_digit,
             pb = other_last_digit;
      const bool a_is_q = first->unit == Unit::Q || (first->unit == Unit::ModelQ && a > 1.0);
      if (q == Quantity::Damping) {
        // Compared as 1/Q: a Q's tolerance t becomes t / Q^2.
        const auto inv_tol = [](double x, double t, Unit u) {
          return (u == Unit::Q || (u == Unit::ModelQ && x > 1.0)) ? t / (x * x) : t;
        };
        ta = inv_tol(a, ta, first->unit), tb = inv_tol(b, tb, other.unit);
        pa = inv_tol(a, pa, first->unit), pb = inv_tol(b, pb, other.unit);
        a = as_inverse_q(a, first->unit), b = as_inverse_q(b, other.unit);
      }
      const double difference = std::fabs(a - b);
      if (difference > std::min(pa, pb) + kFloatHalfUnit * std::max(std::fabs(a), std::fabs(b))) {
        const Cell &ca = cell(row, *first), &cb = cell(row, other);
        // Each value in the other's unit.
        const auto in = [&](double model_value, const Column& to, const Cell& to_cell) {
          if (q != Quantity::Damping) return with_unit(model_value / factor_of(to.unit), to.unit);
          const auto n = parse_number(to_cell.text, decimal_);
          const bool as_q = to.unit == Unit::Q || (to.unit == Unit::ModelQ && n && n->value > 1.0);
          const double d = damping_in(model_value, to.unit, as_q);
          return with_unit(d, to.unit == Unit::ModelQ ? (as_q ? Unit::Q : Unit::InverseQ) : to.unit);
        };
        return fail(cb, "the " + what.text() + " '" + std::string(cb.text) + "' in the column '" +
                            other.header + "' (" + in(b, *first, ca) + ") does not agree with '" +
                            std::string(ca.text) + "' in the column '" + first->header + "' (" +
                            in(a, other, cb) +
                            "): two columns of one quantity must give the same value, to the digits of the "
                            "more precise one; correct the one that is wrong, or empty the cell of '" +
                            other.header + "'");
      }
      if (tb < ta) {
        const double left = std::max(0.0, tb - difference);  // in 1/Q for a damping
        v->tolerance = q == Quantity::Damping && a_is_q ? left * v->value * v->value : left;
      }
    }
    return v;
  }

  std::nullopt_t fail(const Cell& c, std::string text) {
    if (!error) error = TableError{c.line, c.column, std::move(text)};
    return std::nullopt;
  }

  const Columns& columns_;
  const Dialect& dialect_;
  char decimal_;
  mutable std::map<std::pair<const Row*, std::size_t>, Cell> missing_;
  // By Quantity: its first column (nullptr: none) and the others of it, in the header's order.
  static constexpr std::size_t kQuantities = static_cast<std::size_t>(Quantity::Ignored) + 1;
  std::array<const Column*, kQuantities> first_{};
  std::array<std::vector<const Column*>, kQuantities> others_;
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

Conversion convert(const std::vector<Row>& rows, const Columns& columns, const Dialect& dialect,
                   const HalfspaceChoice& halfspace) {
  Conversion out;
  Profile& p = out.profile;
  Converter cv(columns, dialect);
  const char decimal = dialect.decimal;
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
        cv.fail(rows[r].cells[i], "a cell beyond the header's last column ('" +
                                      std::string(rows[r].cells[i].text) + "'); the header names " +
                                      std::to_string(header.cells.size()) + " columns");
        return failed();
      }

  // The halfspace row: the one whose layer-number cell says "halfspace" (the row --check --table
  // writes: its layers' names then mark nothing, a layer may be named rock); else one named so
  // (halfspace, bedrock, rock), which must be the last; else the last row without a thickness (or
  // bottom depth); with top depths alone, the last row.
  const std::size_t last = rows.size() - 1;
  auto name_of_row = [&](const Row& r) {
    return name_col ? stackgen::text::csv_cell_text(cv.cell(r, *name_col).text) : std::string_view();
  };
  const Column* number_col = first_of(columns, Quantity::Number);
  auto marked = [&](std::size_t r) {
    return number_col && is_word(cv.cell(rows[r], *number_col).text, "halfspace");
  };
  std::size_t halfspace_row = 0;  // 0: none
  bool by_cell = false;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    if (!marked(r)) continue;
    if (r != last) {
      cv.fail(cv.cell(rows[r], *number_col),
              "this row is marked as the halfspace, but rows follow it; the halfspace is the last row");
      return failed();
    }
    halfspace_row = r;
    by_cell = true;
  }
  for (std::size_t r = 1; r < rows.size() && !by_cell; ++r) {
    if (!names_halfspace(name_of_row(rows[r]))) continue;
    if (r != last) {
      cv.fail(cv.cell(rows[r], *name_col),
              "the row named '" + std::string(name_of_row(rows[r])) +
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
                std::string(by_cell                                             ? "marked so"
                            : names_halfspace(name_of_row(rows[halfspace_row])) ? "named so"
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
    cv.fail(rows[kMaxLayers + 1].cells.front(),
            "layer " + std::to_string(kMaxLayers + 1) + ": a model file holds at most " +
                std::to_string(kMaxLayers) + " layers (the layer count has columns " +
                table::columns(kLayerCountField) + ")");
    return failed();
  }

  // Each layer's values.
  p.layers.reserve(end_of_layers - 1);
  for (std::size_t r = 1; r < end_of_layers; ++r) {
    const Row& row = rows[r];
    const auto n = [r] { return std::to_string(r); };  // for a refusal only
    ModelLayer layer;
    layer.name = clean_name(name_of_row(row));
    auto vs = cv.quantity(row, Quantity::Vs, {"Vs", r});
    if (!vs) return failed();
    if (vs->value <= 0)
      return cv.fail(cv.cell(row, *vs_col), "the Vs of layer " + n() + " is not above 0"), failed();
    if (const std::string why = implausible_vs(vs->value, *vs_col, cv.cell(row, *vs_col), decimal);
        !why.empty())
      return cv.fail(cv.cell(row, *vs_col), "the Vs of layer " + n() + why), failed();
    auto rho = cv.quantity(row, Quantity::Density, {"density", r});
    if (!rho) return failed();
    if (rho->value <= 0)
      return cv.fail(cv.cell(row, *rho_col), "the density of layer " + n() + " is not above 0"), failed();
    if (const std::string why = implausible_density(rho->value, *rho_col, cv.cell(row, *rho_col), decimal);
        !why.empty())
      return cv.fail(cv.cell(row, *rho_col), "the density of layer " + n() + why), failed();
    auto damping = cv.quantity(row, Quantity::Damping, {"damping", r});
    if (!damping) return failed();
    {
      const Cell& c = cv.cell(row, *damp_col);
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
      if (!why.empty())
        return cv.fail(c, "the damping '" + std::string(c.text) + "' of layer " + n() + " " + why), failed();
    }
    layer.vs = *vs;
    layer.density = *rho;
    layer.damping = *damping;
    p.layers.push_back(std::move(layer));
  }

  // The thicknesses: from the thickness column, or as differences of depths.
  auto depth = [&](std::size_t r, const Column& col, const What& what) {
    return cv.value(rows[r], col, what);
  };
  double sum = 0, sum_tolerance = 0;
  for (std::size_t r = 1; r < end_of_layers; ++r) {
    ModelLayer& layer = p.layers[r - 1];
    const auto n = [r] { return std::to_string(r); };  // for a refusal only
    std::optional<Value> h;
    Value upper{};  // the depth above, for a refusal of depths that do not increase
    std::optional<Value> lower;
    if (thick) {
      h = depth(r, *thick, {"thickness", r});
      if (!h) return failed();
    } else {
      // Bottom depths: this one minus the one above (the surface for the first); top depths alone:
      // the next row's minus this one.
      const Column& col = bottom ? *bottom : *top;
      const std::size_t lower_row = bottom ? r : r + 1;
      lower = depth(
          lower_row, col,
          bottom ? What{"bottom depth", r} : What{"top depth", lower_row == halfspace_row ? 0 : lower_row});
      if (!lower) return failed();
      if (bottom && r > 1) {
        auto u = depth(r - 1, col, {"bottom depth", r - 1});
        if (!u) return failed();
        upper = *u;
      } else if (!bottom) {
        auto u = depth(r, col, {"top depth", r});
        if (!u) return failed();
        upper = *u;
      }
      h = Value{lower->value - upper.value, lower->tolerance + upper.tolerance, lower->line, lower->column};
    }
    if (h->value <= 0) {
      cv.fail(Cell{"", static_cast<std::int32_t>(h->line), static_cast<std::int32_t>(h->column)},
              thick ? "the thickness of layer " + n() + " ('" + std::string(cv.cell(rows[r], *thick).text) +
                          "') is not above 0"
                    : "the depths do not increase: layer " + n() + " would run from " +
                          stackgen::text::shortest(upper.value) + " m to " +
                          stackgen::text::shortest(lower->value) + " m");
      return failed();
    }
    layer.thickness = *h;
    layer.top = sum;
    // Every depth cell the table gives agrees with the thicknesses above it.
    for (const Column& col : columns.columns) {
      if ((col.quantity != Quantity::Top && col.quantity != Quantity::Bottom) || cv.empty(rows[r], &col))
        continue;
      auto d = depth(r, col, {col.quantity == Quantity::Top ? "top depth" : "bottom depth", r});
      if (!d) return failed();
      const double expected = col.quantity == Quantity::Top ? sum : sum + h->value;
      const double tol = d->tolerance + sum_tolerance + (col.quantity == Quantity::Top ? 0 : h->tolerance) +
                         std::fabs(expected) * 1e-12;
      if (std::fabs(d->value - expected) > tol) {
        const Cell c = cv.cell(rows[r], col);
        cv.fail(c, r == 1 && col.quantity == Quantity::Top
                       ? "the top depth of layer 1 is '" + std::string(c.text) +
                             "': the model starts at the surface, 0"
                       : "the " + std::string(col.quantity == Quantity::Top ? "top" : "bottom") + " depth '" +
                             std::string(c.text) + "' of layer " + n() +
                             " does not agree with the layers above it, which give " +
                             stackgen::text::shortest(expected / factor_of(col.unit)) + " " +
                             std::string(unit_name(col.unit)));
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
    auto vs = cv.quantity(row, Quantity::Vs, {"Vs", 0});
    if (!vs) return failed();
    auto rho = cv.quantity(row, Quantity::Density, {"density", 0});
    if (!rho) return failed();
    if (vs->value <= 0)
      return cv.fail(cv.cell(row, *vs_col), "the Vs of the halfspace is not above 0"), failed();
    if (rho->value <= 0)
      return cv.fail(cv.cell(row, *rho_col), "the density of the halfspace is not above 0"), failed();
    if (const std::string why = implausible_vs(vs->value, *vs_col, cv.cell(row, *vs_col), decimal);
        !why.empty())
      return cv.fail(cv.cell(row, *vs_col), "the Vs of the halfspace" + why), failed();
    if (const std::string why = implausible_density(rho->value, *rho_col, cv.cell(row, *rho_col), decimal);
        !why.empty())
      return cv.fail(cv.cell(row, *rho_col), "the density of the halfspace" + why), failed();
    p.halfspace_vs = *vs;
    p.halfspace_density = *rho;
    if (thick && !cv.empty(row, thick)) {
      cv.fail(cv.cell(row, *thick), "the halfspace has no thickness; leave this cell empty");
      return failed();
    }
    for (const Column& col : columns.columns) {
      if (col.quantity != Quantity::Top || cv.empty(row, &col)) continue;
      auto d = depth(halfspace_row, col, {"top depth", 0});
      if (!d) return failed();
      if (std::fabs(d->value - sum) > d->tolerance + sum_tolerance + sum * 1e-12) {
        cv.fail(cv.cell(row, col),
                "the top depth '" + std::string(cv.cell(row, col).text) +
                    "' of the halfspace does not agree with the layers above it, which end at " +
                    stackgen::text::shortest(sum / factor_of(col.unit)) + " " +
                    std::string(unit_name(col.unit)));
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
    // In the units of the table's columns, by the same limits as a row of the table.
    std::string why = implausible_vs(p.halfspace_vs.value, *vs_col, Cell{}, decimal);
    if (!why.empty()) {
      out.error = TableError{0, 0, "--halfspace: the Vs" + why};
      return out;
    }
    why = implausible_density(p.halfspace_density.value, *rho_col, Cell{}, decimal);
    if (!why.empty()) {
      out.error = TableError{0, 0, "--halfspace: the density" + why};
      return out;
    }
  }
  return out;
}

}  // namespace table
