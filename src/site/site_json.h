// The site figures as one JSON object, for the JSON report (which puts it under its "site" key).
// Numbers are the figures in full double precision (the shortest form that reads back), not rounded
// as the text shows them; the classes are given as the text gives them (from Vs30 as printed). A
// figure that is not computed is null. Layer numbers count from 1; 0 is the halfspace.
//
//   {"units":{"thickness":"m","vs":"km/s","trusted":true,"flags":[]},
//    "H_m":24.5,"travel_time_s":0.0729...,"vs_avg_m_s":335.95...,"T0_s":0.2917...,
//    "f0_Hz":3.24...,"f0_amplification":4.1...,"second_peak_Hz":9.6...,"second_peak_amplification":2.9...,
//    "transfer_top_Hz":50,
//    "f0_Hz":3.24...,"f0_amplification":4.1...,"second_peak_Hz":9.6...,"second_peak_amplification":2.9...,
//    "transfer_top_Hz":50,
//    "vs_z":[{"depth_m":30,"vs_m_s":399.32...,"from_halfspace_m":5.5}],
//    "classes":{"asce7_16":"C","asce7_22":"CD","en1998_1":"B","asce7_16_ft":"C","asce7_22_ft":"CD"},
//    "en1998_1_type_e":{"decided":true,"flagged":false,"base_m":24.5},
//    "interfaces":[{"upper":1,"lower":2,"depth_m":4,"ratio":1.759...},...],"largest_ratio":2,
//    "inversions":[],"target_Hz":null,
//    "layers":[{"layer":1,"top_m":0,"thickness_m":4,"vs_m_s":180...,"fmax_Hz":11.25...,
//               "too_thick":false,"sublayers":1},...],
//    "issues":[]}
//
// Each issue and units flag carries a stable "code" (below), its "text" as the site block writes it,
// its "layer" and, when the caller gives a writer for places, its "place".
//
//   issue codes  thickness-zero thickness-negative thickness-not-finite vs-not-positive vs-not-finite
//                density-not-positive density-not-finite depth-not-positive target-not-positive
//                out-of-range damping-negative damping-not-finite
//   units codes  vs-above-10 vs-below-0.03 column-under-1-m title-feet title-m-per-s
#pragma once

#include <functional>
#include <string_view>

#include "site/json.h"
#include "site/site.h"
#include "site/units_check.h"

namespace stackgen::sitecalc {

// Writes the value of a "place" key (an object with file, line and column, for instance).
using PlaceJson = std::function<void(JsonWriter&, Place)>;

std::string_view issue_code(Fault f);
std::string_view units_code(UnitsFlag::Kind k);

// Writes the object as one value: after a key, as an array member or as the document itself; a part
// may end (JsonWriter::part) after each member of its arrays of layers, interfaces, inversions, issues.
void write_site_json(JsonWriter& w, const SiteFigures& f, const UnitsVerdict& units,
                     const PlaceJson& place = {});

}  // namespace stackgen::sitecalc
