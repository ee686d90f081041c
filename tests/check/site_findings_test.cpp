// The check of a site, through the real check on the in-memory platform: each mistake of a site log
// as a fixture, found at its file, line and column with its cause; each finding's edits applied to
// the fixture give files without that finding; plausible sites check clean.
#include "check/site_findings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "check/check.h"
#include "check/site_adaptor.h"
#include "check/site_pass.h"
#include "support/memory_system.h"

namespace stackgen::check::site_check {
namespace {

using fuzz_support::MemorySystem;

// ---- Fixtures -----------------------------------------------------------------------------------

std::string right(const std::string& s, std::size_t w) {
  // Pads on the left and never cuts: a text longer than w comes back whole and pushes all that
  // follows it on the line to the right. A fixture value meant to stay in its 10-column field must
  // therefore be at most 10 bytes long.
  return s.size() >= w ? s : std::string(w - s.size(), ' ') + s;
}
// The counterpart for labels and prefixes. It counts bytes, not characters, and a text already
// past w is returned as it is, so an overlong name would move the columns after it instead of
// being cut.
std::string left(const std::string& s, std::size_t w) {
  return s.size() >= w ? s : s + std::string(w - s.size(), ' ');
}

// The values are texts rather than numbers, so a fixture can hold what a number could not: a
// blank, "NaN", a lone "-", a stray byte inside a value, or "250" as against "250.0".
struct Layer {
  std::string name, depth, thickness, vs, density, damping;
};

// A layer line as the shipped example lays it out: number, name, the depth in column 54, the four
// values right-aligned in 68-77, 79-88, 90-99, 101-110.
std::string layer_line(int n, const Layer& l) {
  // The number takes columns 1-5 and two blanks follow, so the name starts in column 8. The tests
  // rely on this: "dense sand" has its blank in column 13, and "    2  dense" is the very start of
  // the second layer's line.
  const std::string prefix = left(right(std::to_string(n), 5) + "  " + l.name, 53) + l.depth;
  // Padding to 66 and adding one blank puts the thickness at column 68 whatever the length of the
  // depth, as long as the depth ends by column 66. "8.0" then stands in columns 75-77, the right
  // end of its field.
  return left(prefix, 66) + " " + right(l.thickness, 10) + " " + right(l.vs, 10) + " " +
         right(l.density, 10) + " " + right(l.damping, 10);
}

// The defaults give a sound file: a halfspace stiffer than the example's layers and a count that
// follows the layer list. A fixture builds the model from its layers, then assigns only the member
// that carries its mistake, so the rest of the file gives no second warning.
struct Model {
  explicit Model(std::vector<Layer> l) : layers(std::move(l)) {}
  std::vector<Layer> layers;
  std::string vs = "2.500", density = "2.400";
  int count = -1;  // -1: the number of layers
  std::string eol = "\n";
  // Written as is after the counted layers, so it needs its own line ends. It does not enter the
  // default count, which is how a fixture gets more layer lines than its count says.
  std::string tail;  // lines after the layers
};

std::string model_text(const Model& m) {
  const int count = m.count < 0 ? static_cast<int>(m.layers.size()) : m.count;
  std::string s = "Site A (Vs km/s, density g/cm3)" + m.eol;
  // The label is padded to 22, so the halfspace Vs stands in columns 23-32 and its density in
  // 34-43, which is where the halfspace findings point.
  s += left(left("Halfspace Vs, density", 22) + right(m.vs, 10) + " " + right(m.density, 10), 80) + "  30.0" +
       m.eol;
  s += m.eol + "Layers above the halfspace" + m.eol;
  // The count is right-aligned in columns 34-37, the place named by the count findings and by the
  // advice to write another number there.
  s += left("Number of layers:", 33) + right(std::to_string(count), 4) + m.eol;
  s += "layer  material                                          depth(m)    thick(m)         Vs    density  "
       "        Q" +
       m.eol;
  // Layer numbers are made from the position in the list, so a list with an extra or repeated
  // layer still has consecutive numbers, and only the content of the line is at fault.
  for (std::size_t i = 0; i < m.layers.size(); ++i)
    s += layer_line(static_cast<int>(i) + 1, m.layers[i]) + m.eol;
  return s + m.tail;
}

// The shipped example's control file with its titles and section 8 as given.
std::string control_text(const std::string& title1 = "Site A: three soil layers over weathered rock",
                         const std::string& title2 = "Vs in km/s, density in g/cm3, damping as Q",
                         const std::string& override = "-1", const std::string& eol = "\n") {
  const std::vector<std::string> lines = {"! stackgen control file",
                                          "model.txt",
                                          "! output",
                                          "stackgen.out",
                                          "! First title",
                                          title1,
                                          "! Second title",
                                          title2,
                                          "! First parameter pair",
                                          "  2  0.50",
                                          "! Second parameter",
                                          "  1.0",
                                          "! Layer index",
                                          "     4   0.00",
                                          "! Section 8: damping for every layer",
                                          override};
  std::string s;
  for (const std::string& l : lines) s += l + eol;
  return s;
}

// Consistent in itself: the thicknesses 4, 8 and 12.5 add up to the tops 0, 4 and 12 and to a
// halfspace at 24.5. Every damping is above 1 and so read as Q, and Vs rises downwards to stay
// under the halfspace's 2.5. Changing a number here alters the numbers quoted in many expected
// texts.
const std::vector<Layer> kExample = {{"silty sand", "0.0", "4.0", "0.180", "1.80", "10.0"},
                                     {"dense sand", "4.0", "8.0", "0.300", "1.90", "15.0"},
                                     {"gravel", "12.0", "12.5", "0.520", "2.00", "25.0"}};

// The layer is counted from 1, as in the messages, and must lie in 1 to 3: 0 would wrap round and
// index outside the vector. The work is done on a copy, so kExample stays the same for the other
// fixtures.
std::vector<Layer> example_with(std::size_t layer, Layer l) {
  std::vector<Layer> v = kExample;
  v[layer - 1] = std::move(l);
  return v;
}

// Both views of one check: the findings of the site stage by itself, and the list of warnings
// after they are merged with the check's own. The tests need both, because a mistake may be
// reported by either source.
struct Checked {
  std::vector<Finding> found;
  std::vector<check::Warning> warnings;
  int status = 0;
};

// The files are collected once and both lists are made from that same collection, so they cannot
// differ through a second read. The status is computed from the merged list, not from the check's
// own warnings, so it reflects what is printed.
Checked checked(MemorySystem& sys) {
  const check::Collected c = check::collect("stackgen.ctl", recio::Console{}, sys);
  Checked out;
  out.found = findings(input_of(c));
  out.warnings = with_site_findings(c, check::warnings(c));
  out.status = check::status_of(c, out.warnings);
  return out;
}

// The control file must be stored as "stackgen.ctl", the name checked() opens. The contents are
// taken byte for byte, NUL bytes included, since they are passed as strings with their lengths.
MemorySystem site(const std::string& control, const std::string& model) {
  MemorySystem sys;
  sys.files["stackgen.ctl"] = control;
  sys.files["model.txt"] = model;
  return sys;
}

std::string all_lines(const std::vector<check::Warning>& ws) {
  std::string s;
  for (const check::Warning& w : ws) s += w.line_text() + "\n";
  return s;
}

// Binary mode keeps the line ends and bytes of the shipped file unchanged on every platform. A
// file that cannot be opened gives an empty string here, not an error, so a wrong directory shows
// up only as a failed expectation in the test that uses it.
std::string read_example(const std::string& name) {
  std::ifstream f(std::string(STACKGEN_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// ---- Mistakes -----------------------------------------------------------------------------------

struct Mistake {
  const char* name;
  std::string control, model;
  // The code is compared with the findings and also with the one warning left after the merge, so
  // a row names the single code that must remain for its mistake.
  const char* code;
  const char* file;
  std::int64_t line;
  // Counted from 1 and in bytes. For a wrong value it is mostly the first column of the field, not
  // of the digits: a damping "3.0" stands in 108-110 but is reported at 101. Stray characters and
  // shifted values are reported where they stand.
  std::size_t column;
  const char* cause;  // a piece of the text
  bool mended;        // the finding has edits that mend it
};

// Each row changes one thing in an otherwise sound site, because the test demands exactly one
// warning per row. A new row whose change also upsets, say, the depths would fail on the count of
// warnings even if its own finding is right.
std::vector<Mistake> mistakes() {
  const std::string ctl = control_text();
  const auto model = [](std::vector<Layer> layers) { return model_text(Model{std::move(layers)}); };
  std::vector<Layer> shifted = kExample;
  // Each ASCII byte is followed by a zero byte, which is little-endian UTF-16 for ASCII text. The
  // braces build a string of two characters; a "\0" literal appended as a C string would add
  // nothing.
  std::string utf16;
  for (const char c : ctl) utf16 += std::string{c, '\0'};
  // With every LF turned into CR no LF is left, so the file is a single line. The expected column
  // 24 is the first CR, right after the 23 bytes of the opening comment line.
  std::string cr_only = ctl;
  for (char& c : cr_only)
    if (c == '\n') c = '\r';
  // Two layers are in the list, so the count written is 2, and the third layer line goes into the
  // tail: three lines follow a count of 2.
  Model extra_line{{kExample[0], kExample[1]}};
  extra_line.tail = layer_line(3, kExample[2]) + "\n";
  // The four blanks in front of "12.0" move the depth from 54-57 to 58-61 while the padding keeps
  // the values in their fields. The line must still be recognised as a layer line when its depth
  // does not start in column 54.
  Model extra_line_depth_at_58{{kExample[0], kExample[1]}};  // the shipped example's line 9: "12.0" in 58-61
  extra_line_depth_at_58.tail = layer_line(3, {"gravel", "    12.0", "12.5", "0.520", "2.00", "25.0"}) + "\n";
  Model repeated{kExample};
  repeated.layers.push_back({"halfspace", "24.5", "", "2.500", "2.400", ""});
  Model halfspace_soft{kExample};
  halfspace_soft.vs = "0.400";  // under gravel of 0.520
  Model halfspace_ms{kExample};
  halfspace_ms.vs = "2500.";
  std::string shifted_model = model(kExample);
  // The search text starts at the first byte of each line, so the blank goes in front of the whole
  // line and number, name, depth and values all move by one. The thickness "8.0" then begins in
  // column 76 instead of 75, the column the row expects.
  for (const char* at : {"    2  dense", "    3  gravel"}) shifted_model.insert(shifted_model.find(at), " ");
  // The numbers in the causes follow from the damping rule 1/Q = 2 x damping: 3 % gives 0.06, and
  // 1/Q = 0.5 is 25 %. Literals such as "\xA0" "90" are split on purpose, since a hex escape takes
  // in all hex digits after it and would swallow the 9 and 0. The row with 79 letters and a 2-byte
  // one puts that letter on bytes 80 and 81, across the cut at 80.
  return {
      // clang-format off
      {"damping in percent",      ctl, model(example_with(2, {"dense sand", "4.0", "8.0", "0.300", "1.90", "3.0"})),
       "damping-percent", "model.txt", 8, 101, "is it a percentage? 3 % is 1/Q = 0.06", true},
      {"damping 1.0 as 1 %",      ctl, model(example_with(1, {"silty sand", "0.0", "4.0", "0.180", "1.80", "1.0"})),
       "damping-percent", "model.txt", 7, 101, "1 % is 1/Q = 0.02", true},
      {"1/Q above 0.3",           ctl, model(example_with(1, {"silty sand", "0.0", "4.0", "0.180", "1.80", "0.5"})),
       "damping-high", "model.txt", 7, 101, "(25 % damping)", false},
      {"a negative damping",      ctl, model(example_with(2, {"dense sand", "4.0", "8.0", "0.300", "1.90", "-0.05"})),
       "damping-negative", "model.txt", 8, 101, "write 20. (Q, as the other layers give it: 1/Q = 0.05) if 0.05 is meant", true},
      {"a NaN damping",           ctl, model(example_with(2, {"dense sand", "4.0", "8.0", "0.300", "1.90", "NaN"})),
       "damping-not-finite", "model.txt", 8, 101, "\"NaN\" is read as nan", false},
      {"a lone sign for missing", ctl, model(example_with(2, {"dense sand", "4.0", "8.0", "0.300", "1.90", "-"})),
       "damping-lone-sign", "model.txt", 8, 101, "a lone \"-\", which is read as 0", false},
      {"an infinite Vs",          ctl, model(example_with(2, {"dense sand", "4.0", "8.0", "Inf", "1.90", "15.0"})),
       "value-not-finite", "model.txt", 8, 79, "the Vs \"Inf\" is read as inf", false},
      {"a blank damping",         ctl, model(example_with(2, {"dense sand", "4.0", "8.0", "0.300", "1.90", ""})),
       "damping-missing", "model.txt", 8, 101, "is blank, so it is read as 0", false},
      {"zero damping in soil",    ctl, model(example_with(2, {"dense sand", "4.0", "8.0", "0.300", "1.90", "0.0"})),
       "damping-zero", "model.txt", 8, 101, "is 0 (no damping) in a soil layer", false},
      {"one 1/Q among Q",         ctl, model(example_with(2, {"dense sand", "4.0", "8.0", "0.300", "1.90", "0.05"})),
       "damping-mixed", "model.txt", 8, 101, "is read as 1/Q = 0.05 (2.5 % damping), while every other layer's is above 1.0, read as Q (10 to 25)", true},
      {"one Q among 1/Q",         ctl, model({{"silty sand", "0.0", "4.0", "0.180", "1.80", "0.1"}, {"dense sand", "4.0", "8.0", "0.300", "1.90", "0.0667"},
                                              {"gravel", "12.0", "12.5", "0.520", "2.00", "25.0"}}),
       "damping-mixed", "model.txt", 9, 101, "write 0.04 if Q = 25 is meant, in the others' convention (1/Q)", true},
      {"section 8 in percent",    control_text("Site A", "Vs km/s", "2"), model(kExample),
       "override-percent", "stackgen.ctl", 16, 1, "every layer: is it a percentage? 2 % is 1/Q = 0.04", true},
      {"section 8 zero as off",   control_text("Site A", "Vs km/s", "0"), model(kExample),
       "override-zero", "stackgen.ctl", 16, 1, "write -1 to keep each layer's own damping", true},
      {"Vs in m/s, no point",     ctl, model(example_with(2, {"dense sand", "4.0", "8.0", "250", "1.90", "15.0"})),
       "implied-decimals", "model.txt", 8, 79, "the field takes km/s: write 0.25 if 250 m/s is meant", true},
      {"density in kg/m3, no point", ctl, model(example_with(2, {"dense sand", "4.0", "8.0", "0.300", "1900", "15.0"})),
       "implied-decimals", "model.txt", 8, 90, "write 1.9 if 1900 kg/m3 is meant", true},
      {"section 8 a slash",       control_text("Site A", "Vs km/s", "/"), model(kExample),
       "override-no-value", "stackgen.ctl", 16, 1, "\"/\" gives no value", true},
      {"section 8 a null, then -1", control_text("Site A", "Vs km/s", " , -1"), model(kExample),
       "override-no-value", "stackgen.ctl", 16, 2, "the override keeps 0, which is not \"off\"", true},
      {"section 8 a null repeated", control_text("Site A", "Vs km/s", "2*"), model(kExample),
       "override-no-value", "stackgen.ctl", 16, 1, "replaces every layer's damping by 0", true},
      {"a NUL byte in a label",   ctl, [&] { std::string m = model(kExample); m[m.find("dense sand") + 5] = '\0'; return m; }(),
       "encoding-nul", "model.txt", 8, 13, "NUL", true},
      {"section 8 a lone minus",  control_text("Site A", "Vs km/s", "-"), model(kExample),
       "override-lone-sign", "stackgen.ctl", 16, 1, "is a lone sign, read as 0: every layer's damping becomes 0", true},
      {"section 8 NaN",           control_text("Site A", "Vs km/s", "NaN"), model(kExample),
       "override-not-finite", "stackgen.ctl", 16, 1, "every layer's damping becomes NaN", true},
      {"section 8 0.5",           control_text("Site A", "Vs km/s", "0.5"), model(kExample),
       "override-high", "stackgen.ctl", 16, 1, "1/Q = 0.5 (25 % damping) for every layer", true},
      {"depths as thicknesses",   ctl, model({kExample[0], {"dense sand", "4.0", "12.0", "0.300", "1.90", "15.0"},
                                               {"gravel", "12.0", "24.5", "0.520", "2.00", "25.0"}}),
       "thickness-cumulative", "model.txt", 8, 68, "a run stacks the layers 40.5 deep instead of 24.5", true},
      {"a layer line written twice", ctl, model({kExample[0], {"dense sand", "4.0", "0.0", "0.300", "1.90", "15.0"},
                                                  {"dense sand", "4.0", "8.0", "0.300", "1.90", "15.0"}}),
       "thickness-zero-duplicate", "model.txt", 8, 68, "remove the duplicated line (and lower the layer count on line 5 by one), or give its thickness", false},
      {"water over the mudline",  ctl, model({{"sea water", "0.0", "30.0", "0.000", "1.03", "10.0"}, kExample[0], kExample[1]}),
       "water-layer", "model.txt", 7, 79, "A water layer has no Vs and is no layer of the model, which starts at the mudline", true},
      {"a blank line in the layers", ctl, [&] { std::string m = model(kExample); m.insert(m.find("    3  gravel"), "\n"); return m; }(),
       "layer-line-blank", "model.txt", 9, 1, "model line 9 is blank, inside the layer block: a run reads it as layer 3", true},
      {"a depth that disagrees",  ctl, model(example_with(3, {"gravel", "13.0", "12.5", "0.520", "2.00", "25.0"})),
       "depth-mismatch", "model.txt", 9, 54, "top at 13, the thicknesses above it add up to 12", false},
      {"Vs in m/s",               ctl, model(example_with(2, {"dense sand", "4.0", "8.0", "300.0", "1.90", "15.0"})),
       "vs-unit", "model.txt", 8, 79, "if it is in m/s, write 0.3 (m/s / 1000)", true},
      {"Vs in ft/s by the title", control_text("Site A", "Vs in ft/s"),
                                  model(example_with(2, {"dense sand", "4.0", "8.0", "984.0", "1.90", "15.0"})),
       "vs-unit", "model.txt", 8, 79, "the titles say ft/s: write 0.2999", true},
      {"Vs in ft/s / 1000 by the title", control_text("Site A", "Vs in ft/s (divided by 1000)"), model(kExample),
       "vs-feet", "model.txt", 7, 79, "the titles give Vs in ft/s (stackgen.ctl line 8: \"Vs in ft/s (divided by 1000)\"), but the output takes Vs in km/s, and the Vs read (0.18 here) are no speeds of soil or rock in ft/s; if they are ft/s divided by 1000, write each Vs in km/s (x 0.3048: 0.18 is 0.05486 km/s) and km/s for \"ft/s\" in the title", true},
      {"Vs in fps by the title",  control_text("Site A", "Vs in fps"), model(kExample),
       "vs-feet", "model.txt", 7, 79, "the titles give Vs in fps", true},
      {"Vs in m/s by the title only", control_text("Site A", "Vs (m/s)"), model(kExample),
       "vs-title-m-per-s", "model.txt", 7, 79, "but the Vs read (0.18 here) are plausible only in km/s, the unit the output takes; if they are km/s, write km/s for \"m/s\" in the title", true},
      {"a halfspace softer than the soil", ctl, model_text(halfspace_soft),
       "halfspace-softer", "model.txt", 2, 23, "the halfspace Vs 0.4 (columns 23-32) is below the Vs 0.52 of layer 3 above it (line 9)", false},
      {"halfspace Vs in m/s",     ctl, model_text(halfspace_ms),  // also asterisks in the output: said once
       "vs-unit", "model.txt", 2, 23, "write 2.5 (m/s / 1000); if in ft/s, 0.762 (ft/s x 0.0003048); as written, line 20 of stackgen.out would hold \"*****\"", true},
      {"density in kg/m3",        ctl, model(example_with(2, {"dense sand", "4.0", "8.0", "0.300", "1900.", "15.0"})),
       "density-unit", "model.txt", 8, 90, "in kg/m3, write 1.9", true},
      {"unit weight in kN/m3",    ctl, model(example_with(2, {"dense sand", "4.0", "8.0", "0.300", "18.0", "15.0"})),
       "density-unit", "model.txt", 8, 90, "a unit weight in kN/m3, write 1.835 (18 / 9.80665)", true},
      {"unit weight in pcf",      ctl, model(example_with(2, {"dense sand", "4.0", "8.0", "0.300", "120.0", "15.0"})),
       "density-unit", "model.txt", 8, 90, "in pcf (lb/ft3), write 1.922", true},
      {"Vs and density swapped",  ctl, model(example_with(2, {"dense sand", "4.0", "8.0", "1.90", "0.300", "15.0"})),
       "vs-density-swapped", "model.txt", 8, 79, "look swapped", true},
      {"depth in feet, thickness in ft", control_text("Site A: depth in feet, thickness in ft"), model(kExample),
       "thickness-feet", "model.txt", 7, 68, "the titles give the thickness in ft (stackgen.ctl line 6: \"Site A: depth in feet, thickness in ft\")", true},
      {"thickness in km",         ctl, model({{"silty sand", "0.0", "0.004", "0.180", "1.80", "10.0"},
                                              {"dense sand", "0.004", "0.008", "0.300", "1.90", "15.0"},
                                              {"gravel", "0.012", "0.0125", "0.520", "2.00", "25.0"}}),
       "thickness-km", "model.txt", 7, 68, "the layers are 0.0245 m thick in all: the thicknesses look like km, where the output takes m; write each thickness in m (km x 1000: 0.004 km is 4 m)", true},
      {"thickness in foot",       control_text("Site A", "thickness in foot, Vs in km/s"), model(kExample),
       "thickness-feet", "model.txt", 7, 68, "4 ft is 1.219 m", true},
      {"thickness in ft",         control_text("Site A, thickness in ft"), model(kExample),
       "thickness-feet", "model.txt", 7, 68, "4 ft is 1.219 m", true},
      {"the halfspace as a layer", ctl, model_text(repeated),
       "halfspace-as-layer", "model.txt", 10, 68, "repeats the halfspace of line 2", true},
      {"a block shifted right",   ctl, shifted_model,
       "layers-shifted", "model.txt", 8, 76, "lines 8-9 (layers 2-3) are shifted 1 column to the right", true},
      {"more lines than the count", ctl, model_text(extra_line),
       "count-mismatch", "model.txt", 5, 34, "the count on line 5 says 2; 3 layer lines follow", true},
      {"more lines, depth in 58-61", ctl, model_text(extra_line_depth_at_58),
       "count-mismatch", "model.txt", 5, 34, "the count on line 5 says 2; 3 layer lines follow", true},
      {"UTF-16 without a BOM",    utf16, model(kExample),
       "encoding-utf16", "stackgen.ctl", 1, 1, "UTF-16 (little-endian, without a byte-order mark", true},
      {"UTF-16 with a BOM",       "\xFF\xFE" + utf16, model(kExample),
       "encoding-utf16", "stackgen.ctl", 1, 1, "with the byte-order mark FF FE", true},
      {"CR-only line ends",       cr_only, model(kExample),
       "line-ends-cr", "stackgen.ctl", 1, 24, "the whole file as one line", true},
      {"a non-breaking space",    ctl, model(example_with(2, {"dense sand", "4.0", "8.0", "0.300", "1.\xC2\xA0" "90", "15.0"})),
       "non-ascii-in-field", "model.txt", 8, 96, "U+00A0 (a non-breaking space, bytes C2 A0) in column 96, pasted from a PDF or a word processor or saved in another encoding: stackgen reads bytes and takes no such character for a number; write it with ASCII characters only, a blank in its place (\"    1. 90 \" in columns 90-99", true},
      {"a control byte at a field's end", ctl, model(example_with(2, {"dense sand", "4.0", "8.0", "0.300", "1.9\x01", "15.0"})),
       "non-ascii-in-field", "model.txt", 8, 99, "(a control character) in column 99, pasted from a PDF", true},
      {"a minus sign from a PDF", control_text("Site A", "Vs km/s", "\xE2\x88\x92" "1"), model(kExample),
       "non-ascii-in-field", "stackgen.ctl", 16, 1, "U+2212 (a minus sign, bytes E2 88 92) in column 1 among its values, pasted from a PDF or a word processor or saved in another encoding: stackgen takes no such character for a blank or a number; write the values with ASCII characters only, a - in its place", true},
      {"a name with a non-breaking space", [] { std::string c = control_text(); c.replace(c.find("stackgen.out"), 12, "stackgen\xC2\xA0" "b.out"); return c; }(),
       model(kExample), "non-ascii-in-name", "stackgen.ctl", 4, 9, "U+00A0 (a non-breaking space, bytes C2 A0) in column 9", false},
      {"a letter of 2 bytes in the label", ctl, [&] { std::string m = model(kExample); m.replace(m.find("dense sand"), 10, "dense s\xC3\xA4nd"); return m; }(),
       "layers-shifted", "model.txt", 8, 76, "(U+00E4 in column 15 takes 2 bytes: stackgen counts bytes", true},
      {"a title cut in a letter", control_text(std::string(79, 'x') + "\xC3\xA9"), model(kExample),
       "cut-splits-character", "stackgen.ctl", 6, 80, "cut at 80 bytes, in the middle of U+00E9", true},
      // clang-format on
  };
}

// Each row passes through two rounds: the fixture must give just its own warning, and the fixture
// with the finding's edits applied must give none. The second round proves the advice by running
// the whole check again, not by comparing the edited text.
TEST(SiteFindings, EachMistakeIsFoundAtItsPlaceAndItsEditsMendIt) {
  for (const Mistake& m : mistakes()) {
    SCOPED_TRACE(m.name);
    MemorySystem sys = site(m.control, m.model);
    const Checked c = checked(sys);
    // The pointer refers to an element of c, so c has to live to the end of the iteration. If
    // several findings carry the code, the last one is kept.
    const Finding* f = nullptr;
    for (const Finding& x : c.found)
      if (x.code == m.code) f = &x;
    // Noted before the second search, because that search can set f to a warning of the check's
    // own. The expectations on the advice further down hold for findings of the site stage only.
    const bool site_finding = f != nullptr;
    for (const Finding& x : c.warnings)  // a warning of the check's own, with its edits
      if (f == nullptr && x.code == m.code) f = &x;
    // An ASSERT leaves the whole test function, so the rows after a missing finding are not run;
    // the trace name tells which row stopped it. It is needed because f is dereferenced from here
    // on.
    ASSERT_NE(f, nullptr) << all_lines(c.warnings);
    EXPECT_EQ(f->file, m.file);
    EXPECT_EQ(f->line, m.line);
    EXPECT_EQ(f->column, m.column);
    EXPECT_NE(c.status, 0);
    EXPECT_EQ(c.warnings.size(), 1u) << all_lines(c.warnings);  // the older warnings it replaces are gone
    for (const check::Warning& w : c.warnings) EXPECT_EQ(w.code, m.code);  // the check's warning keeps it
    // The warning the check prints is the finding's, with no raw NUL or non-ASCII byte in it.
    const std::string printed = all_lines(c.warnings);
    EXPECT_NE(printed.find(f->text), std::string::npos) << printed;
    EXPECT_NE(printed.find(m.cause), std::string::npos) << printed;
    // Works whether char is signed or not: a byte from 0x80 up is either negative and fails the
    // lower bound, or fails the upper one. The newline is let through because all_lines adds it
    // after each warning.
    for (const char ch : printed) EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7f)) << printed;
    if (std::getenv("SITE_SHOW") != nullptr)
      std::printf("%s %zu\n%s", m.name, c.warnings.size(), printed.c_str());
    // Checked in both directions: a row marked as not mended fails if its finding starts to offer
    // edits, so a guess at a value that only the user knows cannot slip in unseen.
    EXPECT_EQ(!f->edits.empty(), m.mended);
    if (site_finding) {
      EXPECT_FALSE(f->advice.empty());
      EXPECT_TRUE(f->text.ends_with(f->advice));
    }
    if (f->edits.empty()) continue;
    // The same list of edits goes to both files, and applied() takes from it only those that name
    // the file given. A finding can therefore mend the control file, the model or both without the
    // test knowing which.
    MemorySystem mended =
        site(applied(m.control, f->edits, "stackgen.ctl"), applied(m.model, f->edits, "model.txt"));
    // The advice followed leaves that finding and no new one.
    const Checked after = checked(mended);
    EXPECT_TRUE(after.warnings.empty()) << all_lines(after.warnings);
    // The merged list being empty does not show that the site stage is silent, so its own findings
    // are searched too. Only the same code at the same file and line counts here; the column is
    // left out because an edit may move it.
    for (const Finding& x : after.found)
      EXPECT_FALSE(x.code == m.code && x.file == f->file && x.line == f->line) << x.text;
  }
}

// A layer count above the layer lines: the stop says what the count and the lines are.
TEST(SiteFindings, ACountAboveTheLayerLinesIsSaidAtTheStop) {
  Model m{kExample};
  m.count = 4;
  MemorySystem sys = site(control_text(), model_text(m));
  // The collection is used directly because checked() keeps only findings and warnings, and the
  // message wanted here belongs to the stop of the reading.
  const check::Collected c = check::collect("stackgen.ctl", recio::Console{}, sys);
  const std::optional<check::Warning> stop = check::stop_of(c);
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(
      stop->line_text(),
      "model.txt:10:1: layer 4: the count on line 5 says 4; 3 layer lines follow (line 10 is the end of the "
      "file); write 3 in columns 34-37 of line 5, or add the missing layer line: An endfile record was "
      "detected in a READ statement (unit=99). (diagnostic 21, status 12)");
}

// One slip, one warning: the check's four warnings of each shifted line give way to the one finding.
TEST(SiteFindings, AShiftedBlockIsOneWarning) {
  std::string model = model_text(Model{kExample});
  // One blank moves "8.0" to 76-78, so the thickness field 68-77 holds "8." and still reads as 8.
  // In the same way "0.300" is cut to "0.30" and "15.0" to "15.". The values read are unchanged
  // here, and the expected text quotes them as read; a longer number would lose a digit that
  // counts.
  for (const char* at : {"    2  dense", "    3  gravel"}) model.insert(model.find(at), " ");
  MemorySystem sys = site(control_text(), model);
  const Checked c = checked(sys);
  ASSERT_EQ(c.warnings.size(), 1u) << all_lines(c.warnings);
  EXPECT_EQ(
      c.warnings[0].line_text(),
      "model.txt:8:76: layer 2: lines 8-9 (layers 2-3) are shifted 1 column to the right: the four values "
      "stand 1 column right of their fields (thickness 68-77, Vs 79-88, density 90-99, damping 101-110), so "
      "they are read cut at the fields' edges (read on line 8: thickness 8, Vs 0.3, density 1.9, damping "
      "15); "
      "move the values 1 column to the left");
}

// A line shifted by a character of another encoding in front of its values is the shift's: the later
// passes leave its fields to it (shift_pass runs before them).
TEST(SiteFindings, AShiftedLineIsLeftToTheShiftsFinding) {
  std::string model = model_text(Model{kExample});
  const std::size_t gravel = model.find("    3  gravel");
  // The depth is "12.0", so the first "12.5" after the line's start is the thickness, in columns
  // 74-77. Five bytes before it is column 69, still in the blank part of that field, so all four
  // values move one column right. The string is built with a length because a "\0" literal would
  // insert nothing.
  model.insert(model.find("12.5", gravel) - 5, std::string(1, '\0'));
  MemorySystem sys = site(control_text(), model);
  std::vector<std::string> codes;
  for (const Finding& f : checked(sys).found) codes.push_back(f.code);
  // The exact list is compared, order included: the stray byte and the shift are both reported,
  // and no third finding about the characters or values in the moved fields may be added.
  EXPECT_EQ(codes, (std::vector<std::string>{"encoding-nul", "layers-shifted"}));
}

// The shift of a layer line is read from its last four tokens, each a number as the passes take one
// ([+-]digits[.digits]): a sign only in front, no exponent.
TEST(SiteShifts, AShiftIsReadFromFourNumbersAtTheLineEnd) {
  // Offset 66 is column 67, the blank in front of the thickness field, so number, name and depth
  // keep their places and only the values move. The lambda returns a string by value, so the
  // reference that insert() gives to the local line is copied before the line is gone.
  const auto shifted_by_one = [](const Layer& l) {
    std::string line = layer_line(2, l);
    return line.insert(66, " ");  // the four values one column right of their fields
  };
  struct Case {
    const char* name;
    std::string line;
    // The shift expected in columns, with 0 also standing for a line whose last four tokens are
    // not all numbers. The last three rows are truly moved by one and still expect 0, which pins
    // down what is accepted as a number.
    int shift;
  };
  // clang-format off
  const Case cases[] = {
      {"in its fields",          layer_line(2, {"dense sand", "4.0", "8.0", "0.300", "1.90", "15.0"}), 0},
      {"one column right",       shifted_by_one({"dense sand", "4.0", "8.0", "0.300", "1.90", "15.0"}), 1},
      {"signs in front",         shifted_by_one({"dense sand", "4.0", "+8.0", "0.300", "1.90", "-15.0"}), 1},
      {"a sign inside a value",  shifted_by_one({"dense sand", "4.0", "8.0-1", "0.300", "1.90", "15.0"}), 0},
      {"an exponent",            shifted_by_one({"dense sand", "4.0", "8.0", "0.300", "1.90", "1.5E+01"}), 0},
      {"a lone point",           shifted_by_one({"dense sand", "4.0", "8.0", ".", "1.90", "15.0"}), 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Passed only because shift_of takes it; its value afterwards is not checked here. It is set
    // anew for each row so that no row sees the result of the one before.
    std::size_t start = 0;
    EXPECT_EQ(pass::shift_of(c.line, start), c.shift) << c.name;
  }
}

// ---- The pure stage ------------------------------------------------------------------------------

// A line's text for an Input built by hand, which views its lines: kept to the end of the tests.
std::string_view kept(std::string text) {
  static std::deque<std::string> lines;
  return lines.emplace_back(std::move(text));
}

// Layer lines of plain data: a depth in columns 54-57, the thickness in 68-77.
Input layered(const std::vector<std::pair<std::string, double>>& depth_and_thickness) {
  Input in;
  in.model_file = "m.txt";
  int n = 0;
  for (const auto& [depth, t] : depth_and_thickness) {
    LayerLine l;
    l.number = ++n;
    l.line = Line{"m.txt", 6 + n,
                  kept(layer_line(n, {"sand", depth, std::to_string(t), "0.300", "1.90", "0.05"}))};
    for (std::size_t i = 0; i < 4; ++i) {
      // The fields start 11 columns apart, ten for the value and one blank: 68, 79, 90 and 101.
      // For i = 1 the field is 79-88, and its text starts at offset 78 because columns count from
      // 1.
      const std::size_t first = 68 + 11 * i;
      l.fields[i] = Field{first,
                          first + 9,
                          l.line.text.substr(first - 1, 10),
                          i == 0 ? t : i == 1 ? 0.3 : i == 2 ? 1.9 : 0.05,
                          true,
                          false,
                          false};
    }
    in.layers.push_back(l);
  }
  return in;
}

// Puts code, line and column into one string such as "depth-mismatch@9:54", so a single comparison
// covers number, order and place of the findings and a failure shows them readably.
std::vector<std::string> codes_at(const std::vector<Finding>& found) {
  std::vector<std::string> out;
  for (const Finding& f : found)
    out.push_back(f.code + "@" + std::to_string(f.line) + ":" + std::to_string(f.column));
  return out;
}

TEST(SiteDepths, TheFirstDisagreementOfATopOrBottomColumnIsWarnedOnce) {
  using Codes = std::vector<std::string>;
  // clang-format off
  const struct { const char* name; std::vector<std::pair<std::string, double>> layers; Codes expected; } cases[] = {
      {"tops that agree",             {{"0.0", 4}, {"4.0", 8}, {"12.0", 12.5}},        {}},
      {"bottoms that agree",          {{"4.0", 4}, {"12.0", 8}, {"24.5", 12.5}},       {}},
      {"tops rounded to a decimal",   {{"0.0", 1.25}, {"1.3", 2.5}, {"3.8", 1}},       {}},
      {"a top off, and all below it", {{"0.0", 4}, {"4.0", 8}, {"13.0", 1}, {"14.0", 1}}, {"depth-mismatch@9:54"}},
      {"a bottom off",                {{"4.0", 4}, {"12.0", 8}, {"25.5", 12.5}},       {"depth-mismatch@9:54"}},
      {"layer numbers, no depths",    {{"1", 1}, {"2", 2}, {"3", 3}},                  {}},
      {"bottoms typed as thickness",  {{"4.0", 4}, {"12.0", 12}, {"24.5", 24.5}},      {"thickness-cumulative@8:68"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(codes_at(findings(layered(c.layers))), c.expected);
  }
  // Tops and bottoms are running sums of the thicknesses. Comparing doubles for equality is sound
  // with these numbers, since 4, 8 and 12.5 and their sums are exact in binary; with 0.1 it would
  // not be.
  const Depths d = depths(layered({{"0.0", 4}, {"4.0", 8}, {"12.0", 12.5}}));
  EXPECT_EQ(d.top, (std::vector<double>{0, 4, 12}));
  EXPECT_EQ(d.bottom, (std::vector<double>{4, 12, 24.5}));
  EXPECT_EQ(d.halfspace, 24.5);
}

// The conversions of the advice, against hand-computed values: 18 kN/m3 / 9.80665 = 1.8355;
// 120 pcf x 0.016018463 = 1.9222; 1900 kg/m3 / 1000 = 1.9; 984 ft/s x 0.0003048 = 0.29992.
TEST(SiteAdvice, ConvertsEachLikelyUnit) {
  // The advice gives four significant digits. The quotient is 1.83549 to six digits, so it is
  // written as 1.835, not as the 1.836 one would get by rounding 1.8355 again.
  EXPECT_EQ(density_advice(18.0),
            "if it is a unit weight in kN/m3, write 1.835 (18 / 9.80665); a density in kg/m3 "
            "would be 1000 times as large");
  EXPECT_EQ(density_advice(120.0), "if it is a unit weight in pcf (lb/ft3), write 1.922 (120 x 0.016018)");
  EXPECT_EQ(density_advice(1900.0), "if it is in kg/m3, write 1.9 (kg/m3 / 1000)");
  // The flag says whether the titles name ft/s. It decides which conversion comes first as the
  // advice and which is left as the alternative: with true 984 is taken as ft/s and gives 0.2999,
  // with false 250 is taken as m/s and gives 0.25.
  EXPECT_EQ(vs_advice(984.0, true),
            "the titles say ft/s: write 0.2999 (ft/s x 0.0003048); if it is in m/s, 0.984");
  EXPECT_EQ(vs_advice(250.0, false),
            "if it is in m/s, write 0.25 (m/s / 1000); if in ft/s, 0.0762 (ft/s x 0.0003048)");
}

TEST(SiteText, ShownEscapedAndEditsApplied) {
  // With letters (the report's texts): a letter stays, a blank of another encoding and a byte that is
  // no UTF-8 do not.
  EXPECT_EQ(escaped("Z\xC3\xBCrich\xC2\xA0"
                    "a\xFC",
                    true),
            "Z\xC3\xBCrichU+00A0a\\xfc");
  // Without the letters flag every non-ASCII character is written as U+ and its number, and a lone
  // byte as \x and two digits. The NUL is added as a char because a literal would end there, and
  // the literals are split since "d" and "e" would be read as part of the hex escape before them.
  EXPECT_EQ(escaped(std::string("a") + '\0' +
                    "b\tc\xC2\xA0"
                    "d\xA0"
                    "e\xE2\x88\x92"),
            "a\\x00b\\tcU+00A0d\\xa0eU+2212");
  const std::string text = "one\r\ntwo\r\nthree";
  EXPECT_EQ(applied(text,
                    {{Edit::Kind::Columns, "f", 2, 2, 3, "WO!"},
                     {Edit::Kind::RemoveLine, "f", 1, 0, 0, ""},
                     {Edit::Kind::Columns, "f", 3, 7, 8, "x"},
                     {Edit::Kind::Columns, "g", 1, 1, 1, "z"}},
                    "f"),
            "tWO!\r\nthree x");
}

// ---- Plausible sites ----------------------------------------------------------------------------

TEST(SiteFindings, PlausibleSitesCheckClean) {
  std::vector<Layer> twelve;
  double depth = 0;
  const char* names[] = {"fill",          "silty clay",   "clay, soft",     "clay, stiff",
                         "sand, loose",   "sand, medium", "sand, dense",    "gravel",
                         "gravel, dense", "till",         "weathered rock", "rock"};
  for (int i = 0; i < 12; ++i) {
    // Steps of 0.5 m keep thicknesses and depths exact with one decimal, so the printed tops agree
    // with the sums down to the last, 44.0. Vs runs from 0.12 to 0.78, density from 1.60 to 2.15
    // and damping from 0.060 down to 0.016, all read as 1/Q.
    const double t = 1.5 + 0.5 * i;
    char buf[5][16];
    std::snprintf(buf[0], 16, "%.1f", depth);
    std::snprintf(buf[1], 16, "%.1f", t);
    std::snprintf(buf[2], 16, "%.3f", 0.12 + 0.06 * i);
    std::snprintf(buf[3], 16, "%.2f", 1.6 + 0.05 * i);
    std::snprintf(buf[4], 16, "%.3f", 0.06 - 0.004 * i);
    twelve.push_back({names[i], buf[0], buf[1], buf[2], buf[3], buf[4]});
    // Added after the layer is written, because the depth column holds the top of each layer.
    depth += t;
  }
  Model crlf{twelve};
  crlf.eol = "\r\n";
  // The two layers state their damping in different conventions: 0.02 is 1/Q, the same as Q = 50,
  // and 100.0 is Q. Such a mix must stay without a finding, unlike the example's single 0.05 among
  // values of Q.
  Model rock{{{"weathered rock", "0.0", "5.0", "1.200", "2.40", "0.02"},
              {"sound rock", "5.0", "20.0", "2.100", "2.60", "100.0"}}};
  rock.vs = "3.200";
  rock.density = "2.700";
  // The lowest Vs, 0.045 km/s for peat, is real for such ground and must not be taken for a wrong
  // unit. The tops 0, 3 and 13 match the thicknesses 3 and 10, so the depth check has nothing to
  // say either.
  Model soft{{{"peat", "0.0", "3.0", "0.045", "1.10", "0.08"},
              {"soft clay", "3.0", "10.0", "0.080", "1.40", "0.06"},
              {"rock", "13.0", "30.0", "1.500", "2.50", "500.0"}}};
  soft.vs = "2.000";
  const struct {
    const char* name;
    std::string control, model;
  } sites[] = {
      {"the shipped example", "", ""},
      {"12 layers, CR LF, names and depths",
       control_text("Site B: twelve layers", "Vs in km/s", "-1", "\r\n"), model_text(crlf)},
      {"a stiff rock site", control_text("Site C: rock", "Vs km/s, 1/Q and Q"), model_text(rock)},
      {"a very soft site, Q in the hundreds for the rock", control_text("Site D: soft"), model_text(soft)},
      // Titles that name a unit beside km/s or m, over 1000, or as part of a name: no unit is in doubt.
      {"from ft/s to km/s", control_text("Site A", "Vs converted from ft/s to km/s"),
       model_text(Model{kExample})},
      {"km/s, m/s in the report", control_text("Site A", "Vs in km/s (m/s in the report)"),
       model_text(Model{kExample})},
      {"m/s over 1000", control_text("Site A", "Vs (m/s) / 1000"), model_text(Model{kExample})},
      {"feet in the boring log", control_text("Site A", "Thickness in m (feet in the boring log)"),
       model_text(Model{kExample})},
      {"station codes", control_text("Borehole MPS-3, Station FT-2", "Vs in km/s"),
       model_text(Model{kExample})},
      {"a place", control_text("Ft. Worth station", "Vs in km/s"), model_text(Model{kExample})},
      {"a lab specimen of 0.6 m", control_text("Specimen (thickness in m)"),
       model_text(Model{{{"sand", "0.0", "0.2", "0.080", "1.80", "10.0"},
                         {"sand", "0.2", "0.2", "0.090", "1.80", "10.0"},
                         {"sand", "0.4", "0.2", "0.100", "1.80", "10.0"}}})},
  };
  for (const auto& s : sites) {
    SCOPED_TRACE(s.name);
    // An empty control text marks the row of the shipped example, whose two files are then read
    // from the source tree. This keeps the shipped files themselves clean, not just the copies of
    // their content built above.
    MemorySystem sys = s.control.empty() ? site(read_example("stackgen.ctl"), read_example("model.txt"))
                                         : site(s.control, s.model);
    const Checked c = checked(sys);
    // The message is evaluated only when the expectation fails, that is when there is a finding,
    // so front() is not called on an empty list.
    EXPECT_TRUE(c.found.empty()) << c.found.front().text;
    EXPECT_EQ(c.status, 0) << all_lines(c.warnings);
  }
}

}  // namespace
}  // namespace stackgen::check::site_check
