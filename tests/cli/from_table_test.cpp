// `stackgen --from-table` as a command: on the in-memory platform (what it writes, what it refuses,
// nothing written on an error), on a platform that fails, through the round trip table -> model ->
// (read back by the check, as a conversion reads it) -> table, and end to end with the built program
// on the hand-written spreadsheet exports of tests/table/fixtures/.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "check/check.h"
#include "cli/from_table_command.h"
#include "recio/input_edit.h"
#include "support/faulty_system.h"
#include "support/memory_system.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"
#include "table/control_file.h"
#include "table/model_writer.h"
#include "table/table_writer.h"

namespace table {
namespace {

namespace fs = std::filesystem;
using fuzz_support::MemorySystem;
using stackgen::from_table_command;
using testing_support::read_file;

const fs::path kFixtures = fs::path(STACKGEN_SOURCE_DIR) / "tests" / "table" / "fixtures";
const fs::path kExampleOut = fs::path(STACKGEN_SOURCE_DIR) / "tests" / "e2e" / "example.out";

struct Outcome {
  int status = -1;
  std::string out, err;
};

Outcome run(MemorySystem& sys, std::vector<std::string> args) {
  args.insert(args.begin(), "--from-table");
  sys.output.clear();
  sys.error.clear();
  Outcome o;
  o.status = from_table_command(args, recio::Console{}, sys);
  o.out = sys.output;
  o.err = sys.error;
  return o;
}

std::string lines_from(const std::string& text, int first) {  // the text from its line `first` (from 1)
  std::size_t at = 0;
  for (int i = 1; i < first && at != std::string::npos; ++i) at = text.find('\n', at) + 1;
  return text.substr(at);
}

const std::string kExampleCsv = read_file((kFixtures / "excel_utf8_comma.csv").string());

// Every dialect a spreadsheet saves gives the same model file; only line 1 names the table.
TEST(FromTable, EverySpreadsheetDialectGivesTheSameModelFile) {
  MemorySystem sys;
  sys.files["t.csv"] = kExampleCsv;
  ASSERT_EQ(run(sys, {"t.csv", "m.txt"}).status, 0);
  const std::string expected = lines_from(sys.files["m.txt"], 2);
  for (const char* name :
       {"excel_semicolon_decimal_comma.csv", "libreoffice_quoted_text.csv", "sheets_no_final_line_end.csv",
        "excel_tab.tsv", "libreoffice_tab_decimal_comma.tsv"}) {
    sys.files[name] = read_file((kFixtures / name).string());
    const Outcome o = run(sys, {name, "model.txt"});
    EXPECT_EQ(o.status, 0) << name << o.err;
    EXPECT_EQ(lines_from(sys.files["model.txt"], 2), expected) << name;
  }
  // The dialect detected can be given, and a wrong one is refused at a cell, not read otherwise.
  sys.files["semi.csv"] = read_file((kFixtures / "excel_semicolon_decimal_comma.csv").string());
  EXPECT_EQ(run(sys, {"semi.csv", "m2.txt", "--delimiter", ";", "--decimal=,"}).status, 0);
  EXPECT_EQ(lines_from(sys.files["m2.txt"], 2), expected);
  const Outcome wrong = run(sys, {"semi.csv", "m3.txt", "--decimal", "."});
  EXPECT_EQ(wrong.status, 8);
  EXPECT_EQ(wrong.err.substr(0, 53), "stackgen: semi.csv:2:14: '4,0' is not a number: the t");
  EXPECT_FALSE(sys.files.contains("m3.txt"));
}

// The values of a model file read back at their columns as the program reads them.
std::vector<float> layer_values(const std::string& model, std::size_t column) {
  std::vector<float> values;
  std::istringstream in(model);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (n < 7) continue;
    line.resize(std::max<std::size_t>(line.size(), 110), ' ');
    float v = 0;
    EXPECT_EQ(recio::read_real(std::string_view(line).substr(column - 1, 10), 3, v).code, recio::kStored);
    values.push_back(v);
  }
  return values;
}

TEST(FromTable, UnitWeightAndDampingInPercentConvertedAsStated) {
  MemorySystem sys;
  sys.files["t.csv"] = read_file((kFixtures / "example_kn_percent.csv").string());
  ASSERT_EQ(run(sys, {"t.csv", "m.txt"}).status, 0);
  const std::string& m = sys.files["m.txt"];
  // rho = gamma / g: 17.65197 kN/m3 / 9.80665 m/s2 = 1.8 g/cm3 (17.65197 = 1.8 * 9.80665); 1/Q = 2 xi.
  EXPECT_EQ(layer_values(m, 90), (std::vector<float>{1.8f, 1.9f, 2.0f}));
  EXPECT_EQ(layer_values(m, 101), (std::vector<float>{0.1f, static_cast<float>(2 * 0.033333333), 0.04f}));
  EXPECT_NE(m.find("density from unit weight in kN/m3 (/ g = 9.80665 m/s2)"), std::string::npos);
  EXPECT_NE(m.find("1/Q from damping ratio in % (1/Q = 2 xi)"), std::string::npos);
  EXPECT_EQ(m.substr(m.find("\nHalfspace") + 1, 44), "Halfspace Vs, density        2.5        2.4 ");

  sys.files["ft.csv"] = read_file((kFixtures / "field_report_feet.csv").string());
  ASSERT_EQ(run(sys, {"ft.csv", "ft.txt"}).status, 0);
  // 10 ft = 3.048 m; 600 ft/s = 0.18288 km/s; 115 pcf = 115 * 0.0160184634 = 1.84212329 g/cm3.
  EXPECT_EQ(layer_values(sys.files["ft.txt"], 68), (std::vector<float>{3.048f, 7.62f}));
  EXPECT_EQ(layer_values(sys.files["ft.txt"], 79), (std::vector<float>{0.18288f, 0.249936f}));
  EXPECT_EQ(layer_values(sys.files["ft.txt"], 90), (std::vector<float>{1.8421233f, 1.8901787f}));
}

// On any refusal nothing is written: the files are as they were, byte for byte.
TEST(FromTable, RefusalsWriteNothing) {
  struct Case {
    std::string table;
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::string head = "name,h [m],Vs [m/s],rho [kg/m3],Q\n";
  // clang-format off
  const Case cases[] = {
      {head + "a,4,l80,1800,10\nrock,,2500,2400,\n",           {},  8,  "stackgen: t.csv:2:5: 'l80' is not a number: the Vs of layer 1\n"},
      {head + "a,1234567890123,180,1800,10\nrock,,2500,2400,\n", {}, 8,
           "stackgen: t.csv:2:3: the thickness of layer 1 (1234567890123 m) does not fit columns 68-77 with the "
           "digits the table gives it; the model file would hold a rounded or cut value\n"},
      // Thicknesses whose sum is beyond any double: the refusal of the first, not a crash at the top
      // depth of the third.
      {head + "a,1e308,180,1800,10\nb,1e308,180,1800,10\nc,4,180,1800,10\nrock,,2500,2400,\n", {}, 8,
           "stackgen: t.csv:2:3: the thickness of layer 1 (1e+308 m) does not fit columns 68-77 with the "
           "digits the table gives it; the model file would hold a rounded or cut value\n"},
      {head + "a,4,180,1800,10\nrock,,2500,2400,\n", {"--third-value", "12345.6"}, 8,
           "stackgen: t.csv: --third-value 12345.6 does not fit columns 81-86\n"},
      {head + "a,4,180,1800,10\nrock,,2500,2400,\n", {"--decimal", ","}, 8,
           "stackgen: t.csv: a table separated by commas cannot have decimal commas; give --delimiter for its "
           "delimiter, or --decimal .\n"},
      {"name,h (m),Vs (km/s),rho (g/cm3),Q\na,4,180,1.8,10\nrock,,2.5,2.4,\n", {}, 8,
           "stackgen: t.csv:2:5: the Vs of layer 1 is 180 km/s as read from the column 'Vs (km/s)', above 10 km/s, "
           "which no earth material reaches: is the column in m/s? name its unit in the header (for example "
           "'Vs [m/s]')\n"},
      {"name,h (m),Vs (km/s),rho (g/cm3),Q\na,4,0.18,1.8,10\nrock,,2.5,2400,\n", {}, 8,
           "stackgen: t.csv:3:11: the density of the halfspace is 2400 g/cm3 as read from the column 'rho (g/cm3)', "
           "outside 1 to 5 g/cm3: is the column in kg/m3, kN/m3 or pcf? name its unit in the header (for example "
           "'density [kg/m3]' or 'unit weight (kN/m3)')\n"},
      {"",                                                     {},  8,  "stackgen: t.csv: the table is empty: it needs a header row and a row per layer\n"},
      // km/s values under a header of m/s, and a thousands separator read as a decimal point.
      {"name,h (m),Vs (m/s),rho (kg/m3),Q\na,4,0.18,1800,10\nb,8,0.30,1900,15\nrock,,0.80,2400,\n", {}, 8,
           "stackgen: t.csv:2:5: the Vs of layer 1 is 0.00018 km/s as read from the column 'Vs (m/s)', below 0.03 km/s, "
           "slower than the softest soil: is the column in km/s? name its unit in the header (for example 'Vs [km/s]')\n"},
      {"name;h (m);Vs (m/s);rho (kg/m3);Q\na;4;180;1800;10\nrock;;1.800;2400;\n", {}, 8,
           "stackgen: t.csv:3:7: the Vs of the halfspace is 0.0018 km/s as read from the column 'Vs (m/s)', below 0.03 "
           "km/s, slower than the softest soil: is the column in km/s? name its unit in the header (for example "
           "'Vs [km/s]'); or, if '1.800' means 1800, remove its thousands separator '.' (write 1800)\n"},
      // A thousands separator named, in a table of decimal commas and in one of commas; a unit in a cell.
      {"name;h (m);Vs (m/s);rho (kg/m3);Q\na;4;180;1800;8,2\nb;8;1.150;1900;15\nrock;;2500;2400;\n", {}, 8,
           "stackgen: t.csv:3:5: '1.150' is not a number: the Vs of layer 2 (if it means 1150, remove its thousands "
           "separator '.' (write 1150); this table writes decimals with a comma, as '8,2' at 2:14 does: write 1,150, "
           "or write every decimal of the table with a point)\n"},
      {"name;h (m);Vs (m/s);rho (kg/m3);Q\na;4;180;1800;8,2\nb;8;1.150;1900;15\nrock;;2500;2400;\n",
           {"--decimal", "."}, 8,
           "stackgen: t.csv:2:14: '8,2' is not a number: the damping of layer 1 (this table writes decimals with a "
           "point (--decimal .): write 8.2, or leave --decimal out if its decimals are commas)\n"},
      {"name,h (m),Vs (m/s),rho (kg/m3),Q\na,4,180,\"1,800\",10\nrock,,2500,2400,\n", {}, 8,
           "stackgen: t.csv:2:9: '1,800' is not a number: the density of layer 1 (if it means 1800, remove its "
           "thousands separator ',' (write 1800); a comma-separated table writes decimals with a point: write "
           "1.800)\n"},
      {"name,h (m),Vs (m/s),rho (kg/m3),damping [%]\na,4,180,1800,5%\nrock,,2500,2400,\n", {}, 8,
           "stackgen: t.csv:2:14: '5%' is not a number: the damping of layer 1 (write it without the '%': the column "
           "'damping [%]' already says %)\n"},
      {"name,h (m),Vs (m/s),rho (kg/m3),Q\na,4,180,1800,5%\nrock,,2500,2400,\n", {}, 8,
           "stackgen: t.csv:2:14: '5%' is not a number: the damping of layer 1 (write the number without its unit, and "
           "the unit in the header, for example 'damping [%]'; the column 'Q' is in Q)\n"},
      {"name,h (m),Vs (m/s),rho (kg/m3),damping\na,4,180,1800,5%\nrock,,2500,2400,\n", {}, 8,
           "stackgen: t.csv:1:33: the column 'damping' has no unit, and its cells write one ('5%' at 2:14): write the "
           "numbers alone and the unit in the header ('damping [%]')\n"},
      {"name;h (m);Vs (m/s);rho (kg/m3);Q\na;4;180;1800;10\nrock;;2500;2400;\n", {"--delimiter", "tab"}, 8,
           "stackgen: t.csv:1:1: the header is one cell, but it holds semicolons: the table seems to be separated by "
           "semicolons; leave --delimiter out, or give --delimiter ;\n"},
      // Saved in code page 1252: the byte escaped, the character named, never a raw byte on the terminal.
      {"name;h (m);Vs (m/s);Unit weight [kN/m\xB3];Q\na;4;180;18;10\nrock;;2500;24;\n", {}, 8,
           "stackgen: t.csv:1:21: the unit 'kN/m\\xB3' of the column 'Unit weight [kN/m\\xB3]' is not one of g/cm3, "
           "kg/m3, kN/m3 (a unit weight) or pcf; the table is not UTF-8 (\\xB3 is '\xC2\xB3' in code page 1252): save it "
           "as \"CSV UTF-8\"\n"},
      {"name,h (m),Vs (m/s),rho (kg/m3),Q\na,4,180,1800,5\x81\nrock,,2500,2400,\n", {}, 8,
           "stackgen: t.csv:2:14: '5\\x81' is not a number: the damping of layer 1; the table is not UTF-8: save it as "
           "\"CSV UTF-8\"\n"},
      {head + "a,4,180,1800,10\nrock,,2500,2400,\n", {"--units", "vs=m"}, 2, "stackgen: --units: 'm' is not a unit of vs (km/s, m/s or ft/s)\nTry 'stackgen --help' for more information.\n"},
      {head + "a,4,180,1800,10\nrock,,2500,2400,\n", {"--frob"},  2,  "stackgen: unknown option '--frob' with --from-table\nTry 'stackgen --help' for more information.\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    MemorySystem sys;
    sys.files["t.csv"] = c.table;
    sys.files["m.txt"] = "an old model file\n";
    std::vector<std::string> args = {"t.csv", "m.txt", "--force"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = run(sys, args);
    EXPECT_EQ(o.status, c.status) << c.table;
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(sys.files.size(), 2u);
    EXPECT_EQ(sys.files["m.txt"], "an old model file\n");
    EXPECT_EQ(sys.open_handles(), 0u);
  }
}

// The exported table's two forms of a quantity: an edit of one that the other does not follow is
// refused at the cell, never lost; an edit of both, or of one with the other emptied, is taken.
TEST(FromTable, AnEditOfOneFormOfAQuantityIsRefusedNotLost) {
  const std::vector<TableLayer> example = {{"silty sand", 4, 0.18f, 1.8f, 10},
                                           {"dense sand", 8, 0.3f, 1.9f, 15},
                                           {"gravel", 12.5f, 0.52f, 2.0f, 25}};
  const std::string exported = table_text(example, 2.5f, 2.4f);
  const std::string line3 = "2,dense sand,4,12,8,0.3,300,1.9,1900,15,3.33333333\r\n";
  ASSERT_NE(exported.find(line3), std::string::npos) << exported;
  struct Case {
    std::string name, edited;  // line 3 as the user leaves it
    std::string err;           // "": written
    float vs, density, damping;
  };
  // clang-format off
  const Case cases[] = {
      {"unedited",          line3,                                                 "", 0.3f, 1.9f, 15},
      {"Vs in m/s only",    "2,dense sand,4,12,8,0.3,340,1.9,1900,15,3.33333333\r\n",
           "stackgen: t.csv:3:25: the Vs of layer 2 '340' in the column 'Vs [m/s]' (0.34 km/s) does not agree with "
           "'0.3' in the column 'Vs [km/s]' (300 m/s): two columns of one quantity must give the same value, to the "
           "digits of the more precise one; correct the one that is wrong, or empty the cell of 'Vs [m/s]'\n", 0, 0, 0},
      {"density in kg/m3",  "2,dense sand,4,12,8,0.3,300,1.9,1940,15,3.33333333\r\n",
           "stackgen: t.csv:3:33: the density of layer 2 '1940' in the column 'density [kg/m3]' (1.94 g/cm3) does not "
           "agree with '1.9' in the column 'density [g/cm3]' (1900 kg/m3): two columns of one quantity must give the "
           "same value, to the digits of the more precise one; correct the one that is wrong, or empty the cell of "
           "'density [kg/m3]'\n", 0, 0, 0},
      {"damping in %",      "2,dense sand,4,12,8,0.3,300,1.9,1900,15,4\r\n",
           "stackgen: t.csv:3:41: the damping of layer 2 '4' in the column 'damping [%]' (Q = 12.5) does not agree with "
           "'15' in the column 'damping [1/Q or Q]' (3.33333333 %): two columns of one quantity must give the same "
           "value, to the digits of the more precise one; correct the one that is wrong, or empty the cell of "
           "'damping [%]'\n", 0, 0, 0},
      {"both Vs cells",     "2,dense sand,4,12,8,0.34,340,1.9,1900,15,3.33333333\r\n", "", 0.34f, 1.9f, 15},
      {"km/s, m/s emptied", "2,dense sand,4,12,8,0.34,,1.94,,12.5,\r\n",              "", 0.34f, 1.94f, 12.5f},
  };
  // clang-format on
  for (const Case& c : cases) {
    MemorySystem sys;
    std::string t = exported;
    t.replace(t.find(line3), line3.size(), c.edited);
    sys.files["t.csv"] = t;
    const Outcome o = run(sys, {"t.csv", "m.txt"});
    EXPECT_EQ(o.err, c.err) << c.name;
    if (!c.err.empty()) {
      EXPECT_EQ(o.status, 8) << c.name;
      EXPECT_FALSE(sys.files.contains("m.txt")) << c.name;
      continue;
    }
    ASSERT_EQ(o.status, 0) << c.name;
    EXPECT_EQ(layer_values(sys.files["m.txt"], 79)[1], c.vs) << c.name;
    EXPECT_EQ(layer_values(sys.files["m.txt"], 90)[1], c.density) << c.name;
    EXPECT_EQ(layer_values(sys.files["m.txt"], 101)[1], c.damping) << c.name;
  }
}

// The summary names the columns passed over as the messages do: a byte that is not UTF-8 escaped.
TEST(FromTable, TheSummaryShowsNoByteThatIsNotUtf8) {
  MemorySystem sys;
  sys.files["t.csv"] =
      "h [m],Vs [m/s],rho [kg/m3],Q,Bemerkung \xFC"
      "ber,Notes\n4,180,1800,10,x,y\n,2500,2400,,,\n";
  const Outcome o = run(sys, {"t.csv", "m.txt"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "stackgen: m.txt: 1 layer and the halfspace from t.csv (comma-separated); columns passed over: "
            "Bemerkung \\xFCber, Notes\n");

  // The names given, as the terminal may show them.
  sys.files["t\x1b[2J.csv"] = kExampleCsv;
  const Outcome named = run(sys, {"t\x1b[2J.csv", "m\xE9.txt"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out,
            "stackgen: m\\xE9.txt: 3 layers and the halfspace from t\\x1B[2J.csv (comma-separated)\n");
  EXPECT_TRUE(sys.files.contains("m\xE9.txt"));

  // A header of 10^5 columns passed over: five named, then the count.
  std::string header = "h [m],Vs [m/s],rho [kg/m3],Q", row = "4,180,1800,10", last = ",2500,2400,";
  for (int i = 1; i <= 100000; ++i) header += ",c" + std::to_string(i);
  sys.files["t.csv"] = header + "\n" + row + "\n" + last + "\n";
  const Outcome wide = run(sys, {"t.csv", "m.txt"});
  EXPECT_EQ(wide.status, 0) << wide.err.substr(0, 200);
  EXPECT_EQ(wide.out,
            "stackgen: m.txt: 1 layer and the halfspace from t.csv (comma-separated); columns passed over: "
            "c1, c2, c3, c4, c5, and 99995 more\n");

  // A header of 10^6 + 1 cells: refused at the one beyond the limit, nothing written.
  sys.files["t.csv"] = header + std::string(1'000'000 - 100'003, ',') + "\n" + row + "\n" + last + "\n";
  sys.files.erase("m.txt");
  const Outcome huge = run(sys, {"t.csv", "m.txt"});
  EXPECT_EQ(huge.status, 8);
  EXPECT_EQ(huge.err.substr(0, 18), "stackgen: t.csv:1:") << huge.err;
  EXPECT_NE(huge.err.find("the table has more than 1000000 cells"), std::string::npos) << huge.err;
  EXPECT_FALSE(sys.files.contains("m.txt"));
}

TEST(FromTable, NeverOverAnInputOrAFileThatIsNotAModelFile) {
  MemorySystem sys;
  sys.files["t.csv"] = kExampleCsv;
  sys.files["notes.txt"] = "my notes\n";
  sys.files["empty.txt"] = "";
  sys.files["tpl.ctl"] = std::string(kExampleControl);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // clang-format off
  const Case cases[] = {
      {{"t.csv", "t.csv"},                   8, "stackgen: t.csv: it is the table t.csv; nothing is written over it\n"},
      {{"t.csv", "t.csv", "--force"},        8, "stackgen: t.csv: it is the table t.csv; nothing is written over it\n"},
      {{"t.csv", "notes.txt"},               8, "stackgen: notes.txt: it exists and is not a model file; give --force to replace it\n"},
      {{"t.csv", "m.txt", "--control-from", "tpl.ctl", "--control", "tpl.ctl"}, 8,
                                                "stackgen: tpl.ctl: it is the template tpl.ctl; nothing is written over it\n"},
      {{"t.csv", "m.txt", "--control", "notes.txt"}, 8, "stackgen: notes.txt: it exists and is not a control file; give --force to replace it\n"},
      {{"t.csv", "m.txt", "--control", "m.txt"}, 8, "stackgen: m.txt: the control file or its output file would be the model file m.txt\n"},
      {{"t.csv", "missing.csv"},             0, ""},
      {{"nothing.csv", "m.txt"},             12, "stackgen: nothing.csv: cannot be read (No such file or directory)\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    MemorySystem s = sys;
    const Outcome o = run(s, c.args);
    EXPECT_EQ(o.status, c.status) << c.args[1];
    EXPECT_EQ(o.err, c.err);
    if (c.status != 0) {
      EXPECT_EQ(s.files, sys.files);
    }
  }
  // An empty file (as a run leaves a model file it did not find), and a model file, are replaced;
  // another file only with --force.
  EXPECT_EQ(run(sys, {"t.csv", "empty.txt"}).status, 0);
  EXPECT_TRUE(is_model_file(sys.files["empty.txt"]));
  sys.files["old.txt"] = read_file((fs::path(STACKGEN_SOURCE_DIR) / "examples" / "model.txt").string());
  EXPECT_TRUE(is_model_file(sys.files["old.txt"]));
  EXPECT_EQ(run(sys, {"t.csv", "old.txt"}).status, 0);
  EXPECT_EQ(sys.files["old.txt"], sys.files["empty.txt"]);
  EXPECT_EQ(run(sys, {"t.csv", "notes.txt", "--force"}).status, 0);
  EXPECT_EQ(sys.files["notes.txt"], sys.files["empty.txt"]);
  EXPECT_EQ(sys.files.size(), 5u);  // no new file left beside any of them
}

// A control file the conversion would not run, or that would write over an input, is refused before
// anything is written: the model's name or its output's that the conversion does not open, a control
// file that is its own output, an output over the table, a template saved as UTF-16.
TEST(FromTable, AControlFileThatWouldNotConvertIsRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // clang-format off
  const Case cases[] = {
      {{"t.csv", "m.txt", "--control", "m.out"},        "stackgen: m.out: the control file would be its own output file (give --control a name that does not end in .out)\n"},
      {{"t.csv", "sub//m.txt", "--control", "s.ctl"},   "stackgen: s.ctl: the name 'sub//m.txt' is not one the conversion opens (a slash may not end it, nor follow a slash or a blank, and a name holds no NUL)\n"},
      {{"t.csv", "a /m.txt", "--control", "a.ctl"},     "stackgen: a.ctl: the name 'a /m.txt' is not one the conversion opens (a slash may not end it, nor follow a slash or a blank, and a name holds no NUL)\n"},
      {{"t.csv", "m.txt", "--control", "t.ctl"},        ""},  // t.out is no input: written
      {{"t.csv", "m.txt", "--control", "./t.csv.ctl"},  ""},
      {{"t.out", "m.txt", "--control", "t.ctl"},        "stackgen: t.ctl: its output file t.out would be the table t.out, which the conversion would write over\n"},
      {{"t.csv", "m.txt", "--control-from", "u16.ctl"}, "stackgen: u16.ctl: it holds NUL bytes (saved as UTF-16?); a template is a control file of 8-bit text: save it as UTF-8 or ASCII\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    MemorySystem sys;
    sys.files["t.csv"] = sys.files["t.out"] = kExampleCsv;
    sys.files["u16.ctl"] = std::string("\xFF\xFE!\0 \0a\0\r\0\n\0", 12);
    const Outcome o = run(sys, c.args);
    EXPECT_EQ(o.err, c.err) << c.args[3];
    EXPECT_EQ(o.status, c.err.empty() ? 0 : 8) << c.args[3];
    EXPECT_EQ(sys.files.size(), c.err.empty() ? 5u : 3u) << c.args[3];  // the model and control file
  }
}

TEST(FromTable, ControlFileFromTheExampleOrATemplate) {
  MemorySystem sys;
  sys.files["t.csv"] = kExampleCsv;
  std::string tpl =
      "! my own\r\nx\r\n! out\r\ny\r\n! t1\r\nMy site\r\n! t2\r\nsecond\r\n! p\r\n1 2\r\n! q\r\n3\r\n"
      "! 7\r\n     2   5.00\r\n! 8\r\n0.02\r\n";
  sys.files["tpl.ctl"] = tpl;
  const Outcome o = run(sys, {"t.csv", "site.txt", "--control-from", "tpl.ctl"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "stackgen: site.txt: 3 layers and the halfspace from t.csv (comma-separated)\n"
            "stackgen: site.ctl: converts site.txt to site.out\n");
  EXPECT_EQ(sys.files["site.ctl"], "! my own\r\nsite.txt\r\n! out\r\nsite.out\r\n" + lines_from(tpl, 5));
  ASSERT_EQ(run(sys, {"t.csv", "site.txt", "--control", "run.ctl"}).status, 0);
  const std::string& ctl = sys.files["run.ctl"];
  EXPECT_NE(ctl.find("\nsite.txt\n! Section 2"), std::string::npos);
  EXPECT_NE(ctl.find("\nrun.out\n"), std::string::npos);
  EXPECT_NE(ctl.find("\nModel from t.csv\n"), std::string::npos);
  sys.files["short.ctl"] = "! one\nx\n";
  EXPECT_EQ(run(sys, {"t.csv", "s.txt", "--control-from", "short.ctl"}).err,
            "stackgen: short.ctl: it is not a control file: it ends after 1 of its 8 sections; "
            "--control-from names a control file whose sections the new one keeps\n");
}

// The file is replaced whole or not at all: a failure on the way leaves the old file and nothing
// beside it; a lost write of standard output is status 12.
TEST(FromTable, FailuresLeaveTheOldFileWhole) {
  using testing_support::Call;
  using testing_support::Fault;
  for (Call call : {Call::Write, Call::Sync, Call::Close, Call::Rename}) {
    MemorySystem mem;
    mem.files["t.csv"] = kExampleCsv;
    mem.files["m.txt"] = "";
    testing_support::FaultySystem sys(mem);
    // The write to fail is the model file's (the first write); a close, the staged file's (the
    // table's, and the old file's as its identity is taken and as it is opened for writing, come
    // first).
    sys.inject(call, call == Call::Close ? 4 : 1, Fault::Error, EIO);
    std::vector<std::string> args = {"--from-table", "t.csv", "m.txt"};
    const int status = from_table_command(args, recio::Console{}, sys);
    EXPECT_EQ(status, 12) << testing_support::kCallNames[static_cast<int>(call)];
    EXPECT_EQ(mem.files.size(), 2u) << testing_support::kCallNames[static_cast<int>(call)];
    EXPECT_EQ(mem.files["m.txt"], "");
    EXPECT_NE(mem.error.find("m.txt"), std::string::npos) << mem.error;
  }
  MemorySystem mem;
  mem.files["t.csv"] = kExampleCsv;
  testing_support::FaultySystem sys(mem);
  sys.inject(Call::Write, 2, Fault::Error, EIO, testing_support::kAlways);  // everything after the model file
  std::vector<std::string> args = {"--from-table", "t.csv", "m.txt"};
  EXPECT_EQ(from_table_command(args, recio::Console{}, sys), 12);
  EXPECT_TRUE(is_model_file(mem.files["m.txt"]));
}

// table -> model -> the model read back by the check (the conversion's own statements) -> table
// -> model: every value equal, and the second table the same as the first.
TEST(FromTable, RoundTripThroughTheProgramsOwnReading) {
  auto read_back = [](MemorySystem& sys, const std::string& model) {
    sys.files["rt.ctl"] = control_text(kExampleControl, model, "rt.out", std::nullopt).text;
    const stackgen::check::Collected c = stackgen::check::collect("rt.ctl", recio::Console{}, sys);
    EXPECT_FALSE(c.stop) << model;
    const stackgen::check::Model m = stackgen::check::model_of(c);
    std::vector<TableLayer> layers;
    for (const auto& l : m.layers) layers.push_back({"", l.thickness, l.vs, l.density, l.damping});
    return table_text(layers, m.halfspace_vs, m.halfspace_density);
  };
  const std::string tables[] = {
      read_file((kFixtures / "example_kn_percent.csv").string()),
      read_file((kFixtures / "field_report_feet.csv").string()),
      "h [m],Vs [m/s],rho "
      "[kg/m3],1/Q\n0.001,33.3,1234.5,0.0\n1e4,9876.5,1000,1\n123.456,30,4999.9,0.333333\n"
      ",9999.9,5000,\n",
  };
  for (const std::string& t : tables) {
    MemorySystem sys;
    sys.files["t0.csv"] = t;
    ASSERT_EQ(run(sys, {"t0.csv", "m1.txt"}).status, 0) << sys.error;
    const std::string t1 = read_back(sys, "m1.txt");
    sys.files["t1.csv"] = t1;
    const Outcome o = run(sys, {"t1.csv", "m2.txt"});
    ASSERT_EQ(o.status, 0) << o.err << t1;
    const std::string t2 = read_back(sys, "m2.txt");
    EXPECT_EQ(t2, t1);
    for (std::size_t column : {68, 79, 90, 101})
      EXPECT_EQ(layer_values(sys.files["m1.txt"], column), layer_values(sys.files["m2.txt"], column)) << t1;
    EXPECT_EQ(lines_from(sys.files["m1.txt"], 2).substr(0, 86),
              lines_from(sys.files["m2.txt"], 2).substr(0, 86));
  }
}

TEST(FromTable, NineThousandNineHundredNinetyNineLayers) {
  MemorySystem sys;
  std::string csv = "thickness [m],Vs [m/s],density [kg/m3],damping [%]\n";
  for (int i = 1; i <= 9999; ++i)
    csv += std::to_string(i % 7 + 1) + ".5," + std::to_string(100 + i % 900) + ",1900,2\n";
  sys.files["big.csv"] = csv + ",3000,2500,\n";
  ASSERT_EQ(run(sys, {"big.csv", "big.txt"}).status, 0);
  const std::string& m = sys.files["big.txt"];
  EXPECT_EQ(lines_from(m, 5).substr(0, 38), "Number of layers:                9999\n");
  EXPECT_EQ(layer_values(m, 68).size(), 9999u);
  EXPECT_EQ(layer_values(m, 79).back(), 0.199f);  // 9999 % 900 = 99: 199 m/s
}

// The built program, in a directory of its own.
struct Program {
  testing_support::ScratchDir dir;
  int run(const std::vector<std::string>& args, std::string* out = nullptr) {
    testing_support::RunOptions opt;
    opt.args = args;
    opt.err_to_out = true;
    const testing_support::Outcome o = testing_support::run_program(dir.path(), opt);
    if (out) *out = o.out;
    return o.status;
  }
};

// The must-show: the shipped example's layers in a spreadsheet's units become a model file that
// converts to the example's output, every layer line to the byte, and checks clean.
TEST(FromTableEndToEnd, TheExampleFromASpreadsheetConvertsAsTheHandWrittenModel) {
  for (const char* name : {"excel_utf8_comma.csv", "excel_semicolon_decimal_comma.csv", "excel_tab.tsv",
                           "example_kn_percent.csv"}) {
    Program p;
    fs::copy(kFixtures / name, p.dir.path() / name);
    std::string out;
    ASSERT_EQ(
        p.run({"--from-table", name, "model.txt", "--third-value", "30", "--control", "stackgen.ctl"}, &out),
        0)
        << out;
    ASSERT_EQ(p.run({"--check", "stackgen.ctl"}, &out), 0) << out;
    EXPECT_NE(out.find("\nno warnings\n"), std::string::npos) << out;
    ASSERT_EQ(p.run({"stackgen.ctl"}, &out), 0) << out;
    const std::string expected = read_file(kExampleOut.string());
    const std::string got = read_file(p.dir.file("stackgen.out"));
    // The layer lines and all after the first title, which names the table here.
    const std::size_t from = expected.find("\r\n! Second title");
    if (std::string(name) == "example_kn_percent.csv") {
      // Damping as 1/Q from percent: 5 % -> 0.1 = 1/Q of Q = 10.
      EXPECT_NE(got.find("    1  4.0000E+00  1.8000E-01  1.8000E+00  1.0000E-01\r\n"), std::string::npos)
          << got;
      EXPECT_NE(got.find("    3  1.2500E+01  5.2000E-01  2.0000E+00  4.0000E-02\r\n"), std::string::npos)
          << got;
    } else {
      EXPECT_EQ(got.substr(got.find("\r\n! Second title")), expected.substr(from)) << name;
    }
    EXPECT_EQ(fs::exists(p.dir.path() / "model.txt.stackgen-1.tmp"), false);
  }
}

TEST(FromTableEndToEnd, ACellThatIsNoNumberIsRefusedAtItsPlaceAndNothingIsWritten) {
  Program p;
  testing_support::write_file(p.dir.file("t.csv"),
                              "Material;Thickness [m];Vs [m/s];Density [kg/m3];Q\r\n"
                              "sand;4,0;180;1800;10\r\nrock;;2.500;2400;\r\n");
  std::string out;
  EXPECT_EQ(p.run({"--from-table", "t.csv", "model.txt", "--control", "x.ctl"}, &out), 8);
  EXPECT_EQ(
      out,
      "stackgen: t.csv:3:7: '2.500' is not a number: the Vs of the halfspace (if it means 2500, remove "
      "its thousands separator '.' (write 2500); this table writes decimals with a comma, as '4,0' at 2:6 "
      "does: write 2,500, or write every decimal of the table with a point)\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(p.dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace table

namespace table {
namespace {

// A control file named as another name of the model file is found out by the file's identity.
TEST(FromTableEndToEnd, AControlFileThatIsTheModelFileByAnotherNameIsRefused) {
  Program p;
  testing_support::write_file(p.dir.file("t.csv"), kExampleCsv);
  std::string out;
  EXPECT_EQ(p.run({"--from-table", "t.csv", "m.txt", "--control", "./m.txt"}, &out), 8);
  // Every name to be written is held against every other before any is written: nothing is.
  EXPECT_NE(
      out.find("stackgen: ./m.txt: the control file or its output file would be the model file m.txt\n"),
      std::string::npos)
      << out;
  EXPECT_EQ(std::distance(fs::directory_iterator(p.dir.path()), fs::directory_iterator()), 1);
}

// Names with a NUL or an escape sequence: the table gets blanks for them, as --from-table reads a
// name, and reads back (a NUL made it no text file).
TEST(FromTableEndToEnd, TheChecksTableHasNoControlCharacterInAName) {
  Program p;
  std::string model =
      "Site X\nHalfspace Vs, density      2.500      2.400 third value (cols 81-86):             30.0\n"
      "\nLayers above the halfspace\nNumber of layers:                   2\nlayer  material\n";
  const std::string names[] = {std::string("sand\0x", 6), "rock\x1b[2J\x7f"};
  for (int i = 0; i < 2; ++i) {
    std::string line = "    " + std::to_string(i + 1) + "  " + names[i];
    line.resize(67, ' ');
    line += i == 0 ? "       4.0       0.18        1.8       10.0\n"
                   : "       8.0        0.3        1.9       15.0\n";
    model += line;
  }
  testing_support::write_file(p.dir.file("model.txt"), model);
  testing_support::write_file(p.dir.file("a.ctl"),
                              control_text(kExampleControl, "model.txt", "out.out", std::nullopt).text);
  std::string out;
  ASSERT_LE(p.run({"--check", "--table", "t.csv", "a.ctl"}, &out), 1) << out;
  const std::string t = read_file(p.dir.file("t.csv"));
  EXPECT_NE(t.find("\r\n1,sand x,"), std::string::npos) << t;
  EXPECT_NE(t.find("\r\n2,rock [2J ,"), std::string::npos) << t;
  ASSERT_EQ(p.run({"--from-table", "t.csv", "m2.txt"}, &out), 0) << out;
  for (std::size_t column : {68, 79, 90, 101})
    EXPECT_EQ(layer_values(read_file(p.dir.file("m2.txt")), column), layer_values(model, column));
}

// A model the check's table must carry whole through --from-table: names a spreadsheet would
// evaluate (=, @), layers named as a halfspace is, depths of 10^9 m with a quarter metre, and the
// extremes of a float (a thickness of 3.4e38 and of 1e-31, a damping of 1e-35). The table holds each
// value, each name guarded, the halfspace its own row; read back, every field of every layer line is
// the float it was; the summary's name cell is guarded the same way.
TEST(FromTableEndToEnd, TheChecksTableCarriesFormulasHalfspaceNamesAndTheExtremesOfAFloat) {
  Program p;
  std::string model =
      "Site X\nHalfspace Vs, density      2.500      2.400 third value (cols 81-86):             30.0\n"
      "\nLayers above the halfspace\nNumber of layers:                   6\nlayer  material\n";
  const char* layers[][5] = {
      {"=1+1", "4.0", "0.18", "1.8", "1.0E-35"},      {"rock", "1.2346E+09", "0.3", "1.9", "15.0"},
      {"half-space", "0.25", "0.4", "2.0", "20.0"},   {"@SUM(1)", "1.000E-31", "0.5", "2.1", "25.0"},
      {"bedrock", "3.402E+38", "0.6", "2.2", "30.0"}, {"'=x", "1.0", "0.7", "2.3", "1.0E+38"}};
  int n = 0;
  for (const auto& l : layers) {
    char line[160];
    std::snprintf(line, sizeof line, "%5d  %-50s%-10s%10s %10s %10s %10s\n", ++n, l[0], "0.0", l[1], l[2],
                  l[3], l[4]);
    model += line;
  }
  testing_support::write_file(p.dir.file("model.txt"), model);
  testing_support::write_file(p.dir.file("=2+5.ctl"),
                              control_text(kExampleControl, "model.txt", "out.out", std::nullopt).text);
  std::string out;
  ASSERT_LE(p.run({"--check", "--table", "t.csv", "=2+5.ctl"}, &out), 1) << out;
  const std::string t = read_file(p.dir.file("t.csv"));
  for (const char* cell :
       {"\r\n1,'=1+1,0,4,4,0.18,180,1.8,1800,0.00000000000000000000000000000000001,5e-34\r\n",
        "\r\n4,'@SUM(1),", "\r\n2,rock,", "\r\n5,bedrock,", "\r\n6,''=x,", "\r\nhalfspace,halfspace,"})
    EXPECT_NE(t.find(cell), std::string::npos) << cell << "\n" << t;
  ASSERT_EQ(p.run({"--from-table", "t.csv", "m2.txt"}, &out), 0) << out << t;
  const std::string m2 = read_file(p.dir.file("m2.txt"));
  for (std::size_t column : {68, 79, 90, 101})
    EXPECT_EQ(layer_values(m2, column), layer_values(model, column)) << m2;
  EXPECT_NE(m2.find("    1  =1+1 "), std::string::npos) << m2;
  EXPECT_NE(m2.find("    6  '=x "), std::string::npos) << m2;

  ASSERT_LE(p.run({"--summary", "=2+5.ctl"}, &out), 1) << out;
  EXPECT_NE(out.find("\n'=2+5.ctl,6,"), std::string::npos) << out;
}

}  // namespace
}  // namespace table
