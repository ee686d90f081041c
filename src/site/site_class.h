// Site classes by Vs30 after three standards, with the side of each limit the standard's wording
// gives (docs/guide.md, "Site classes"). Vs30 is taken as printed, rounded to 0.1 m/s.
//
//   Vs30 (m/s)  ASCE 7-16  ASCE 7-22  EN 1998-1
//   ----------  ---------  ---------  ---------
//   1600        A          A          A
//   1500        B          B          A
//    800        B          BC         B          800 is B: A is "> 800"
//    760        C          BC         B          760 is C: shared by B and C, the lower class takes it
//    399.3      C          CD         B          the shipped example
//    360        D          CD         C          360 is D (ASCE 7-16) and C (EN 1998-1): shared
//    180        D          DE         C          180 is D and C: E and D are "< 180"
//    152        E          E          D          E of ASCE 7-22 is "<= 152"
//   NaN         -          -          -          (kNone)
//
// ASCE 7 states its limits in ft/s (1,200 ft/s = 365.76 m/s); the m/s limits here are the customary
// ones. `feet_class` gives the class of the ft/s limits, for saying where the two disagree.
#pragma once

#include <string_view>

namespace stackgen::sitecalc {

enum class Standard { kAsce7_16, kAsce7_22, kEc8 };
enum class SiteClass { kNone, kA, kB, kBC, kC, kCD, kD, kDE, kE };

SiteClass site_class(Standard s, double vs30);
// The class by the ft/s limits of ASCE 7 (the same as site_class for EN 1998-1, which states m/s).
SiteClass feet_class(Standard s, double vs30);

std::string_view standard_name(Standard s);            // "ASCE 7-16", "ASCE 7-22", "EN 1998-1"
std::string_view class_code(SiteClass c);              // "BC"; "-" for kNone
std::string_view class_name(Standard s, SiteClass c);  // "dense sand or very stiff clay"; "" for kNone
// What Vs alone cannot decide under the standard, in words.
std::string_view undecided_by_vs(Standard s);

}  // namespace stackgen::sitecalc
