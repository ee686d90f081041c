// The check in-process: the shipped example, changed in one place per case, collected by a real run
// of the conversion (on a platform that writes nothing), then the warnings, the translated
// diagnostic and the model as the output file would have it.
#include "check/check.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "check/json_report.h"
#include "check/report.h"
#include "check/result.h"
#include "site/json.h"
#include "support/check_layers.h"
#include "support/generated_model.h"
#include "support/memory_system.h"
#include "support/scratch_dir.h"

namespace stackgen::check {
namespace {

namespace fs = std::filesystem;
using testing_support::layer_of;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

const fs::path kExamples = fs::path(STACKGEN_SOURCE_DIR) / "examples";

// A text edit: `from` replaced by `to` (in the control file), or the characters from column `column`
// on of model line `line` replaced by `text` (the line is blank-padded first when it is shorter).
struct Replace {
  // `from` is searched as plain text and its first occurrence is replaced, so the cases take in
  // the line breaks around an entry ("\n  1.0\n") to hit a whole line and not the same digits
  // elsewhere.
  std::string from, to;
};
struct Put {
  // Counted from 1, as the warnings count lines; layer n stands on line n + 6.
  int line;
  // Counted from 1 as well, so a case can use the column numbers of the model format directly (68
  // for the thickness).
  std::size_t column;
  std::string text;
};

std::string edited_control(const std::vector<Replace>& edits) {
  std::string ctl = read_file((kExamples / "stackgen.ctl").string());
  for (const Replace& e : edits) {
    const std::size_t at = ctl.find(e.from);
    // Without this stop, a text no longer found in the example would leave the file unedited, and
    // a case that expects no warnings would pass without testing its edit.
    if (at == std::string::npos) throw std::runtime_error("not in the control file: " + e.from);
    ctl.replace(at, e.from.size(), e.to);
  }
  return ctl;
}

std::string edited_model(const std::vector<Put>& edits, const std::string& tail = "") {
  std::vector<std::string> lines;
  std::string model = read_file((kExamples / "model.txt").string());
  // Splits at line feeds. A final line feed leaves a == model.size() and ends the loop, so no
  // empty extra line arises; a last line without one is taken up to the end of the text.
  for (std::size_t a = 0, b; a < model.size(); a = b + 1) {
    b = model.find('\n', a);
    if (b == std::string::npos) b = model.size();
    lines.push_back(model.substr(a, b - a));
  }
  for (const Put& e : edits) {
    // The line must be one of the example's lines, since the edits overwrite existing lines;
    // further lines go into `tail`.
    std::string& l = lines[static_cast<std::size_t>(e.line - 1)];
    // Pads up to the last column the edit touches: 11 characters from column 101 need 101 - 1 + 11
    // = 111 columns. A line that is already long enough keeps its length.
    if (l.size() < e.column - 1 + e.text.size()) l.resize(e.column - 1 + e.text.size(), ' ');
    // Overwrites as many characters as it puts in, so the fields to the right stay in their
    // columns, which a fixed-column line depends on.
    l.replace(e.column - 1, e.text.size(), e.text);
  }
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out + tail;
}

// Runs the check of stackgen.ctl on the in-memory platform holding the two files (and nothing else),
// with standard input `input`; `listing` receives the names the platform holds afterwards.
Collected collected(const std::string& control, const std::string& model,
                    std::vector<std::string>* listing = nullptr, const std::string& input = "") {
  fuzz_support::MemorySystem sys;
  sys.files["stackgen.ctl"] = control;
  // An empty model text means that there is no model file at all, not an empty one; the test of a
  // missing model file relies on this.
  if (!model.empty()) sys.files["model.txt"] = model;
  sys.input = input;
  // The control file is named directly, so the run asks for no control-file name and `input` is
  // left to answer later prompts, such as the one for a blank output-file entry.
  Collected c = collect("stackgen.ctl", recio::Console{}, sys);
  // Taken after the run, so a file that the run had created on the platform would show up here.
  if (listing != nullptr)
    for (const auto& [name, bytes] : sys.files) listing->push_back(name);
  return c;
}

// The whole check of the two files (check/result.h), as --check renders it.
Result checked(const std::string& control, const std::string& model) {
  // Goes through check_file for the full Result (site model, bytes read, unread lines), where
  // `collected` stops at the collected run. Both files are put in place here, even with an empty
  // model text.
  fuzz_support::MemorySystem sys;
  sys.files["stackgen.ctl"] = control;
  sys.files["model.txt"] = model;
  return check_file("stackgen.ctl", recio::Console{}, sys);
}

// Keeps the order in which warnings() gives them. The tests compare whole lists, so a missing, an
// additional or a reordered warning fails a case, and an empty list stands for no warning.
std::vector<std::string> warning_lines(const Collected& c) {
  std::vector<std::string> out;
  for (const Warning& w : warnings(c)) out.push_back(w.line_text());
  return out;
}

using Lines = std::vector<std::string>;

// The model stays the example's, so the differences come from the control file. The expected
// positions can be counted from the edit: in "  2  0.50 -4" the third value starts in column 11,
// and in "  2,5 0.50" the comma ends the 2, so 5 becomes the real and "0.50" in column 7 is left
// over.
TEST(CheckWarnings, ControlFileEntries) {
  struct Case {
    std::string name;
    // Section 7 has fixed columns: in "     4  30.005" columns 8-13 hold " 30.00" and the 5 falls
    // in column 14. The first title has 45 characters, so 36 more make 81 and one is cut; another
    // 250 bring the cut part to 251, of which the warning shows 80.
    std::vector<Replace> edits;
    // Empty where the entry is fine as it stands, such as a note or a unit after the last value of
    // section 5, or a NaN override, which leaves the model's third value in force.
    Lines expected;
  };
  // The name's 9 characters and 51 blanks fill the 60 bytes that are used, so the x is byte 61,
  // the first one cut and the column the warning names.
  const std::string long_name = "model.txt" + std::string(51, ' ') + "x";
  // clang-format off
  const Case cases[] = {
      {"the example", {}, {}},
      {"a note after the values", {{"\n  2  0.50\n", "\n  2, 0.50 ! note 3\n"}}, {}},
      {"a unit after the values", {{"\n  2  0.50\n", "\n  2  0.50 m/s\n"}}, {}},
      // A value not given keeps 0, which the run writes.
      {"a slash before more values", {{"\n  2  0.50\n", "\n  2/ 7\n"}},
       {"stackgen.ctl:12:3: section 5: the entry \"2/ 7\" gives no value for the real of the first parameter "
        "pair (a slash ends the entry, an empty value or n* gives none), so it keeps 0 and the run writes 0; "
        "write the value"}},
      {"a null value", {{"\n  2  0.50\n", "\n  ,0.50\n"}},
       {"stackgen.ctl:12:3: section 5: the entry \",0.50\" gives no value for the integer of the first "
        "parameter pair (a slash ends the entry, an empty value or n* gives none), so it keeps 0 and the run "
        "writes 0; write the value"}},
      {"a third value", {{"\n  2  0.50\n", "\n  2  0.50 -4\n"}},
       {"stackgen.ctl:12:11: section 5: the entry takes 2 values, but \"-4\" follows and is not read (read: "
        "integer of the first parameter pair 2 from \"2\", real of the first parameter pair 0.5 from \"0.50\"); "
        "remove the extra value, or write a decimal point where a comma separates digits"}},
      {"a decimal comma in the first value", {{"\n  2  0.50\n", "\n  2,5 0.50\n"}},
       {"stackgen.ctl:12:7: section 5: the entry takes 2 values, but \"0.50\" follows and is not read (read: "
        "integer of the first parameter pair 2 from \"2\", real of the first parameter pair 5 from \"5\"); "
        "remove the extra value, or write a decimal point where a comma separates digits"}},
      {"a decimal comma in the second parameter", {{"\n  1.0\n", "\n  1,5\n"}},
       {"stackgen.ctl:14:4: section 6: a comma between digits (\"1,5\") ends a value: the second parameter "
        "was read as 1 from \"1\" and \"5\" is not read; write a decimal point: 1.5"}},
      {"the damping override on the line after its entry", {{"\n-1\n", "\n\n-1\n"}},
       {"stackgen.ctl:20:1: section 8: the entry's line holds too few values, so line 21 was read for the "
        "rest (read: damping override -1 from \"-1\"); keep all values of an entry on its line"}},
      {"a model-file name beyond column 60", {{"\nmodel.txt\n", "\n" + long_name + "\n"}},
       {"stackgen.ctl:3:61: section 1: the model-file name is longer than 60 bytes and is cut: "
        "\"model.txt\" is used, \"x\" is not; give a shorter name (a relative name counts from the current "
        "directory)"}},
      {"a note after the output-file name", {{"\nstackgen.out\n", "\nstackgen.out   ! the output\n"}},
       {"stackgen.ctl:5:16: section 2: the output-file name \"stackgen.out   ! the output\" goes on after a "
        "blank with '!': the whole line is the name, a note included; write the name alone on its line"}},
      {"a note after an output-file name with blanks before it", {{"\nstackgen.out\n", "\n   stackgen.out  | note\n"}},
       {"stackgen.ctl:5:18: section 2: the output-file name \"stackgen.out  | note\" goes on after a "
        "blank with '|': the whole line is the name, a note included; write the name alone on its line"}},
      {"a first title of 300 characters: 80 of them shown", {{"weathered rock\n", "weathered rock" + std::string(36, 'x') + std::string(250, 'y') + "\n"}},
       {"stackgen.ctl:8:81: section 3: the first title is longer than 80 bytes and is cut: \"x" +
        std::string(79, 'y') + "\"... (251 characters) is not copied; shorten the title"}},
      {"a first title beyond column 80", {{"weathered rock\n", "weathered rock" + std::string(36, 'x') + "\n"}},
       {"stackgen.ctl:8:81: section 3: the first title is longer than 80 bytes and is cut: \"x\" is not "
        "copied; shorten the title"}},
      {"section 7 written from column 1", {{"\n     4   0.00\n", "\n6      25.0\n"}},
       {"stackgen.ctl:17:1: section 7: column 1 is passed over before the layer index (columns 2-6), but it "
        "holds '6'; read: layer index 0 from a blank field; write each value inside its columns"}},
      {"section 7 with a value in column 7", {{"\n     4   0.00\n", "\n    12   0.00\n"}}, {}},
      {"section 7 index across column 7", {{"\n     4   0.00\n", "\n     45  0.00\n"}},
       {"stackgen.ctl:17:7: section 7: column 7 is passed over between the layer index (columns 2-6) and the "
        "third-value override (columns 8-13), but it holds '5'; read: layer index 4 from \"    4\", "
        "third-value override 0 from \"  0.00\"; write each value inside its columns"}},
      {"section 7 override past column 13", {{"\n     4   0.00\n", "\n     4  30.005\n"}},
       {"stackgen.ctl:17:14: section 7: the third-value override (columns 8-13) runs on into column 14 "
        "('5'), which is passed over: it was read as 30 from \" 30.00\"; write it inside columns 8-13, ending "
        "in column 13"}},
      {"an override too wide for the output", {{"\n     4   0.00\n", "\n     4 1000.0\n"}},
       {"stackgen.ctl:17:8: section 7: the third-value override 1000 from \"1000.0\" does not fit the 6 "
        "columns the output file gives it: line 12 of stackgen.out would hold \"******\"; check the value and "
        "its unit"}},
      {"infinities and NaN in sections 5 to 7",
       {{"\n  2  0.50\n", "\n  2  Inf\n"}, {"\n  1.0\n", "\n  nan\n"}, {"\n     4   0.00\n", "\n     4    inf\n"}},
       {"stackgen.ctl:12:6: section 5: the real of the first parameter pair \"Inf\" is read as inf, which a "
        "conversion writes into the output file as \"Inf\"; write a finite value",
        "stackgen.ctl:14:3: section 6: the second parameter \"nan\" is read as nan, which a conversion writes into "
        "the output file as \"NaN\"; write a finite value",
        "stackgen.ctl:17:8: section 7: the third-value override \"inf\" is read as inf, which a conversion writes "
        "into the output file as \"Inf\"; write a finite value"}},
      {"NaN and -Inf in section 7 keep the model's third value",
       {{"\n     4   0.00\n", "\n     4    NaN\n"}}, {}},
      {"a first integer too wide for the output", {{"\n  2  0.50\n", "\n  123456  0.50\n"}},
       {"stackgen.ctl:12:3: section 5: the integer of the first parameter pair 123456 from \"123456\" does not "
        "fit the 5 columns the output file gives it: line 7 of stackgen.out would hold \"*****\"; check the "
        "value and its unit"}},
  };
  // clang-format on
  const std::string model = edited_model({});
  // The case's name is attached to the comparison, because the lists alone would not tell which
  // entry of the table failed.
  for (const Case& c : cases)
    EXPECT_EQ(warning_lines(collected(edited_control(c.edits), model)), c.expected) << c.name;
}

TEST(CheckWarnings, ModelFileFields) {
  struct Case {
    std::string name;
    // Several cases are one character longer than their field. "10000" from column 34 leaves 1000
    // in columns 34-37 and a 0 in column 38; "14.00000000" from column 67 leaves "4.00000000" in
    // columns 68-77, which reads as 4.
    std::vector<Put> edits;
    // Blank lines here, one with a tab included, give no warning; a line with text does, because
    // the layer count stops the reading before it.
    std::string tail;  // lines after the last one of the example
    // A field without a decimal point gets implied ones: "20" with 3 decimals is 0.02, "30" with 1
    // is 3, and "11e-2" is 0.011e-2 = 0.00011. A plain zero is the same either way, so it gives no
    // warning.
    Lines expected;
  };
  // clang-format off
  const Case cases[] = {
      {"the example", {}, "", {}},
      {"density 1.0 and 5.0, Vs 10", {{7, 90, "      1.00"}, {8, 90, "      5.00"}, {9, 79, "     10.00"}}, "", {}},
      {"density below 1.0", {{7, 90, "      0.99"}}, "",
       {"model.txt:7:90: layer 1: the density 0.99 from \"      0.99\" is below 1.0: not plausible in g/cm3, the "
        "unit the output takes density in; check its columns and its decimal point"}},
      {"density in kg/m3", {{8, 90, "    1900.0"}}, "",
       {"model.txt:8:90: layer 2: the density 1900 from \"    1900.0\" is above 5.0: not plausible in g/cm3, the "
        "unit the output takes density in; if it is in kg/m3, write 1.9 (kg/m3 / 1000)"}},
      {"Vs above 10", {{9, 79, "     10.01"}}, "",
       {"model.txt:9:79: layer 3: the Vs 10.01 from \"     10.01\" is above 10: not plausible in km/s, the unit "
        "the output takes Vs in; if it is in m/s, write 0.01001 (m/s / 1000); if in ft/s, 0.003051 (ft/s x "
        "0.0003048)"}},
      {"Vs 0.03, the lowest in km/s", {{8, 79, "     0.030"}}, "", {}},
      {"Vs with its point 1 place off", {{8, 79, "    0.0150"}}, "",
       {"model.txt:8:79: layer 2: the Vs 0.015 from \"    0.0150\" is below 0.03: not plausible in km/s, the unit "
        "the output takes Vs in; if its decimal point is misplaced, write 0.15 (the point 1 place to the right)"}},
      {"Vs 0.005: a point off, or m/s / 1000 twice", {{8, 79, "     0.005"}}, "",
       {"model.txt:8:79: layer 2: the Vs 0.005 from \"     0.005\" is below 0.03: not plausible in km/s, the unit "
        "the output takes Vs in; if its decimal point is misplaced, write 0.05 (the point 1 place to the right); "
        "if it is m/s divided by 1000 twice, write 5. (x 1000)"}},
      {"Vs in m/s divided by 1000 twice", {{7, 79, "   0.00018"}}, "",
       {"model.txt:7:79: layer 1: the Vs 0.00018 from \"   0.00018\" is below 0.03: not plausible in km/s, the "
        "unit the output takes Vs in; if it is m/s divided by 1000 twice (or its point is 3 places off), write "
        "0.18 (x 1000)"}},
      {"a halfspace Vs far too low", {{2, 23, " 0.0000025"}}, "",
       {"model.txt:2:23: model line 2: the halfspace Vs 2.5e-06 from \" 0.0000025\" is below 0.03: not plausible "
        "in km/s, the unit the output takes Vs in; check its columns and its decimal point"}},
      {"an infinite halfspace Vs, a NaN density, an infinite third value",
       {{2, 23, "       Inf"}, {2, 34, "       NaN"}, {2, 81, "  -Inf"}}, "",
       {"model.txt:2:23: model line 2: the halfspace Vs \"Inf\" is read as inf, which a conversion writes into the "
        "output file as \"Inf\"; write a finite value",
        "model.txt:2:34: model line 2: the halfspace density \"NaN\" is read as nan, which a conversion writes into "
        "the output file as \"NaN\"; write a finite value",
        "model.txt:2:81: model line 2: the third value \"-Inf\" is read as -inf, which a conversion writes into the "
        "output file as \"-Inf\"; write a finite value"}},
      {"a negative thickness", {{7, 68, "      -4.0"}}, "",
       {"model.txt:7:68: layer 1: the thickness (columns 68-77) is not above 0: -4 from \"      -4.0\"; write a "
        "value above 0 with a decimal point in these columns"}},
      {"a zero halfspace density", {{2, 34, "     0.000"}}, "",
       {"model.txt:2:34: model line 2: the halfspace density (columns 34-43) is 0 (\"     0.000\"); write a value "
        "above 0 with a decimal point in these columns"}},
      {"the halfspace Vs across column 33", {{2, 23, "     2.5000"}}, "",
       {"model.txt:2:33: model line 2: column 33 is passed over between the halfspace Vs (columns 23-32) and the "
        "halfspace density (columns 34-43), but it holds '0'; read: halfspace Vs 2.5 from \"     2.500\", "
        "halfspace density 2.4 from \"     2.400\"; write each value inside its columns"}},
      {"a thickness begun in column 67", {{7, 67, "14.00000000"}}, "",
       {"model.txt:7:67: layer 1: the thickness (columns 68-77) begins in column 67 ('1'), which is passed over: "
        "it was read as 4 from \"4.00000000\"; write it inside columns 68-77"}},
      {"a damping past column 110", {{8, 101, "     15.005"}}, "",
       {"model.txt:8:111: layer 2: the damping (columns 101-110) runs on into column 111 ('5'), which is passed "
        "over: it was read as 15 from \"     15.00\"; write it inside columns 101-110, ending in column 110"}},
      {"the layer count 10000 over columns 34-38", {{5, 34, "10000"}}, "",
       {"model.txt:5:38: model line 5: the layer count (columns 34-37) runs on into column 38 ('0'), which is "
        "passed over: it was read as 1000 from \"1000\"; write it inside columns 34-37, ending in column 37"}},
      {"a tab in line 2", {{2, 22, "\t"}}, "",
       {"model.txt:2:22: model line 2: a tab in a fixed-column line: a tab is one column, so the values do not "
        "stand in the columns they seem to (read: halfspace Vs 2.5, halfspace density 2.4, third value 30); "
        "replace the tabs by blanks and write each value in its columns (23-32, 34-43, 81-86)"}},
      {"a third value too wide for the output", {{2, 81, "1000.0"}}, "",
       {"model.txt:2:81: model line 2: the third value 1000 from \"1000.0\" does not fit the 6 columns the output "
        "file gives it: line 12 of stackgen.out would hold \"******\"; check the value and its unit"}},
      {"blank lines after the last layer", {}, "\n   \n\t\n", {}},
      {"a line after the last layer", {}, "\n    4  bedrock\n",
       {"model.txt:11:1: after the last layer: 1 line (line 11) follows the last layer line read (line 9; the "
        "layer count on line 5 is 3) and is not read; correct the layer count, or remove the line"}},
      {"a layer count of 0 with layers after it", {{5, 34, "   0"}}, "",
       {"model.txt:5:34: model line 5: the layer count (columns 34-37) is 0 from \"   0\", but 3 lines (lines "
        "7-9) follow line 6 and are not read: no layer is converted; write the number of layers in columns "
        "34-37, ending in column 37"}},
      {"a thickness without a decimal point", {{9, 68, "        20"}}, "",
       {"model.txt:9:68: layer 3: the thickness (columns 68-77) \"        20\" has no decimal point, so it is "
        "read with 3 implied decimals: 0.02; write the decimal point (\"20.\" if 20 is meant)"}},
      {"a third value without a decimal point", {{2, 81, "    30"}}, "",
       {"model.txt:2:81: model line 2: the third value (columns 81-86) \"    30\" has no decimal point, so it "
        "is read with 1 implied decimal: 3; write the decimal point (\"30.\" if 30 is meant)"}},
      {"an exponent without a point", {{9, 101, "     11e-2"}}, "",
       {"model.txt:9:101: layer 3: the damping (columns 101-110) \"     11e-2\" has no decimal point, so it is "
        "read with 3 implied decimals: 0.00011; write the decimal point (\"11.0e-2\" if 11e-2 is meant)"}},
      {"zero, and a point before an exponent", {{9, 101, "         0"}, {8, 68, "     8.0E0"}}, "", {}},
      {"a tab that stops the conversion", {{8, 70, "\t"}}, "",  // the stop itself is the report's end
       {"model.txt:8:70: layer 2: a tab in a fixed-column line: a tab is one column, so the values do not "
        "stand in the columns they seem to; replace the tabs by blanks and write each value in its columns"}},
  };
  // clang-format on
  const std::string control = edited_control({});
  // The control file is the unchanged example here, so a difference points to the model edit or
  // the tail.
  for (const Case& c : cases)
    EXPECT_EQ(warning_lines(collected(control, edited_model(c.edits, c.tail))), c.expected) << c.name;
}

// Warnings on a layer line carry the layer's number, the others none.
TEST(CheckWarnings, BelongToTheirLayer) {
  const Collected c =
      collected(edited_control({}), edited_model({{8, 90, "      0.48"}, {2, 23, "  1200.000"}}));
  std::map<std::string, int> layers;
  // Keyed by file and line, so the map also shows that no other line was warned about.
  for (const Warning& w : warnings(c)) layers[w.file + ":" + std::to_string(w.line)] = w.layer;
  EXPECT_EQ(layers, (std::map<std::string, int>{{"model.txt:2", 0}, {"model.txt:8", 2}}));
}

// A layer count of 0 with nothing after it is what the user meant, and so is a count of 0 on a
// blank line 5: the model section of the output file then has no layer line.
// The check reads each file once, whole: the run's reads are kept and the rest of the file is read
// on the same handle, and the model lines never read are found in those bytes, delimited as the
// file unit delimits records (the data ends at CR or LF, the record at LF; a last line may have none).
TEST(CheckReading, EachFileIsOpenedOnceAndReadOnce) {
  struct Case {
    const char* name;
    std::string tail;  // after the three layer lines
    // Lines with something on them; blank ones are not counted. "a", "b", an empty line and "last"
    // make 3.
    std::size_t count;
    std::int64_t first, last;
  };
  // clang-format off
  const Case cases[] = {
      {"nothing after the layers",       "",                      0, 0,  0},
      {"one line, blank lines about it", "\n  \nextra\n\n",        1, 12, 12},
      {"a last line without its LF",     "a\r\nb\r\n\r\nlast",        3, 10, 13},
      {"data after a lone CR is no line", "\r junk\nx\n",            1, 11, 11},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A new platform for each case, so that the counts of opens and bytes start from nothing.
    fuzz_support::MemorySystem sys;
    sys.files["stackgen.ctl"] = edited_control({});
    sys.files["model.txt"] = edited_model({}) + c.tail;
    const Result r = check_file("stackgen.ctl", recio::Console{}, sys);
    // A second open to look for the unread lines would show here, even if it gave the right
    // result.
    EXPECT_EQ(sys.opens["model.txt"], 1) << c.name;
    EXPECT_EQ(sys.opens["stackgen.ctl"], 1) << c.name;
    // Equality works both ways: fewer bytes would mean that the rest after the last layer was not
    // read, more that some part was read twice.
    EXPECT_EQ(sys.bytes_read["model.txt"], sys.files["model.txt"].size()) << c.name;
    EXPECT_EQ(sys.bytes_read["stackgen.ctl"], sys.files["stackgen.ctl"].size()) << c.name;
    // The bytes kept are the whole file, the lines after the last layer included, and not just
    // what the conversion asked for.
    EXPECT_EQ(r.read.model_bytes, sys.files["model.txt"]) << c.name;
    EXPECT_EQ(r.read.unread.count, c.count) << c.name;
    EXPECT_EQ(r.read.unread.first, c.first) << c.name;
    EXPECT_EQ(r.read.unread.last, c.last) << c.name;
  }
}

TEST(CheckWarnings, NoLayersWithNothingAfterThem) {
  // The same edit with the three layer lines left in place gives a warning in ModelFileFields; the
  // lines that follow make the difference, not the count of 0.
  std::string model = edited_model({{5, 34, "   0"}});
  model = model.substr(0, model.find("    1  silty"));
  EXPECT_EQ(warning_lines(collected(edited_control({}), model)), Lines{});
}

// Each case makes the run stop at a different point: in the layer count, in a layer line, in a
// control entry, at the end of a file, or when the output file is opened. The expected text gives
// the place in the user's file first and the program's own diagnostic, with its number and status,
// after it.
TEST(CheckStop, TheDiagnosticAtItsPlaceInTheUsersFile) {
  struct Case {
    std::string name;
    std::vector<Replace> control;
    std::string cut;  // the control file ends before this text
    std::vector<Put> model;
    std::string line;  // the stop's line_text()
    // The line as it stands in the file and below it a caret under the offending column: 36 blanks
    // put it in column 37, 67 in column 68. Empty where there is no text to point at, as at the
    // end of a file or when opening fails.
    Lines detail;
  };
  // clang-format off
  const Case cases[] = {
      {"more layers than lines", {}, "", {{5, 34, "10000"}},
       "model.txt:10:1: layer 4: the count on line 5 says 1000; 3 layer lines follow (line 10 is the end of "
       "the file); write 3 in columns 34-37 of line 5, or add the missing layer lines: An endfile record was "
       "detected in a READ statement (unit=99). (diagnostic 21, status 12)", {}},
      {"a letter in the layer count", {}, "", {{5, 34, "  3x"}},
       "model.txt:5:37: model line 5, layer count: Invalid decimal character x was detected (unit=99). "
       "(diagnostic 173, status 4)",
       {"Number of layers:                  3x", std::string(36, ' ') + "^"}},
      {"a point in the layer index", {{"\n     4   0.00\n", "\n    4.   0.00\n"}}, "", {},
       "stackgen.ctl:17:6: section 7, layer index: Invalid decimal character . was detected (unit=99). "
       "(diagnostic 173, status 4)",
       {"    4.   0.00", "     ^"}},
      {"a thickness out of range", {}, "", {{8, 68, "    1.0E39"}},
       "model.txt:8:68: layer 2, thickness: Real number (    1.0e39)is out of range (unit=99). (diagnostic "
       "176, status 8)",
       {"    2  dense sand                                        4.0           1.0E39      0.300       1.90  "
        "     15.0", std::string(67, ' ') + "^"}},
      {"section 5 on the next comment line", {{"\n  2  0.50\n", "\n  2\n"}}, "", {},
       "stackgen.ctl:13:1: section 5, real of the first parameter pair: Invalid decimal character ! was "
       "detected (unit=99). (diagnostic 173, status 4)",
       {"! Second parameter: a real", "^"}},
      {"a control file that ends in section 6", {}, "  1.0\n", {},
       "stackgen.ctl:14:1: section 6, comment block: the file ends after line 13: An endfile record was "
       "detected in a READ statement (unit=99). (diagnostic 21, status 12)",
       {}},
      {"the output file in a missing directory", {{"\nstackgen.out\n", "\nnone/stackgen.out\n"}}, "", {},
       "stackgen.ctl:5:1: section 2, output-file name \"none/stackgen.out\": An I/O error was detected (system "
       "call=open, errno=2, system message=\"no such file or directory\", unit=98). (diagnostic 22, status 12)",
       {}},
      {"the output file is the control file", {{"\nstackgen.out\n", "\nstackgen.ctl\n"}}, "", {},
       "stackgen.ctl:5:1: section 2, output-file name \"stackgen.ctl\": The output file named in the control file "
       "is one of its input files (unit=98). (diagnostic 1001, status 8)",
       {}},
      {"the model reaches the output by another path", {{"\nmodel.txt\n", "\n./stackgen.out\n"}}, "", {},
       "stackgen.ctl:3:1: section 1, model-file name \"./stackgen.out\": The output file named in the control "
       "file is one of its input files (unit=99). (diagnostic 1001, status 8)",
       {}},
      {"a blank output name and no console input", {{"\nstackgen.out\n", "\n\n"}}, "", {},
       "stackgen.ctl:5:1: section 2, output-file name \"\": the entry is blank, so the name was asked for at the "
       "console: An endfile record was detected in a READ statement (unit= 5). (diagnostic 21, status 12)",
       {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string control = edited_control(c.control);
    // Done after the edits, so `cut` is searched in the edited text.
    if (!c.cut.empty()) control = control.substr(0, control.find(c.cut));
    // Empty when the run reaches its end, which is why the next line asserts a value before it is
    // used.
    const std::optional<Warning> stop = stop_of(collected(control, edited_model(c.model)));
    ASSERT_TRUE(stop.has_value()) << c.name;
    EXPECT_EQ(stop->line_text(), c.line) << c.name;
    EXPECT_EQ(stop->detail, c.detail) << c.name;
  }
}

// A model file that does not exist is reported where section 1 names it, and the check creates it
// no more than the output file.
TEST(CheckStop, AMissingModelFileIsReportedNotCreated) {
  // The control file asks for "modle.txt" while the platform holds stackgen.ctl alone, so the name
  // in section 1 leads to no file.
  Lines listing;
  const Collected c = collected(edited_control({{"\nmodel.txt\n", "\nmodle.txt\n"}}), "", &listing);
  ASSERT_TRUE(stop_of(c).has_value());
  EXPECT_EQ(
      stop_of(c)->line_text(),
      "stackgen.ctl:3:1: section 1, model-file name \"modle.txt\": the model file does not exist: a run "
      "creates it empty and stops at its first line: An endfile record was detected in a READ statement "
      "(unit=99). (diagnostic 21, status 12)");
  // What a run would have created, the output file before the model file; the listing on the next
  // line shows that neither came into being.
  EXPECT_EQ(c.created, (Lines{"stackgen.out", "modle.txt"}));
  EXPECT_EQ(listing, Lines{"stackgen.ctl"});
  // The status is the one the diagnostic carries (12), not the 1 that stands for warnings.
  EXPECT_EQ(status_of(c, warnings(c)), 12);
}

// A blank output-file entry: the name answered at the prompt is the one the stop names.
TEST(CheckStop, TheNameAnsweredAtThePrompt) {
  ScratchDir dir;  // real files: the answer names a folder, which the in-memory platform lacks
  const std::string control = dir.file("stackgen.ctl");
  // The model is named by its path in the scratch folder, because this test does not change into
  // that folder and a bare "model.txt" would be looked for elsewhere.
  write_file(control, edited_control({{"\nmodel.txt\n", "\n" + dir.file("model.txt") + "\n"},
                                      {"\nstackgen.out\n", "\n\n"}}));
  write_file(dir.file("model.txt"), edited_model({}));
  // The answer names a folder, which cannot be opened as an output file; that makes the run stop
  // right after the prompt.
  fs::create_directory(dir.path() / "results");
  // One line, since the blank output-file entry causes one question; the control file is passed by
  // name and needs no answer.
  write_file(dir.file(".stdin"), dir.file("results") + "\n");
  const int in = ::open(dir.file(".stdin").c_str(), O_RDONLY);
  // Takes what the console writes, the prompt included, so that it does not mix with the test's
  // own output.
  const int null_out = ::open("/dev/null", O_WRONLY);
  const Collected c = collect(control, recio::Console{in, null_out, null_out}, recio::native_system());
  ::close(in);
  ::close(null_out);
  const std::optional<Warning> stop = stop_of(c);
  ASSERT_TRUE(stop.has_value());
  // Compared up to the answered name and its note; the diagnostic's wording after it is left open
  // here.
  EXPECT_TRUE(stop->line_text().starts_with(control + ":5:1: section 2, output-file name \"" +
                                            dir.file("results") + "\" (answered at the prompt): "))
      << stop->line_text();
}

// Three runs for the three outcomes: 0 without a warning, 1 when warnings are all there is, and
// the diagnostic's own status when the run stops (4 for the letter in the layer count).
TEST(CheckStatus, CleanWarningsOrTheSeverity) {
  const std::string control = edited_control({});
  const Collected clean = collected(control, edited_model({}));
  const Collected warned = collected(control, edited_model({{7, 90, "      0.48"}}));
  const Collected stopped = collected(control, edited_model({{5, 34, "  3x"}}));
  EXPECT_EQ(status_of(clean, warnings(clean)), 0);
  EXPECT_EQ(status_of(warned, warnings(warned)), 1);
  EXPECT_EQ(status_of(stopped, warnings(stopped)), 4);
}

// The data a drawing of the profile takes: titles, layers with the damping the output file gets
// (section 8's 50 is Q: 1/50 for every layer), the halfspace.
TEST(CheckModel, AsTheOutputFileHasIt) {
  // The override is changed from -1 to 50, so the three layers must show the same damping whatever
  // their own columns 101-110 hold.
  const Model m = model_of(collected(edited_control({{"\n-1\n", "\n50\n"}}), edited_model({})));
  EXPECT_EQ(m.title1, "Site A: three soil layers over weathered rock");
  EXPECT_EQ(m.title2, "Vs in km/s, density in g/cm3, damping as Q");
  // An assertion, because the loop below indexes three layers and must not run on a shorter list.
  ASSERT_EQ(m.layers.size(), 3u);
  // Divided in single precision, since the comparison below is exact: the float quotient, not the
  // double 0.02, has to match.
  const float q = 1.0f / 50.0f;
  // In the order number, file line, thickness, Vs, density, damping. The material is not compared
  // here; MaterialIsColumns8To56WithoutBlanksAround covers it.
  const Layer expected[] = {layer_of(1, 7, 4.0f, 0.18f, 1.8f, q), layer_of(2, 8, 8.0f, 0.3f, 1.9f, q),
                            layer_of(3, 9, 12.5f, 0.52f, 2.0f, q)};
  for (std::size_t i = 0; i < 3; ++i) {
    const Layer& l = m.layers[i];
    EXPECT_EQ(l.number, expected[i].number);
    EXPECT_EQ(l.line, expected[i].line);
    EXPECT_EQ(l.thickness, expected[i].thickness);
    EXPECT_EQ(l.vs, expected[i].vs);
    EXPECT_EQ(l.density, expected[i].density);
    EXPECT_EQ(l.damping, expected[i].damping);
  }
  EXPECT_EQ(m.halfspace_vs, 2.5f);
  EXPECT_EQ(m.halfspace_density, 2.4f);
}

// Where each value of the site model was read: a layer's four values derived from the check's model
// (still right after the Result is moved), the halfspace's kept; nothing for a place beyond them.
TEST(CheckSite, EachValueHasItsPlace) {
  const Result r = checked(edited_control({}), edited_model({}));
  // The places belong to the computed site model, so a failure here ends the test before they are
  // used.
  ASSERT_TRUE(r.site.computed);
  // Writes a place as "file:line:first-last", or "none" where the lookup gives no value, so that
  // both outcomes compare as plain text.
  const auto where = [&](sitecalc::Place p) {
    const std::optional<ValuePlace> at = r.site.place(p);
    return at ? std::string(at->file) + ":" + std::to_string(at->line) + ":" + std::to_string(at->first) +
                    "-" + std::to_string(at->last)
              : std::string("none");
  };
  const sitecalc::Model& m = r.site.model;
  ASSERT_EQ(m.layers.size(), 3u);
  EXPECT_EQ(where(m.layers[0].thickness_place), "model.txt:7:68-77");
  EXPECT_EQ(where(m.layers[0].vs_place), "model.txt:7:79-88");
  EXPECT_EQ(where(m.layers[1].density_place), "model.txt:8:90-99");
  EXPECT_EQ(where(m.layers[2].damping_place), "model.txt:9:101-110");
  EXPECT_EQ(where(m.halfspace_vs_place), "model.txt:2:23-32");
  EXPECT_EQ(where(m.halfspace_density_place), "model.txt:2:34-43");
  // The halfspace density holds the highest place, so the next number belongs to no value and must
  // give nothing rather than a neighbour's position.
  EXPECT_EQ(where(m.halfspace_density_place + 1), "none");
  EXPECT_EQ(where(sitecalc::kNoPlace), "none");
  // The short form has the first column alone, as the warnings write a position.
  EXPECT_EQ(r.site.place_text(m.layers[0].vs_place), "model.txt:7:79");
}

// A layer's material: columns 8-56 of its line, without the blanks before and after it (the blanks
// after it passed over eight at a time, so names of every length around eight are here).
TEST(CheckModel, MaterialIsColumns8To56WithoutBlanksAround) {
  struct Case {
    const char* scenario;
    // Each text is 49 characters long (7 letters and 42 blanks, for instance), so it covers the
    // whole field and nothing of the example's own name is left behind it.
    std::string columns;  // 8-56
    std::string name;
  };
  // Columns 8 to 56 are 49 characters; with no blank at the end there is nothing to trim, and the
  // name must stop at column 56.
  const std::string n49(49, 'n');
  // clang-format off
  const Case cases[] = {
      {"all blank",                std::string(49, ' '),                     ""},
      {"one letter",               "x" + std::string(48, ' '),               "x"},
      {"seven letters",            "abcdefg" + std::string(42, ' '),         "abcdefg"},
      {"eight letters",            "abcdefgh" + std::string(41, ' '),        "abcdefgh"},
      {"nine letters",             "abcdefghi" + std::string(40, ' '),       "abcdefghi"},
      {"blanks before and inside", "   stiff  clay" + std::string(35, ' '),  "stiff  clay"},
      {"the last column only",     std::string(48, ' ') + "z",               "z"},
      {"every column",             n49,                                      n49},
      {"a tab is no blank",        "\tgravel\t" + std::string(41, ' '),     "\tgravel\t"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const Model m = model_of(collected(edited_control({}), edited_model({{7, 8, c.columns}})));
    ASSERT_FALSE(m.layers.empty()) << c.scenario;
    EXPECT_EQ(m.layers[0].name, c.name) << c.scenario;
  }
}

// The layer table's top and bottom are the sums of the thicknesses as written (0.1 + 26.2 is 26.3,
// not the 26.300001 of two floats summed), as is the depth to the halfspace.
TEST(CheckReport, DepthsAreTheSumsOfTheThicknessesAsWritten) {
  struct Case {
    // As typed into the model file, at most 10 characters each, because the padding below is 10
    // minus the length.
    std::string thickness[3];
    // The running sums as the report prints them. A layer's top is the bottom of the one above it,
    // and a negative thickness is added as it is: 1234.5671 - 0.5 = 1234.0671.
    std::string tops[3], bottoms[3];
  };
  // clang-format off
  const Case cases[] = {
      {{"0.1",       "26.2",      "0.001"},    {"0", "0.1",  "26.3"},    {"0.1",  "26.3",    "26.301"}},
      {{"4.0",       "8.0",       "12.5"},     {"0", "4",    "12"},      {"4",    "12",      "24.5"}},
      {{"0.3",       "0.3",       "0.3"},      {"0", "0.3",  "0.6"},     {"0.3",  "0.6",     "0.9"}},
      {{"1234.567",  "0.0001",    "-0.5"},     {"0", "1234.567", "1234.5671"}, {"1234.567", "1234.5671", "1234.0671"}},
      {{"1.0E30",    "1.0E-30",   "1.0"},      {"0", "1e+30", "1e+30"},  {"1e+30", "1e+30",  "1e+30"}},  // beyond exact
  };
  // clang-format on
  for (const Case& c : cases) {
    std::vector<Put> edits;
    for (int i = 0; i < 3; ++i)
      edits.push_back({7 + i, 68, std::string(10 - c.thickness[i].size(), ' ') + c.thickness[i]});
    // Looked at in the finished text report, since the sums are to be right as printed and not
    // just as numbers.
    const std::string report = report_text(checked(edited_control({}), edited_model(edits)));
    for (int i = 0; i < 3; ++i) {
      // "      1     7        0.1  0.18 ...  top  bottom": the last two cells of the layer's row
      const std::size_t row =
          report.find("\n      " + std::to_string(i + 1) + "     " + std::to_string(7 + i) + " ");
      // The row is found by its layer number and file line together ("1" and "7"); the line break
      // in front keeps the search from matching inside another row.
      ASSERT_NE(row, std::string::npos) << c.thickness[0] << "\n" << report;
      // From after the line break to before the next one, so that ends_with below looks at the
      // row's last cell.
      const std::string line = report.substr(row + 1, report.find('\n', row + 1) - row - 1);
      // The blank in front makes the whole cell match; without it 0.1 would also match the end of
      // 10.1.
      EXPECT_TRUE(line.ends_with(" " + c.bottoms[i])) << line;
      // The top is not the last cell, so it is searched with a blank on both sides.
      EXPECT_NE(line.find(" " + c.tops[i] + " "), std::string::npos) << line;
    }
    // The depth to the halfspace is the bottom of the last layer, so it must show the same digits
    // as that row.
    EXPECT_NE(report.find("\ndepth to the halfspace: " + c.bottoms[2] + " (the sum"), std::string::npos)
        << report;
  }
}

// The check stops where the conversion stops, with the same status, on every end-to-end case that
// converts stackgen.ctl after Enter at the prompt (its further lines of standard input answer
// file-name prompts), and leaves the directory exactly as it found it.
// A report longer than a part is handed on in parts, each ending at a line's end (the text) or
// within the document (the JSON), none much past text::kOutPart: together the report itself.
TEST(CheckReport, ALongReportIsHandedOnInPartsThatMakeTheReport) {
  // 1200 layers make the report longer than one part; the assertion on the number of parts
  // confirms it, as a single part would prove nothing about the joins.
  const Result r = checked(edited_control({}), testing_support::generated_model(1200));
  std::vector<std::string> parts;
  text::Out out([&](std::string_view p) { parts.emplace_back(p); });
  write_report_text(r, out);
  // Hands on what has gathered since the last part; without it the end of the report would be
  // missing from `parts`.
  out.flush();
  ASSERT_GT(parts.size(), 1u);
  std::string joined;
  for (const std::string& p : parts) {
    // A part goes on to the end of a line after it has reached kOutPart, so it may be somewhat
    // longer; 4096 bytes is the margin allowed here.
    EXPECT_LT(p.size(), text::kOutPart + 4096);
    EXPECT_EQ(p.back(), '\n');
    joined += p;
  }
  // Compared with the report made in one piece, so a byte lost or doubled where two parts meet
  // shows up.
  EXPECT_EQ(joined, report_text(r));
  EXPECT_NE(joined.find("\n   1200  1206 "), std::string::npos);  // the last layer's row

  std::vector<std::size_t> sizes;
  // `joined` still holds the text report and is used again for the JSON.
  joined.clear();
  // This writer takes the receiving function itself, so there is no flush to call here. The sizes
  // alone are kept, as a JSON part need not end at a line break.
  write_report_json(r, [&](std::string_view p) {
    sizes.push_back(p.size());
    joined += p;
  });
  ASSERT_GT(sizes.size(), 3u);
  for (const std::size_t n : sizes) EXPECT_LT(n, text::kOutPart + 4096);
  // The beginning and the end of the document show that both the first and the last part arrived.
  EXPECT_TRUE(joined.starts_with("{\"version\":1,") && joined.ends_with("}\n"));
  EXPECT_NE(joined.find("{\"layer\":1200,\"top_m\":"), std::string::npos);  // the site's last layer
}

TEST(CheckAgreement, StopsWhereTheConversionStops) {
  const fs::path cases = fs::path(STACKGEN_SOURCE_DIR) / "tests" / "e2e" / "cases";
  // What a check cannot meet, since it writes nothing.
  const std::map<std::string, std::string> unlike = {{"output_device_full", "a write that fails"}};
  // Counts the cases that pass the filter below, for the check after the loop.
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(cases)) {
    const fs::path dir = entry.path();
    const std::string name = dir.filename().string();
    // A case without a stdin file counts as empty input and is passed over by the next test, which
    // wants a leading line break.
    const std::string input = fs::exists(dir / "stdin") ? read_file((dir / "stdin").string()) : "";
    if (!input.starts_with("\n") || !fs::exists(dir / "in" / "stackgen.ctl") || unlike.contains(name))
      continue;
    // A case without a status file expects a conversion that ends normally, status 0.
    const int expected = fs::exists(dir / "status") ? std::stoi(read_file((dir / "status").string())) : 0;

    ScratchDir work;
    // Links are copied as links, so a case built on one still meets a link in the copy.
    fs::copy(dir / "in", work.path(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    // Maps each path to its bytes, so a changed file is noticed as well as a new or a missing one.
    // Links and folders count by name, with empty content, and links are not followed.
    auto listing = [&] {
      std::map<std::string, std::string> files;
      for (const auto& e : fs::recursive_directory_iterator(work.path()))
        files[e.path().string()] = e.is_symlink() || e.is_directory() ? "" : read_file(e.path().string());
      return files;
    };
    // Taken before .stdin is written; that file is removed again before the second listing, so it
    // does not count as a change.
    const auto before = listing();
    // The first line break is the Enter that accepts the control file's name. The check gets that
    // name as an argument, so the break is dropped; left in, it would answer the next file-name
    // prompt with a blank.
    write_file(work.file(".stdin"), input.substr(1));
    // Runs inside the copy, so that "stackgen.ctl" and the relative names in it lead to the case's
    // own files.
    const int status = testing_support::in_directory(work.path(), [] {
      const int in = ::open(".stdin", O_RDONLY);
      const int null_out = ::open("/dev/null", O_WRONLY);
      const Collected c =
          collect("stackgen.ctl", recio::Console{in, null_out, null_out}, recio::native_system());
      // No stop means that the conversion would run to its end, which is status 0. Warnings are
      // left out here, because the conversion's status knows nothing of them.
      return c.stop ? c.stop->ended.status : 0;
    });
    fs::remove(work.file(".stdin"));

    EXPECT_EQ(status, expected) << name;
    // Compared as a condition, so a failure prints the case's name and not the content of the
    // files.
    EXPECT_TRUE(listing() == before) << name << ": the check changed the directory";
    ++checked;
  }
  // Guards against a filter that lets nothing through: with no case run, the loop would pass
  // without having compared anything.
  EXPECT_GT(checked, 20);
}

// The JSON report writes a value as its float's shortest text, computed once: the same bytes as the
// double that text reads back as, written in its shortest form (0.18, not 0.18000000715). Compared
// here for every 65537th bit pattern and the edges; for all 2^32 once, by the same comparison.
TEST(CheckJson, AValueIsItsFloatsShortestTextAsTheDoubleItReadsBackAs) {
  // The longer way to the same bytes, as the reference: float to its shortest text, text to a
  // double, double to JSON. JsonWriter::real has to give this result directly.
  const auto as_double = [](float v) {
    const std::string text = number_text(v);
    double d = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), d);
    sitecalc::JsonWriter w;
    // The whole text must have been read as a number; one that fails to parse or leaves characters
    // over is written as null.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
      w.null();
    } else {
      w.number(d);
    }
    return w.text();
  };
  // The edges as bit patterns: 0 and -0, the smallest subnormal, the largest and the lowest finite
  // float, the smallest normal one, infinity and a NaN.
  std::vector<std::uint32_t> bits = {0,           0x80000000u, 1,           0x7F7FFFFFu,
                                     0xFF7FFFFFu, 0x00800000u, 0x7F800000u, 0x7FC00000u};
  // The step 65537 is 2^16 + 1, so the k-th pattern has k in both its upper and its lower 16 bits:
  // 65536 patterns that take in each combination of sign, exponent and leading fraction bits, up
  // to 0xFFFFFFFF. The counter has 64 bits, because a 32-bit one would wrap to 0 and the loop
  // would not end.
  for (std::uint64_t b = 0; b < (std::uint64_t{1} << 32); b += 65537)
    bits.push_back(static_cast<std::uint32_t>(b));
  for (const std::uint32_t b : bits) {
    const float v = std::bit_cast<float>(b);
    sitecalc::JsonWriter w;
    w.real(v);
    // Texts are compared, not values, so -0 and NaN are covered too, which == on floats would
    // treat differently. The loop ends at the first mismatch and prints its bit pattern.
    ASSERT_EQ(w.text(), as_double(v)) << b;
  }
}

}  // namespace
}  // namespace stackgen::check
