// Whether the model's values and titles fit the units the site figures assume (thickness m, Vs km/s).
// The figures depend on those two only: the impedance ratios are the same in any consistent density
// unit, so density is not looked at here (the check warns of implausible densities on its own).
//
//   values / titles                                   flag
//   ------------------------------------------------  -----------------------------------------------
//   layers 0.18 0.30 0.52, halfspace 2.5; "Vs in km/s" none: the figures are trusted
//   layer Vs 180 300 520 (and halfspace 2500)         kVsAboveLimit, layer 1, count 4: looks like m/s
//   halfspace Vs 2500 alone                           kVsAboveLimit, the halfspace, count 1
//   layer Vs 0.0150 (for 0.150), 0.00018 (for 0.18)   kVsBelowLimit, layer 1, count 2: a misplaced point
//                                                     or m/s read as km/s twice
//   thicknesses 0.004 0.008 0.0125 (H 0.0245 m)       kColumnUnderMetre: thickness in km?
//   thicknesses 0 0 0 (a blank column, tabs, depths    kNoThickness: no figure can be computed; a soil
//   alone)                                            site would be classed as its halfspace
//   title "Depths in feet", "10ft", "Vs (ft/s)"       kTitleFeet ("feet", "ft", "ft")
//   title "Vs in m/s", "300m/s"                       kTitleMetresPerSecond ("m/s"); "km/s", "cm/s" no
//   title "soft clay", "left bank", "footing"         none: whole words only
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "site/site.h"

namespace stackgen::sitecalc {

// Above this a Vs cannot be km/s: the fastest shear waves in the Earth (the lowermost mantle) travel
// at about 7.3 km/s, site-scale rock at most about 3.5 km/s. The check warns above the same value.
inline constexpr double kVsKmPerSecondMax = 10;
// Below this a Vs cannot be km/s either: the slowest soils of a site, peats and very soft organic
// clays, measure about 40 m/s and up; 30 m/s leaves room for them. Below it the value is in m/s under
// a km/s header read as km/s twice over (0.18 m/s for 180), or has a misplaced point (0.0150 for
// 0.150). The check warns below the same value, and --from-table refuses it.
inline constexpr double kVsKmPerSecondMin = 0.03;
// Outside these a density cannot be g/cm3: water is 1.0 and no soil or rock of a site is lighter (a
// peat near 1.0-1.1), and the densest common rocks are about 3.3 (iron ores about 5). Below 1: the
// density is in columns cut short, or in t/m3 typed as kg/m3 / 1000 twice; above 5: kg/m3, kN/m3 or
// pcf. The check warns outside the same values, and --from-table refuses them.
inline constexpr double kDensityGPerCm3Min = 1.0;
inline constexpr double kDensityGPerCm3Max = 5.0;
// Below this a whole soil column (H > 0) is taken for thickness in km: no column of a site model is
// thinner than 0.1 m in all (read as km, 100 m or less of soil is one), while a lab specimen of 0.6 m
// or a topsoil of 0.8 m over rock is sound (as km, 600 or 800 m of soft soil would not be).
inline constexpr double kColumnMetresMin = 0.1;

// What the titles say of the units, read one way for the units' verdict and the check's warnings: a
// unit's word, whole (no letter, digit, "/" or "-" beside it, so that "km/s", "soft", "FT-2" and
// "MPS-3" are none; "Ft." is Fort), in any case; a unit of Vs other than km/s only where no title
// names km/s ("Vs in km/s (from ft/s)"); m/s not where "/ 1000" or "divided by 1000" follows it
// ("Vs (m/s) / 1000" is km/s); feet of length only where no title names metres ("thickness in m
// (feet in the boring log)").
//
//   "Vs in ft/s (divided by 1000)"        vs_feet "ft/s" (title 2)
//   "Vs (m/s)"                            vs_metres "m/s"
//   "Vs (m/s) / 1000", "Vs km/s, ft/s"    nothing
//   "Site B, thickness in ft"             length_feet "ft"
//   "Station FT-2", "Ft. Worth"           nothing
struct TitleUnit {
  int title = 0;       // 1, 2, ...; 0: none
  std::string word;    // as the title writes it
  std::size_t at = 0;  // its first byte in the title
};
struct TitleUnits {
  TitleUnit vs_feet, vs_metres, length_feet;
};
TitleUnits title_units(std::span<const std::string_view> titles);

struct UnitsFlag {
  enum Kind {
    kVsAboveLimit,
    kColumnUnderMetre,
    kTitleFeet,
    kTitleMetresPerSecond,
    kVsBelowLimit,
    kNoThickness
  };
  Kind kind = kVsAboveLimit;
  int where = -1;    // kVsAboveLimit, kVsBelowLimit: the first layer (1..N, kHalfspace); a title flag:
                     // the title's number (1, 2, ...); kColumnUnderMetre: -1; kNoThickness: layer 1
  int count = 1;     // kVsAboveLimit, kVsBelowLimit: how many values are beyond the limit
  double value = 0;  // the first value beyond the limit, or H
  std::string word;  // a title flag: the word as the title writes it
  Place place = kNoPlace;
};

struct UnitsVerdict {
  std::vector<UnitsFlag> flags;
  bool trusted() const { return flags.empty(); }
  // No figure means anything (every layer 0 m thick): the block and the caption show none.
  bool no_figures() const {
    for (const UnitsFlag& f : flags)
      if (f.kind == UnitsFlag::kNoThickness) return true;
    return false;
  }
};

// titles: the control file's titles in order (any bytes).
UnitsVerdict units_plausibility(const Model& m, std::span<const std::string_view> titles);

// One flag in words, for the site block: "layer 1 Vs 180 (and 3 more values) is above 10: ...".
std::string describe(const UnitsFlag& f);

}  // namespace stackgen::sitecalc
