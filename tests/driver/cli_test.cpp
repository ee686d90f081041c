// The command line as parse_command_line reads it: which mode, which control files, which error.
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace stackgen {
namespace {

using Mode = Command::Mode;
using Args = std::vector<std::string_view>;
using Files = std::vector<std::string>;

// Each row is one full command line, parsed once, with all five fields of the result compared, so
// a field the row leaves out is still expected to be empty. Together the rows also fix which rule
// wins: an unknown option gives Usage whether it stands before or after --help, --help beats
// --version in the row that has both, and --help hides a --table given without --check.
TEST(CommandLine, ModesFilesAndErrors) {
  struct Case {
    // The views point at string literals, which live as long as the program, so the rows hold no
    // dangling text. An empty list means the program was started without arguments, which differs
    // from a list holding one empty string: the first gives Dialogue, the second Convert with a
    // file named "".
    Args args;
    Mode mode;
    // Order and repeats are kept: a.ctl, b.ctl, a.ctl stays three entries. Check and Strict
    // without a name fall back to stackgen.ctl, while Help, Version and Usage expect an empty list
    // even when names were given. After "--" an argument is a file whatever it looks like, so
    // "--", "--check", "-x" converts two files.
    Files files;
    // Compared as the whole text, so a change of wording in the parser must be made here too. It
    // is non-empty only in the Usage rows.
    std::string error;
    // The name is kept as typed, and .svg matches in either letter case: P.SVG passes, but svg
    // without its dot does not. The option takes the next argument whatever it is, so "--svg",
    // "--" complains about a picture named "--".
    std::string svg = "";
    // Rows fill the members by position, so a row with a table but no picture must still write ""
    // for svg before it.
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
      {{"a.ctl", "-x"},                 Mode::Usage,    {},                 "unknown option '-x'"},
      {{"--check=a.ctl"},               Mode::Usage,    {},                 "unknown option '--check=a.ctl'"},
      {{"--Check"},                     Mode::Usage,    {},                 "unknown option '--Check'"},
      {{"--frob", "--help"},            Mode::Usage,    {},                 "unknown option '--frob'"},
      {{"--help", "--frob"},            Mode::Usage,    {},                 "unknown option '--frob'"},
      {{"--check", "--svg", "p.svg"},   Mode::Check,    {"stackgen.ctl"},   "", "p.svg"},
      {{"--svg=p.svg", "a.ctl", "--check"}, Mode::Check, {"a.ctl"},          "", "p.svg"},
      {{"--check", "--svg", "P.SVG"},   Mode::Check,    {"stackgen.ctl"},   "", "P.SVG"},
      {{"--check", "--svg", "--", "a"}, Mode::Usage,    {},                 "the picture's name '--' does not end in .svg: --svg writes only a file named *.svg"},
      {{"--check", "--svg", "site.ctl"}, Mode::Usage,   {},                 "the picture's name 'site.ctl' does not end in .svg: --svg writes only a file named *.svg"},
      {{"--check", "--svg", "svg"},     Mode::Usage,    {},                 "the picture's name 'svg' does not end in .svg: --svg writes only a file named *.svg"},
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
      {{"--check", "--table", ".csv"},  Mode::Usage,    {},                 "the table's name '.csv' does not end in .csv: --table writes only a file named *.csv"},
      {{"--check", "--table", "a.csv", "--table", "b.csv"}, Mode::Usage, {}, "option '--table' is given twice"},
      {{"--check", "--table"},          Mode::Usage,    {},                 "option '--table' needs a file name"},
      {{"--check", "--table="},         Mode::Usage,    {},                 "option '--table' needs a file name"},
      {{"--table", "t.csv"},            Mode::Usage,    {},                 "--table goes with --check"},
      {{"--check", "--table", "t.csv", "a", "b"}, Mode::Usage, {},          "--table takes one control file"},
      {{"--help", "--table", "t.csv"},  Mode::Help,     {},                 ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string shown;
    // The brackets keep argument borders visible in a failure message: an empty argument shows as
    // " []", and no arguments at all show as nothing.
    for (std::string_view a : c.args) shown += " [" + std::string(a) + "]";
    const Command got = parse_command_line(c.args);
    // EXPECT rather than ASSERT lets the remaining fields and rows run after a mismatch.
    EXPECT_EQ(got.mode, c.mode) << shown;
    EXPECT_EQ(got.files, c.files) << shown;
    EXPECT_EQ(got.error, c.error) << shown;
    // This matters in the error rows too: after a.svg and then --svg=b.svg, neither name may
    // remain in the result.
    EXPECT_EQ(got.svg, c.svg) << shown;
    EXPECT_EQ(got.table, c.table) << shown;
  }
}

}  // namespace
}  // namespace stackgen
