// One fuzz input through a whole conversion, in-process on a platform held in memory
// (tests/support/memory_system.h): the bytes become the control file (after two fixed sections that name the
// model file and the output file) and the model file, and the program runs on them as a user would,
// pressing Enter at the prompt. The run must end with status 0, 4, 8 or 12, with nothing on standard
// error exactly when it is 0, leave both input files unchanged, close every file it opened, and write
// an output file of whole CR LF records. Then the check of the same files (stackgen --check) must stop
// exactly when the run stopped, with its status, and create and change nothing; its JSON report, with
// the site figures and the warnings of --fmax, is one line.
//
// Shared by the libFuzzer target (fuzz/conversion_fuzz.cpp) and the replay of the kept inputs in the
// tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "check/json_report.h"
#include "check/result.h"
#include "program/stackgen.h"
#include "support/memory_system.h"

namespace conversion_fuzz {

// The bytes before the first "\n=\n" are the control file's sections 3 to 8 and whatever follows;
// the bytes after it are the model file.
inline constexpr std::string_view kSplit = "\n=\n";
inline constexpr std::string_view kNames = "! model file\nmodel.txt\n! output file\nstackgen.out\n";

// Returns "" or a description of what went wrong.
inline std::string run_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find(kSplit);
  const std::string control = std::string(kNames) + std::string(bytes.substr(0, split));
  const std::string model(split == std::string_view::npos ? "" : bytes.substr(split + kSplit.size()));

  fuzz_support::MemorySystem sys;
  sys.files["stackgen.ctl"] = control;
  sys.files["model.txt"] = model;
  sys.input = "\n";
  const int status = stackgen::run(recio::Console{}, sys);
  const std::string& err = sys.error;

  if (status != 0 && status != 4 && status != 8 && status != 12)
    return "exit status " + std::to_string(status);
  if ((status == 0) != err.empty()) return "standard error does not match status " + std::to_string(status);
  if (status != 0 && err.find(" Error occurs at or near line ") == std::string::npos) return "no traceback";
  if (sys.files["stackgen.ctl"] != control) return "the control file changed";
  if (sys.files["model.txt"] != model) return "the model file changed";
  if (sys.open_handles() != 0) return "a file was left open";
  const std::string& out = sys.files["stackgen.out"];
  if (!out.empty() && !out.ends_with("\r\n")) return "the output file ends inside a record";
  if (status == 0 && !out.ends_with("\r\n")) return "a run without diagnostic wrote no halfspace line";

  fuzz_support::MemorySystem checked;
  checked.files["stackgen.ctl"] = control;
  checked.files["model.txt"] = model;
  checked.input = "\n";
  // The site figures of whatever was read (NaN, infinities, layers of 0 m), as the JSON report and
  // the --fmax warnings give them: one line of JSON, whatever the values.
  const stackgen::check::SiteOptions site{{10, 30.48}, 25.0};
  const stackgen::check::Result r =
      stackgen::check::check_file("stackgen.ctl", recio::Console{}, checked, {site});
  const std::string report = stackgen::check::report_text(r);
  const int check_status = r.read.stop ? r.read.stop->ended.status : 0;
  if (check_status != status)
    return "the check gives " + std::to_string(check_status) + ", the run " + std::to_string(status);
  if (checked.files.contains("stackgen.out")) return "the check created the output file";
  if (report.empty()) return "no report";
  const std::string json = stackgen::check::report_json(r);
  if (json.find('\n') != json.size() - 1) return "the JSON report is not one line";
  if (checked.files["stackgen.ctl"] != control || checked.files["model.txt"] != model)
    return "the check changed an input file";
  return "";
}

}  // namespace conversion_fuzz
