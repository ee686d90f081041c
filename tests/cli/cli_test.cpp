// The command line as parse_command_line reads it: which mode, which control files, which error.
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"

namespace stackgen {
namespace {

using Mode = Command::Mode;
using Args = std::vector<std::string_view>;
using Files = std::vector<std::string>;

// The rows fix which rule wins when several apply. Help beats version, check and strict, and a
// known option out of its place, as --help --table t.csv still gives Help. An unknown option beats
// help in either order, so --help --frob is a usage error. A suggestion is made for one slip:
// --chek lacks one letter of --check, --jsno swaps two of --json, and -check lacks a dash. --chk
// lacks two letters and gets no suggestion.
TEST(CommandLine, ModesFilesAndErrors) {
  struct Case {
    // The views point into string literals, which live as long as the program, so a row can be
    // copied or kept without its text going away. After a lone -- every word is a file name, even
    // --check or -x, but directly after --svg the -- is taken as that option's value and refused
    // for its ending.
    Args args;
    Mode mode;
    // The names are expected in the order given, with repeats kept: a.ctl b.ctl a.ctl stays three
    // entries. Check and strict without a name get stackgen.ctl, while no arguments at all mean
    // the dialogue and an empty list. An empty argument or a single dash counts as a file name. In
    // the help, version and usage rows the list is empty even where names were given.
    Files files;
    // Compared as a whole, so a change to the wording of a message must be made here too. It is
    // empty in the rows whose command line is accepted.
    std::string error;
    // The defaults let a row stop after its error text, and such a row then demands an empty name.
    // That covers refusals too: --svg p.svg a.ctl is a usage error, and the picture's name must
    // not be left in the result.
    std::string svg = "";
    // A row that expects a table but no picture has to write the empty svg before it, since the
    // members are filled in order.
    std::string table = "";
  };
  // clang-format off
  const Case cases[] = {
      {{},                              Mode::Dialogue, {},                 ""},
      {{"--"},                          Mode::Dialogue, {},                 ""},
      {{"a.ctl"},                       Mode::Convert,  {"a.ctl"},          ""},
      {{"a.ctl", "b.ctl", "a.ctl"},     Mode::Convert,  {"a.ctl", "b.ctl", "a.ctl"}, ""},
      {{"-"},                           Mode::Convert,  {"-"},              ""},
      {{""},                            Mode::Convert,  {""},               ""},
      {{"--", "--check", "-x"},         Mode::Convert,  {"--check", "-x"},  ""},
      {{"--check"},                     Mode::Check,    {"stackgen.ctl"},   ""},
      {{"--check", "a.ctl"},            Mode::Check,    {"a.ctl"},          ""},
      {{"a.ctl", "--check", "b.ctl"},   Mode::Check,    {"a.ctl", "b.ctl"}, ""},
      {{"--check", "--", "--help"},     Mode::Check,    {"--help"},         ""},
      {{"--check", "--check"},          Mode::Check,    {"stackgen.ctl"},   ""},
      {{"--help"},                      Mode::Help,     {},                 ""},
      {{"a.ctl", "--help", "--check"},  Mode::Help,     {},                 ""},
      {{"--version", "--help"},         Mode::Help,     {},                 ""},
      {{"--version", "a.ctl"},          Mode::Version,  {},                 ""},
      {{"--frob"},                      Mode::Usage,    {},                 "unknown option '--frob'"},
      {{"--units", "vs=m/s", "a.ctl"},  Mode::Usage,    {},                 "--units goes with --from-table"},
      {{"--check", "--units=vs=m/s"},   Mode::Usage,    {},                 "--units goes with --from-table"},
      {{"a.ctl", "--force"},            Mode::Usage,    {},                 "--force goes with --from-table or --vary"},
      {{"--controls"},                  Mode::Usage,    {},                 "unknown option '--controls'"},
      {{"a.ctl", "-x"},                 Mode::Usage,    {},                 "unknown option '-x'"},
      {{"--check=a.ctl"},               Mode::Usage,    {},                 "unknown option '--check=a.ctl'"},
      {{"--Check"},                     Mode::Usage,    {},                 "unknown option '--Check'; did you mean '--check'?"},
      {{"--chek", "a.ctl"},             Mode::Usage,    {},                 "unknown option '--chek'; did you mean '--check'?"},
      {{"--check", "--jsno"},           Mode::Usage,    {},                 "unknown option '--jsno'; did you mean '--json'?"},
      {{"--sumary"},                    Mode::Usage,    {},                 "unknown option '--sumary'; did you mean '--summary'?"},
      {{"--vary", "3", "--sed", "4"},   Mode::Usage,    {},                 "unknown option '--sed' with --vary; did you mean '--seed'?"},
      {{"--chk"},                       Mode::Usage,    {},                 "unknown option '--chk'"},
      {{"-check", "a.ctl"},             Mode::Usage,    {},                 "unknown option '-check'; did you mean '--check'?"},
      {{"--frob", "--help"},            Mode::Usage,    {},                 "unknown option '--frob'"},
      {{"--help", "--frob"},            Mode::Usage,    {},                 "unknown option '--frob'"},
      {{"--check", "--svg", "p.svg"},   Mode::Check,    {"stackgen.ctl"},   "", "p.svg"},
      {{"--svg=p.svg", "a.ctl", "--check"}, Mode::Check, {"a.ctl"},          "", "p.svg"},
      {{"--check", "--svg", "P.SVG"},   Mode::Check,    {"stackgen.ctl"},   "", "P.SVG"},
      {{"--check", "--svg", "--", "a"}, Mode::Usage,    {},                 "the picture's name '--' does not end in .svg: --svg writes only a file named *.svg"},
      {{"--check", "--svg", "site.ctl"}, Mode::Usage,   {},                 "the picture's name 'site.ctl' does not end in .svg: --svg writes only a file named *.svg"},
      {{"--check", "--svg", "svg"},     Mode::Usage,    {},                 "the picture's name 'svg' does not end in .svg: --svg writes only a file named *.svg"},
      {{"--check", "--svg", ".SVG"},    Mode::Usage,    {},                 "the picture's name '.SVG' is only the extension: --svg needs a name before it, such as site.svg"},
      {{"--check", "--svg", "a.svg", "--svg=b.svg"}, Mode::Usage, {},       "option '--svg' is given twice"},
      {{"--check", "--svg"},            Mode::Usage,    {},                 "option '--svg' needs a file name"},
      {{"--check", "--svg="},           Mode::Usage,    {},                 "option '--svg' needs a file name"},
      {{"--svg", "p.svg", "a.ctl"},     Mode::Usage,    {},                 "--svg goes with --check"},
      {{"--check", "--svg", "p.svg", "a", "b"}, Mode::Usage, {},                "--svg takes one control file"},
      {{"--strict", "a.ctl", "b.ctl"},  Mode::Strict,   {"a.ctl", "b.ctl"}, ""},
      {{"a.ctl", "--strict"},           Mode::Strict,   {"a.ctl"},          ""},
      {{"--strict"},                    Mode::Strict,   {"stackgen.ctl"},   ""},
      {{"--strict", "--help"},          Mode::Help,     {},                 ""},
      {{"--strict", "--check", "a.ctl"}, Mode::Usage,   {},                 "--strict and --check exclude each other"},
      {{"--strict", "--svg", "p.svg"},  Mode::Usage,    {},                 "--svg goes with --check"},
      {{"--check", "--table", "t.csv"}, Mode::Check,    {"stackgen.ctl"},   "", "", "t.csv"},
      {{"--table=T.CSV", "a.ctl", "--check", "--svg", "p.svg"}, Mode::Check, {"a.ctl"}, "", "p.svg", "T.CSV"},
      {{"--check", "--table", "a.ctl"}, Mode::Usage,    {},                 "the table's name 'a.ctl' does not end in .csv: --table writes only a file named *.csv"},
      {{"--check", "--table", ".csv"},  Mode::Usage,    {},                 "the table's name '.csv' is only the extension: --table needs a name before it, such as site.csv"},
      {{"--check", "--table", "a.csv", "--table", "b.csv"}, Mode::Usage, {}, "option '--table' is given twice"},
      {{"--check", "--table"},          Mode::Usage,    {},                 "option '--table' needs a file name"},
      {{"--check", "--table="},         Mode::Usage,    {},                 "option '--table' needs a file name"},
      {{"--table", "t.csv"},            Mode::Usage,    {},                 "--table goes with --check"},
      {{"--check", "--table", "t.csv", "a", "b"}, Mode::Usage, {},          "--table takes one control file"},
      {{"--help", "--table", "t.csv"},  Mode::Help,     {},                 ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Names the row in a failure message. Each argument stands in brackets, so an empty one is
    // still visible: a.ctl and -x give " [a.ctl] [-x]", one empty argument gives " []", and no
    // arguments give an empty text.
    std::string shown;
    for (std::string_view a : c.args) shown += " [" + std::string(a) + "]";
    const Command got = parse_command_line(c.args);
    // EXPECT and not ASSERT, so that a row that fails does not hide the rows after it.
    EXPECT_EQ(got.mode, c.mode) << shown;
    EXPECT_EQ(got.files, c.files) << shown;
    EXPECT_EQ(got.error, c.error) << shown;
    EXPECT_EQ(got.svg, c.svg) << shown;
    // The name must come back as typed: the ending is matched without regard to case, but T.CSV is
    // not turned into t.csv.
    EXPECT_EQ(got.table, c.table) << shown;
  }
}

// --vs-depth, --fmax, --json and --summary: the values each takes, and what each goes with.
TEST(CommandLine, SiteOptionsValuesAndErrors) {
  // These rows leave the file list unchecked. Two files with --json are accepted here, where
  // --svg, --table and --transfer each refuse a second one.
  struct Case {
    Args args;
    Mode mode;
    // Empty when the option is absent and also when it is refused: for 10,1e308 the good first
    // depth must not remain. The limits are those of a float, though the values are held as
    // doubles. 1e-320 is above 0 as a double but would become 0 as a float, and 1e308 would
    // overflow one. 1.5e-45 lies just above the smallest float and is accepted.
    std::vector<double> depths;
    // An empty optional means that no limit was given, which no number has to stand for. A refusal
    // leaves it empty as well: --fmax 5 --fmax=6 must not keep the 5.
    std::optional<double> fmax;
    // True only where --json is accepted. With --summary, or without --check, the command is
    // refused and the flag is expected to be false.
    bool json;
    std::string error;
  };
  // A default-constructed optional holds nothing, and it compares equal only to another empty one,
  // so a row with it fails if the parser stores any number, 0 included.
  const std::optional<double> none;
  // clang-format off
  const Case cases[] = {
      {{"--check", "--vs-depth", "10,20,30"},   Mode::Check,   {10, 20, 30}, none, false, ""},
      {{"--check", "--vs-depth=30.48"},         Mode::Check,   {30.48},      none, false, ""},
      {{"--check", "--fmax", "25", "a.ctl"},    Mode::Check,   {},           25,   false, ""},
      {{"--fmax=1e1", "--check"},               Mode::Check,   {},           10,   false, ""},
      {{"--check", "--json", "a", "b"},         Mode::Check,   {},           none, true,  ""},
      {{"--summary", "--fmax", "50", "a"},      Mode::Summary, {},           50,   false, ""},
      {{"--summary", "--vs-depth", "10"},       Mode::Summary, {10},         none, false, ""},
      {{"--check", "--fmax", "0"},              Mode::Usage,   {},           none, false, "option '--fmax' takes a frequency in Hz above 0: '0'"},
      {{"--check", "--fmax", "-5"},             Mode::Usage,   {},           none, false, "option '--fmax' takes a frequency in Hz above 0: '-5'"},
      {{"--check", "--fmax", "inf"},            Mode::Usage,   {},           none, false, "option '--fmax' takes a frequency in Hz above 0: 'inf'"},
      {{"--check", "--fmax", "25Hz"},           Mode::Usage,   {},           none, false, "option '--fmax' takes a frequency in Hz above 0: '25Hz'"},
      {{"--check", "--fmax=2,5"},               Mode::Usage,   {},           none, false, "option '--fmax' takes a frequency in Hz above 0: '2,5'"},
      {{"--check", "--fmax"},                   Mode::Usage,   {},           none, false, "option '--fmax' needs a value"},
      {{"--check", "--fmax", "5", "--fmax=6"},  Mode::Usage,   {},           none, false, "option '--fmax' is given twice"},
      {{"--check", "--vs-depth", "10,,30"},     Mode::Usage,   {},           none, false, "option '--vs-depth' takes depths in m above 0, separated by commas: '10,,30'"},
      {{"--check", "--vs-depth", "10,"},        Mode::Usage,   {},           none, false, "option '--vs-depth' takes depths in m above 0, separated by commas: '10,'"},
      {{"--check", "--vs-depth=nan"},           Mode::Usage,   {},           none, false, "option '--vs-depth' takes depths in m above 0, separated by commas: 'nan'"},
      {{"--check", "--vs-depth", "1e-320"},     Mode::Usage,   {},           none, false, "option '--vs-depth' takes depths in m that a model holds, from 1.4e-45 to 3.4e+38: '1e-320'"},
      {{"--summary", "--vs-depth=10,1e308"},    Mode::Usage,   {},           none, false, "option '--vs-depth' takes depths in m that a model holds, from 1.4e-45 to 3.4e+38: '1e308'"},
      {{"--check", "--vs-depth", "1.5e-45,3e38"}, Mode::Check, {1.5e-45, 3e38}, none, false, ""},
      {{"--vs-depth", "10", "a.ctl"},           Mode::Usage,   {},           none, false, "--vs-depth goes with --check or --summary"},
      {{"--fmax", "10", "a.ctl"},               Mode::Usage,   {},           none, false, "--fmax goes with --check or --summary"},
      {{"--json", "a.ctl"},                     Mode::Usage,   {},           none, false, "--json goes with --check"},
      {{"--summary", "--json", "a.ctl"},        Mode::Usage,   {},           none, false, "--json goes with --check"},
      {{"--summary", "--svg", "p.svg"},         Mode::Usage,   {},           none, false, "--svg goes with --check"},
      {{"--summary", "--check"},                Mode::Usage,   {},           none, false, "--check and --summary are two commands: give one of them"},
      {{"--summary", "--help"},                 Mode::Help,    {},           none, false, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string shown;
    for (std::string_view a : c.args) shown += " [" + std::string(a) + "]";
    const Command got = parse_command_line(c.args);
    EXPECT_EQ(got.mode, c.mode) << shown;
    // Compares length, order and exact doubles, with no tolerance. The text 30.48 must give the
    // same double as the literal 30.48, and 1.5e-45 must come back unrounded, which it would not
    // after a pass through float.
    EXPECT_EQ(got.vs_depths, c.depths) << shown;
    EXPECT_EQ(got.fmax, c.fmax) << shown;
    EXPECT_EQ(got.json, c.json) << shown;
    EXPECT_EQ(got.error, c.error) << shown;
  }
}

// --transfer FILE.csv and --f0 HZ[,TOL]: the values each takes, and what each goes with.
TEST(CommandLine, TransferAndMeasuredF0ValuesAndErrors) {
  // The bounds are tested on both sides: 1000,1 is accepted with both numbers at their upper
  // limit, while 1000.5 and 2.5,1.5 are just beyond it, and a 0 is refused in either place.
  struct Case {
    Args args;
    Mode mode;
    // Empty unless the option is accepted. One row gives --table and --transfer the same t.csv,
    // which is refused because both would write to that one file.
    std::string transfer;
    // A bad tolerance takes the frequency with it: 2.5,0 is a usage error and expects no value
    // here, although 2.5 alone would be accepted.
    std::optional<double> f0;
    // A fraction, not a percentage. 0.2 is the default, expected both when --f0 is absent and when
    // it has no comma; --f0=2.5,0.1 changes it to 0.1.
    double tolerance;
    std::string error;
  };
  const std::optional<double> none;
  // The common start of the message, for a bad frequency and a bad tolerance alike. Each row adds
  // the whole value in quotes as the user typed it, so 2.5,0 ends in '2.5,0' and not in the part
  // that was wrong.
  const std::string f0_error =
      "option '--f0' takes a frequency in Hz above 0 and at most 1000, and after a comma a "
      "tolerance above 0 and at most 1 (0.2 for 20 %): ";
  // clang-format off
  const Case cases[] = {
      {{"--check", "--transfer", "tf.csv", "a"},  Mode::Check,   "tf.csv", none, 0.2,  ""},
      {{"--check", "--transfer=TF.CSV"},          Mode::Check,   "TF.CSV", none, 0.2,  ""},
      {{"--check", "--f0", "2.5"},                Mode::Check,   "",       2.5,  0.2,  ""},
      {{"--summary", "--f0=2.5,0.1"},             Mode::Summary, "",       2.5,  0.1,  ""},
      {{"--check", "--f0", "1000,1"},             Mode::Check,   "",       1000, 1.0,  ""},
      {{"--check", "--f0", "0"},                  Mode::Usage,   "",       none, 0.2,  f0_error + "'0'"},
      {{"--check", "--f0", "-2"},                 Mode::Usage,   "",       none, 0.2,  f0_error + "'-2'"},
      {{"--check", "--f0", "nan"},                Mode::Usage,   "",       none, 0.2,  f0_error + "'nan'"},
      {{"--check", "--f0", "1000.5"},             Mode::Usage,   "",       none, 0.2,  f0_error + "'1000.5'"},
      {{"--check", "--f0", "2.5,0"},              Mode::Usage,   "",       none, 0.2,  f0_error + "'2.5,0'"},
      {{"--check", "--f0", "2.5,1.5"},            Mode::Usage,   "",       none, 0.2,  f0_error + "'2.5,1.5'"},
      {{"--check", "--f0", "2.5,"},               Mode::Usage,   "",       none, 0.2,  f0_error + "'2.5,'"},
      {{"--check", "--f0"},                       Mode::Usage,   "",       none, 0.2,  "option '--f0' needs a value"},
      {{"--check", "--f0", "2", "--f0=3"},        Mode::Usage,   "",       none, 0.2,  "option '--f0' is given twice"},
      {{"--f0", "2", "a.ctl"},                    Mode::Usage,   "",       none, 0.2,  "--f0 goes with --check or --summary"},
      {{"--strict", "--f0", "2"},                 Mode::Usage,   "",       none, 0.2,  "--f0 goes with --check or --summary"},
      {{"--transfer", "tf.csv", "a.ctl"},         Mode::Usage,   "",       none, 0.2,  "--transfer goes with --check"},
      {{"--summary", "--transfer", "tf.csv"},     Mode::Usage,   "",       none, 0.2,  "--transfer goes with --check"},
      {{"--check", "--transfer", "tf.csv", "a", "b"}, Mode::Usage, "",     none, 0.2,  "--transfer takes one control file"},
      {{"--check", "--transfer", "a.ctl"},        Mode::Usage,   "",       none, 0.2,  "the transfer function's name 'a.ctl' does not end in .csv: --transfer writes only a file named *.csv"},
      {{"--check", "--table=t.csv", "--transfer", "t.csv"}, Mode::Usage, "", none, 0.2, "--table and --transfer name the same file 't.csv': give each its own"},
      {{"--wave-fraction", "0.2"},                Mode::Usage,   "",       none, 0.2,  "--wave-fraction goes with --split-layers"},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string shown;
    for (std::string_view a : c.args) shown += " [" + std::string(a) + "]";
    const Command got = parse_command_line(c.args);
    EXPECT_EQ(got.mode, c.mode) << shown;
    EXPECT_EQ(got.transfer, c.transfer) << shown;
    EXPECT_EQ(got.f0, c.f0) << shown;
    // After a usage error the tolerance is not held to any value, so the 0.2 in those rows only
    // fills the column. The frequency is compared in every row.
    if (got.mode != Mode::Usage) {
      EXPECT_EQ(got.f0_tolerance, c.tolerance) << shown;
    }
    EXPECT_EQ(got.error, c.error) << shown;
  }
}

// Every option the help lists for --from-table, given without it, says what it goes with.
// --picture-units file|engineering: the picture's units, with --svg only.
TEST(CommandLine, PictureUnitsTakeFileOrEngineeringAndGoWithThePicture) {
  // The rows also fix the order of the complaints. Without --check the message names --check,
  // though --svg is absent too; with --check but no --svg it names --svg. An option given twice is
  // reported before the absent --svg.
  struct Case {
    Args args;
    Mode mode;
    // False stands both for engineering and for the option not given, so engineering is the
    // default and the flag cannot tell the two apart. A command that ends in help or in an error
    // leaves it false even when file was given.
    bool file_units;
    std::string error;
  };
  // clang-format off
  const Case cases[] = {
      {{"--check", "--svg", "p.svg", "--picture-units", "file"},        Mode::Check, true,  ""},
      {{"--picture-units=file", "--check", "--svg=p.svg"},              Mode::Check, true,  ""},
      {{"--check", "--svg", "p.svg", "--picture-units", "engineering"}, Mode::Check, false, ""},
      {{"--check", "--svg", "p.svg", "--picture-units", "km/s"},        Mode::Usage, false, "option '--picture-units' takes file or engineering: 'km/s'"},
      {{"--check", "--svg", "p.svg", "--picture-units"},                Mode::Usage, false, "option '--picture-units' needs a value"},
      {{"--check", "--picture-units", "file", "--picture-units=file"},  Mode::Usage, false, "option '--picture-units' is given twice"},
      {{"--check", "--picture-units", "file"},                          Mode::Usage, false, "--picture-units goes with --svg"},
      {{"--picture-units", "file", "a.ctl"},                            Mode::Usage, false, "--picture-units goes with --check"},
      {{"--help", "--picture-units", "file"},                           Mode::Help,  false, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string shown;
    for (std::string_view a : c.args) shown += " [" + std::string(a) + "]";
    const Command got = parse_command_line(c.args);
    EXPECT_EQ(got.mode, c.mode) << shown;
    EXPECT_EQ(got.picture_file_units, c.file_units) << shown;
    EXPECT_EQ(got.error, c.error) << shown;
  }
}

// The options are taken from the help text itself and not from a list here, so one added to that
// text is tested without a change to this code.
TEST(CommandLine, FromTableOptionsWithoutItSayWhatTheyGoWith) {
  const std::string usage = from_table_usage_text();
  std::vector<std::string> options;
  // The search goes on after the two dashes just found, so it moves forward each time and ends
  // when no further pair is left.
  for (std::size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at + 2)) {
    // The dash belongs to the accepted characters, so a name such as --from-table is taken whole.
    // It ends at the first other character, such as a blank, an equals sign or a digit. If the
    // text ends with the name, end is npos and the length below is huge, which substr cuts to what
    // is left.
    const std::size_t end = usage.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
    const std::string o = usage.substr(at, end - at);
    // --from-table is left out because the test is about its absence, and a name the text mentions
    // several times is tried once.
    if (o != "--from-table" && std::find(options.begin(), options.end(), o) == options.end())
      options.push_back(o);
  }
  // Without this the test would pass with nothing checked if the text changed its form and the
  // search found no options.
  EXPECT_GE(options.size(), 8u);
  for (const std::string& o : options) {
    // The x serves as the value of an option that takes one, and is otherwise just another file
    // name, so one command line suits both kinds. The first view points into o, which outlives the
    // call.
    const std::string_view args[] = {o, "x", "a.ctl"};
    const Command c = parse_command_line(args);
    EXPECT_EQ(c.mode, Mode::Usage) << o;
    // --force is the exception because --vary accepts it too. For --units the text expected is
    // "--units goes with --from-table"; an option the help names but the parser does not know
    // would fail here with its unknown-option message.
    EXPECT_EQ(c.error,
              o + (o == "--force" ? " goes with --from-table or --vary" : " goes with --from-table"));
  }
}

// The man page and --help list the same options: each option --help names has its entry in the
// page's OPTIONS (".It Fl \\-name"), and each entry there is an option --help names.
TEST(CommandLine, TheManPageListsTheOptionsOfTheHelp) {
  // If the page cannot be opened, nothing is copied and its text stays empty. The test then fails
  // at the comparison below, since the help's set must not be empty.
  std::ifstream in(std::string(STACKGEN_SOURCE_DIR) + "/docs/stackgen.1");
  std::stringstream page;
  page << in.rdbuf();
  // One collector serves both texts, with only the marker before a name differing. It gives every
  // name back with two plain dashes, so that the two results can be compared directly.
  const auto names = [](const std::string& text, std::string_view dash) {
    // A set drops repeats and sorts, so neither the order of the options nor how often a text
    // mentions one matters.
    std::set<std::string> out;
    // Moves on by one character and not by the marker's length. In a run of three dashes the first
    // match yields no name, and the second, one character later, finds the one that follows.
    for (std::size_t at = text.find(dash); at != std::string::npos; at = text.find(dash, at + 1)) {
      const std::size_t from = at + dash.size();
      std::string name;
      for (std::size_t i = from; i < text.size(); ++i) {
        // The page writes a dash inside a name as a backslash and a dash. After the marker,
        // from\-table is read as from, then this pair as one dash, then table, and becomes
        // --from-table. A dash is taken only once the name has a letter.
        if (text.compare(i, 2, "\\-") == 0 && !name.empty()) {
          name += '-';
          // Passes over the second character of the pair; the loop's own step passes over the
          // first.
          ++i;
        } else if (std::islower(static_cast<unsigned char>(text[i])) || (text[i] == '-' && !name.empty())) {
          name += text[i];
        } else {
          // The first character that is neither a lower-case letter nor a dash ends the name,
          // whether a blank, an equals sign or a digit. A name like --f0 is thus collected as --f,
          // in the same way from either text.
          break;
        }
      }
      // Two dashes with no letter after them, such as a bare --, name no option and are passed
      // over.
      if (!name.empty()) out.insert("--" + name);
    }
    return out;
  };
  const std::set<std::string> help = names(usage_text(), "--");
  const std::set<std::string> man = names(page.str(), ".It Fl \\-");
  // Two empty sets would be equal, so this makes sure that the collector found names before the
  // comparison is relied on.
  EXPECT_GE(help.size(), 15u);
  // Equality works in both directions: an option absent from the page fails, and so does an entry
  // in the page that the help does not have.
  EXPECT_EQ(man, help);
}

}  // namespace
}  // namespace stackgen
