// The third stage: the rows as the layers of a model, in the units the model file takes (thickness
// in m, Vs in km/s, density in g/cm3, damping as 1/Q or as Q), each value with the cell it came from
// and how exactly the table gives it.
//
//   Vs [m/s]  180          -> 180 / 1000 = 0.18 km/s            (1 km = 1000 m)
//   Vs [ft/s] 600          -> 600 * 0.3048 / 1000 = 0.18288     (1 ft = 0.3048 m exactly, 1959)
//   density [kg/m3] 1800   -> 1800 / 1000 = 1.8 g/cm3           (1 g/cm3 = 1000 kg/m3)
//   unit weight [kN/m3] 17.65 -> 17.65 / 9.80665 = 1.79979912 g/cm3
//                                                    (rho = gamma / g, standard gravity g = 9.80665 m/s2)
//   unit weight [pcf] 112  -> 112 * 0.0160184634 = 1.7940679 g/cm3 (see kPound)
//   damping [%] 5          -> 1/Q = 2 * 0.05 = 0.1              (Q = 1 / (2 xi) for small damping)
//   damping [fraction] .05 -> 1/Q = 0.1;  Q 10 -> 10 (the model file takes Q above 1.0 as it is)
//   top depth 0, 4, 12, 24.5 (halfspace row) -> thicknesses 4, 8, 12.5
//
// The halfspace is the last row when it has no thickness (no bottom depth; with top depths only, the
// last row always), or a row named halfspace, half-space, bedrock or rock (it must be the last), or
// given by --halfspace VS,DENSITY in the units of the table's Vs and density columns. A quantity in
// two columns ("Vs [km/s]" and "Vs [m/s]", as the table export writes it) is taken from the first;
// the second must give the same value to the digits of the more precise of the two (half a unit of
// its last digit), or the cell is refused with what each means in the other's unit:
//
//   Vs [km/s] 0.3,  Vs [m/s] 300      -> 0.3 km/s
//   Vs [km/s] 0.3,  Vs [m/s] 340      -> refused at 340: 0.34 km/s against 300 m/s
//   density [g/cm3] 1.9, [kg/m3] 1940 -> refused at 1940 (the 0.05 g/cm3 of "1.9" is no licence)
//   density [kg/m3] 1835, [kN/m3] 18  -> 1.835 (18 / 9.80665 = 1.83549, within 1835's 0.5 kg/m3)
//   Q 15, damping [%] 3.33333333      -> Q 15 (50 / 15 to 9 digits)
//
// A Vs below 0.03 or above 10 km/s, a density outside 1 to 5 g/cm3, once converted, is refused:
// the header names the wrong unit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "table/columns.h"
#include "table/dialect.h"
#include "table/model_columns.h"

namespace table {

// The mass density of 1 lb/ft3 in g/cm3: 0.45359237 kg (the international pound, 1959) in
// 0.3048^3 m3 = 0.028316846592 m3 is 16.018463373960 kg/m3 = 0.016018463373960 g/cm3. A unit weight
// of 1 lbf/ft3 is the weight of that mass under standard gravity, so it is the same number.
inline constexpr double kFoot = 0.3048;
inline constexpr double kPound = 0.45359237;
inline constexpr double kStandardGravity = 9.80665;  // m/s2, by definition (CGPM 1901)

// A value in the model file's units, where it came from, and how far it may lie from the exact
// value while still saying what the cells say (half a unit of their last digits, converted).
struct Value {
  double value = 0;
  double tolerance = 0;
  // A cell's place, in 32 bits as a cell holds it (table/dialect.h): a layer of four values is 200
  // bytes, not 264.
  std::int32_t line = 0, column = 0;
  // The value's shortest digits where the cell gives them unconverted (Number), else count 0.
  std::uint64_t significand = 0;
  int count = 0, exponent = 0;
};

struct ModelLayer {
  std::string name;
  double top = 0;  // m, for the passed-over columns
  Value thickness, vs, density, damping;
};

struct Profile {
  std::vector<ModelLayer> layers;
  Value halfspace_vs, halfspace_density;
  std::int64_t halfspace_line = 0;  // 0: from --halfspace
  double halfspace_top = 0;
  // What was converted from what, for the model file's notes: "Vs m/s", "density kN/m3 (unit weight)".
  Unit length = Unit::Metre, vs = Unit::KmPerS, density = Unit::GPerCm3, damping = Unit::InverseQ;
  bool from_depths = false;
  std::vector<std::string> ignored;  // headers of the columns passed over
};

struct HalfspaceChoice {
  bool given = false;
  Number vs, density;  // in the units of the table's columns
};

// The most layers the layer count's field holds: 10^width - 1 (9999 in its 4 columns).
inline constexpr std::size_t kMaxLayers = [] {
  std::size_t n = 1;
  for (int i = 0; i < kLayerCountField.width; ++i) n *= 10;
  return n - 1;
}();

struct Conversion {
  Profile profile;
  std::optional<TableError> error;
};

Conversion convert(const std::vector<Row>& rows, const Columns& columns, const Dialect& dialect,
                   const HalfspaceChoice& halfspace);

// One value of a unit in the model file's unit (km/s, g/cm3, m, 1/Q or Q), and its factor (the
// derivative, for tolerances).
double to_model_unit(double v, Unit u);
double factor_of(Unit u);

}  // namespace table
