// One fuzz input through the table path, in-process on a platform held in memory
// (tests/support/memory_system.h), as a user would run the commands:
//
//   stackgen --from-table t.csv m1.txt            the bytes are the table
//   stackgen --check --table t1.csv a.ctl         a.ctl converts m1.txt
//   stackgen --from-table t1.csv m2.txt           the check's table read back
//   stackgen (Enter) on a.ctl and on b.ctl        both models converted
//
// The first --from-table must end with status 0 or 8: 8 with one "stackgen: " line on standard error,
// nothing on standard output and nothing written; 0 with a model file the program reads
// (is_model_file). The model it wrote must then check without a stop (status 0 or 1) and give a
// table, which --from-table must take (status 0); the two model files must hold the same values
// (every float of line 2 and of each layer line, as the check reads them) and convert to the same
// output file, byte for byte, with status 0. No file is left open, and the table is never changed.
//
// Shared by the libFuzzer target (fuzz/table_fuzz.cpp) and the replay of the kept inputs in the tests
// (tests/e2e/table_fuzz_replay_test.cpp).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "cli/cli.h"
#include "program/stackgen.h"
#include "support/memory_system.h"
#include "table/control_file.h"
#include "table/model_writer.h"

namespace table_fuzz {

struct Run {
  int status = -1;
  std::string out, err;
};

inline Run command(fuzz_support::MemorySystem& sys, std::vector<std::string_view> args) {
  sys.output.clear();
  sys.error.clear();
  Run r;
  r.status = stackgen::run_command(stackgen::parse_command_line(args), recio::Console{}, sys);
  r.out = sys.output;
  r.err = sys.error;
  return r;
}

// What the check reads of a model file: line 2's three values, then each layer's four and its name.
inline std::string values_of(fuzz_support::MemorySystem& sys, const std::string& control) {
  fuzz_support::MemorySystem copy = sys;
  const stackgen::check::Collected c = stackgen::check::collect(control, recio::Console{}, copy);
  if (c.stop) return "stopped";
  const stackgen::check::Model m = stackgen::check::model_of(c);
  auto bits = [](float v) {
    std::uint32_t u = 0;
    static_assert(sizeof u == sizeof v);
    std::memcpy(&u, &v, sizeof u);
    return std::to_string(u);
  };
  std::string s = bits(m.halfspace_vs) + " " + bits(m.halfspace_density) + "\n";
  for (const auto& l : m.layers)
    s += bits(l.thickness) + " " + bits(l.vs) + " " + bits(l.density) + " " + bits(l.damping_read) + " " +
         l.name + "\n";
  return s;
}

// Returns "" or a description of what went wrong.
inline std::string run_one(const std::uint8_t* data, std::size_t size) {
  const std::string table(reinterpret_cast<const char*>(data), size);
  fuzz_support::MemorySystem sys;
  sys.files["t.csv"] = table;

  const Run first = command(sys, {"--from-table", "t.csv", "m1.txt"});
  if (sys.open_handles() != 0) return "a file was left open by --from-table";
  if (sys.files["t.csv"] != table) return "the table changed";
  if (first.status == 8) {
    if (sys.files.size() != 1) return "a refused table wrote a file";
    if (!first.out.empty()) return "a refused table wrote to standard output";
    if (!first.err.starts_with("stackgen: t.csv") || first.err.find('\n') != first.err.size() - 1)
      return "a refusal is not one line naming the table: " + first.err;
    return "";
  }
  if (first.status != 0) return "--from-table exit status " + std::to_string(first.status) + ": " + first.err;
  if (!first.err.empty()) return "--from-table wrote to standard error: " + first.err;
  if (!table::is_model_file(sys.files["m1.txt"])) return "--from-table wrote no model file";

  // The model it wrote, checked, as a table.
  const std::string_view example = table::kExampleControl;
  sys.files["a.ctl"] = table::control_text(example, "m1.txt", "a.out", std::nullopt).text;
  sys.files["b.ctl"] = table::control_text(example, "m2.txt", "b.out", std::nullopt).text;
  const Run check = command(sys, {"--check", "--table", "t1.csv", "a.ctl"});
  if (check.status != 0 && check.status != 1)
    return "the check of the model --from-table wrote: status " + std::to_string(check.status) + "\n" +
           check.out + check.err;
  if (!sys.files.contains("t1.csv")) return "the check wrote no table";
  const std::string t1 = sys.files["t1.csv"];

  const Run second = command(sys, {"--from-table", "t1.csv", "m2.txt"});
  if (second.status != 0)
    return "the check's table read back: status " + std::to_string(second.status) + ": " + second.err + "\n" +
           t1;
  if (sys.open_handles() != 0) return "a file was left open";

  const std::string v1 = values_of(sys, "a.ctl"), v2 = values_of(sys, "b.ctl");
  if (v1 != v2) return "the two model files differ:\n" + v1 + "---\n" + v2 + "--- table:\n" + t1;

  // Both converted as a user converts them, pressing Enter at the prompt for stackgen.ctl.
  std::string outputs[2];
  for (int k = 0; k < 2; ++k) {
    fuzz_support::MemorySystem run;
    run.files["stackgen.ctl"] = table::control_text(example, "m.txt", "m.out", std::nullopt).text;
    run.files["m.txt"] = sys.files[k == 0 ? "m1.txt" : "m2.txt"];
    run.input = "\n";
    const int status = stackgen::run(recio::Console{}, run);
    if (status != 0)
      return "the conversion of model " + std::to_string(k + 1) + ": status " + std::to_string(status) +
             "\n" + run.error;
    outputs[k] = run.files["m.out"];
  }
  if (outputs[0] != outputs[1]) return "the two model files convert to different outputs";
  return "";
}

}  // namespace table_fuzz
