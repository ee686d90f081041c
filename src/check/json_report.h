// The check's report as one JSON document on one line (`stackgen --check --json`), for scripts: what
// the text report shows, with every value's place. The fields are the guide's ("The JSON report");
// kJsonReportVersion changes when a field changes meaning or goes away (new fields may be added).
//
//   {"version":1,"control":"stackgen.ctl",
//    "entries":[{"file":"stackgen.ctl","line":12,"first":3,"last":3,"statement":166,
//                "where":"section 5","field":"integer of the first parameter pair","text":"2",
//                "stored":true,"value":2},...],
//    "layers":[{"layer":1,"file":"model.txt","line":7,"thickness":4,"vs":0.18,"density":1.8,
//               "damping":10,"damping_written":10,"columns":{"thickness":[68,77],...}},...],
//    "halfspace":{"vs":2.5,"density":2.4},
//    "output":{"file":"stackgen.out","lines":22,"created":false},
//    "warnings":[{"file":"model.txt","line":8,"column":79,"code":"vs-implausible","layer":2,
//                 "text":"layer 2: the Vs 300 ..."}],
//    "stop":null, "status":0, "site":{...site/site_json.h...}}
//
// Values are the numbers as read (single precision, in their shortest form: 0.18, not
// 0.18000000715); texts are valid UTF-8 (site/json.h). A run that stops has "stop" and "site": null.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/result.h"

namespace stackgen::check {

inline constexpr int kJsonReportVersion = 1;

// The document, ending in '\n': handed to `sink` in parts as it is written (a part ends anywhere), or
// whole.
using JsonSink = std::function<void(std::string_view)>;
void write_report_json(const Result& r, const JsonSink& sink);
std::string report_json(const Result& r);

}  // namespace stackgen::check
