// The second stage: what each column of the header holds and in which unit.
//
//   header cell               quantity    unit
//   "Vs [m/s]", "vs_mps"      Vs          m/s          (also "(m/s)", "Vs m/s", "shear wave velocity")
//   "Unit weight (kN/m3)"     Density     kN/m3        a unit weight, as a mass density by g
//   "rho [kg/m³]"             Density     kg/m3
//   "Top depth (ft)", "from"  Top         ft
//   "Bottom [m]", "to"        Bottom      m
//   "Thickness_m", "h (m)"    Thickness   m
//   "Damping %", "xi [-]"     Damping     percent, fraction (a damping ratio)
//   "Q", "1/Q"                Damping     Q, 1/Q
//   "Material", "name"        Name        -            (optional)
//   "No.", "layer"            Number      -            (passed over)
//   "Vp [m/s]", "notes"       Ignored     -            (passed over, named in the summary)
//
// Names and units are matched in any letter case. A column without a unit takes the one given on
// the command line (--units vs=m/s,density=kN/m3,length=ft,damping=%); with neither, the header is
// refused, naming the units its values would fit. A unit in the header and another on the command
// line for the same column is refused too: nothing is overridden silently.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "table/dialect.h"

namespace table {

enum class Quantity { Name, Number, Thickness, Top, Bottom, Vs, Density, Damping, Ignored };

enum class Unit {
  None,
  Metre,
  Foot,
  KmPerS,
  MPerS,
  FtPerS,
  GPerCm3,  // also t/m3
  KgPerM3,
  KNPerM3,      // a unit weight
  PoundPerFt3,  // pcf: lbf/ft3 as a unit weight, or lb/ft3 as a mass density: the same number
  InverseQ,
  Q,
  Percent,   // a damping ratio in percent
  Fraction,  // a damping ratio as a fraction
  ModelQ,    // as the model file takes it: 1/Q up to 1.0, Q above
};

// What a unit is called in messages and in the model file's notes: "m/s", "kN/m3", "%".
std::string_view unit_name(Unit u);
// The unit of a text such as "m/s", "M/S", "mps", "kN/m³", "pcf", "%"; None when unknown.
Unit unit_of(std::string_view text);

struct Column {
  std::size_t index = 0;  // its place in a row
  Quantity quantity = Quantity::Ignored;
  Unit unit = Unit::None;
  std::string header;  // the cell as written
  std::int64_t line = 0, column = 0;
};

// Units given on the command line for columns whose header has none.
struct UnitChoice {
  Unit length = Unit::None, vs = Unit::None, density = Unit::None, damping = Unit::None;
};
// "vs=m/s,density=kN/m3,length=ft,damping=%" -> the choice, or the text of what is wrong.
std::optional<std::string> parse_unit_choice(std::string_view text, UnitChoice& out);

struct Columns {
  std::vector<Column> columns;  // one per header cell
  std::optional<TableError> error;
};

// The header row (rows[0]) read, the units completed from `choice`, every column checked; the data
// rows give the values a refusal names.
Columns read_columns(const std::vector<Row>& rows, char decimal, const UnitChoice& choice);

// A cell that is a number followed by a unit ("5%", "180 m/s", "4,5m" with decimal ','): the number's
// text and the unit's as written; nullopt for any other cell.
std::optional<std::pair<std::string, std::string>> number_and_unit(std::string_view text, char decimal);

// The first column of a quantity (nullptr when there is none).
const Column* first_of(const Columns& c, Quantity q);

}  // namespace table
