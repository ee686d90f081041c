// The class tables. Each row: the class applies when Vs30 is above the limit (or at it, when the row
// is inclusive); the rows from the stiffest down, the last class below them all.
//
// Sources and wording (the side of each limit):
// - ASCE 7-16, Table 20.3-1: A "> 5,000 ft/s", B "2,500 to 5,000", C "1,200 to 2,500", D "600 to
//   1,200", E "< 600". A limit shared by two ranges ("to" on both sides) goes to the lower class, as
//   the upper end of B does (A is "greater than"): 760 is C, 360 is D. E is "less than", so 180
//   (600 ft/s) is D.
// - ASCE 7-22, Table 20.2-1: A "> 5,000 ft/s", B "> 3,000 to 5,000", BC "> 2,100 to 3,000", C "> 1,450
//   to 2,100", CD "> 1,000 to 1,450", D "> 700 to 1,000", DE "> 500 to 700", E "<= 500": every limit
//   belongs to the lower class, as the wording says.
// - EN 1998-1:2004, Table 3.1: A "> 800 m/s", B "360 - 800", C "180 - 360", D "< 180": 800 is B
//   (A is "greater than"), 360 shared by B and C goes to the lower, C, and 180 is C (D is "less than").
// The metric ASCE limits are the customary ones (1500, 760, 360, 180; 1524, 914, 640, 442, 305, 213,
// 152 m/s); the ft/s limits convert at 1 ft = 0.3048 m exactly.
#include "site/site_class.h"

#include <array>
#include <cmath>
#include <span>

#include "site/rounding.h"

namespace stackgen::sitecalc {
namespace {

struct Row {
  double limit;
  bool inclusive;  // the class applies at the limit itself
  SiteClass cls;
};

using C = SiteClass;
constexpr std::array<Row, 4> kAsce16{
    {{1500, false, C::kA}, {760, false, C::kB}, {360, false, C::kC}, {180, true, C::kD}}};
constexpr std::array<Row, 7> kAsce22{{{1524, false, C::kA},
                                      {914, false, C::kB},
                                      {640, false, C::kBC},
                                      {442, false, C::kC},
                                      {305, false, C::kCD},
                                      {213, false, C::kD},
                                      {152, false, C::kDE}}};
constexpr std::array<Row, 3> kEc8{{{800, false, C::kA}, {360, false, C::kB}, {180, true, C::kC}}};
// The same in ft/s, as ASCE 7 states them.
constexpr std::array<Row, 4> kAsce16Feet{
    {{5000, false, C::kA}, {2500, false, C::kB}, {1200, false, C::kC}, {600, true, C::kD}}};
constexpr std::array<Row, 7> kAsce22Feet{{{5000, false, C::kA},
                                          {3000, false, C::kB},
                                          {2100, false, C::kBC},
                                          {1450, false, C::kC},
                                          {1000, false, C::kCD},
                                          {700, false, C::kD},
                                          {500, false, C::kDE}}};
constexpr double kMetresPerFoot = 0.3048;

SiteClass lookup(std::span<const Row> rows, SiteClass last, double v) {
  if (std::isnan(v)) return SiteClass::kNone;
  for (const Row& r : rows) {
    if (v > r.limit || (r.inclusive && v == r.limit)) return r.cls;
  }
  return last;
}

}  // namespace

SiteClass site_class(Standard s, double vs30) {
  const double v = rounded(vs30, 1);
  switch (s) {
    case Standard::kAsce7_16:
      return lookup(kAsce16, C::kE, v);
    case Standard::kAsce7_22:
      return lookup(kAsce22, C::kE, v);
    case Standard::kEc8:
      return lookup(kEc8, C::kD, v);
  }
  return SiteClass::kNone;
}

SiteClass feet_class(Standard s, double vs30) {
  // The printed figure in ft/s, rounded to 0.1 ft/s.
  const double ft = rounded(rounded(vs30, 1) / kMetresPerFoot, 1);
  switch (s) {
    case Standard::kAsce7_16:
      return lookup(kAsce16Feet, C::kE, ft);
    case Standard::kAsce7_22:
      return lookup(kAsce22Feet, C::kE, ft);
    case Standard::kEc8:
      return site_class(s, vs30);
  }
  return SiteClass::kNone;
}

std::string_view standard_name(Standard s) {
  switch (s) {
    case Standard::kAsce7_16:
      return "ASCE 7-16";
    case Standard::kAsce7_22:
      return "ASCE 7-22";
    case Standard::kEc8:
      return "EN 1998-1";
  }
  return "";
}

std::string_view class_code(SiteClass c) {
  switch (c) {
    case C::kNone:
      return "-";
    case C::kA:
      return "A";
    case C::kB:
      return "B";
    case C::kBC:
      return "BC";
    case C::kC:
      return "C";
    case C::kCD:
      return "CD";
    case C::kD:
      return "D";
    case C::kDE:
      return "DE";
    case C::kE:
      return "E";
  }
  return "-";
}

// The names the tables give the classes (EN 1998-1's shortened from its descriptions).
std::string_view class_name(Standard s, SiteClass c) {
  if (s == Standard::kAsce7_16) {
    switch (c) {
      case C::kA:
        return "hard rock";
      case C::kB:
        return "rock";
      case C::kC:
        return "very dense soil and soft rock";
      case C::kD:
        return "stiff soil";
      case C::kE:
        return "soft clay soil";
      default:
        return "";
    }
  }
  if (s == Standard::kAsce7_22) {
    switch (c) {
      case C::kA:
        return "hard rock";
      case C::kB:
        return "medium hard rock";
      case C::kBC:
        return "soft rock";
      case C::kC:
        return "very dense sand or hard clay";
      case C::kCD:
        return "dense sand or very stiff clay";
      case C::kD:
        return "medium dense sand or stiff clay";
      case C::kDE:
        return "loose sand or medium stiff clay";
      case C::kE:
        return "very loose sand or soft clay";
      default:
        return "";
    }
  }
  switch (c) {
    case C::kA:
      return "rock or rock-like formation";
    case C::kB:
      return "very dense sand, gravel or very stiff clay";
    case C::kC:
      return "dense or medium-dense sand, gravel or stiff clay";
    case C::kD:
      return "loose-to-medium cohesionless soil or soft-to-firm cohesive soil";
    default:
      return "";
  }
}

std::string_view undecided_by_vs(Standard s) {
  switch (s) {
    case Standard::kAsce7_16:
      return "class F (liquefiable or sensitive soils, peat and highly organic clay over 10 ft (3 m), "
             "clay of PI > 75 over 25 ft (7.6 m), soft to medium stiff clay over 120 ft (37 m)) needs a "
             "site response analysis, and more than 10 ft (3 m) of soft clay (PI > 20, w >= 40 %, "
             "su < 500 psf) makes the site E whatever its Vs30";
    case Standard::kAsce7_22:
      return "class F (soils that may fail or collapse under seismic loading, peat, clay of very high "
             "plasticity, very thick soft clay) needs a site response analysis and is decided from the "
             "soil, not from Vs30";
    case Standard::kEc8:
      return "type E (5 to 20 m of C or D material over Vs > 800 m/s) is flagged from the profile; S1 "
             "(at least 10 m of soft clay or silt of high plasticity, PI > 40, and high water content) "
             "and S2 (liquefiable soils, sensitive clays, any profile not of types A to E or S1) need "
             "special studies and are decided from the soil, not from Vs";
  }
  return "";
}

}  // namespace stackgen::sitecalc
