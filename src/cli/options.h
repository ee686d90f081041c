// The command line's one table: every option of every command (its name, its argument, the commands
// it goes with, its words in --help, how its value is read), and the commands themselves. The table
// drives the parsing, the usage errors and --help; tests/cli/options_test.cpp holds the man page's
// OPTIONS and --help to it.
//
//   {"--svg", "FILE.svg", kCheck, "--svg FILE.svg also draws ...;", Once | OneFile, File, set_svg}
//     stackgen --check --svg p.svg a.ctl -> Command{Check, {a.ctl}, svg = p.svg}  (also --svg=p.svg)
//     stackgen --svg p.svg a.ctl         -> Usage "--svg goes with --check"        (from the commands)
//     stackgen --check --svg             -> Usage "option '--svg' needs a file name"   (from File)
//     stackgen --check --svg a.svg --svg b.svg -> Usage "option '--svg' is given twice" (Once)
//     stackgen --check --svg p.svg a b   -> Usage "--svg takes one control file"   (OneFile)
//   {"--units", "KEY=UNIT,...", kFromTable, "", 0, Value, set_units}
//     stackgen --units vs=m/s a.ctl      -> Usage "--units goes with --from-table"
//     stackgen --from-table t.csv m.txt --units vs=m/s -> Command{FromTable, ...}
//
// A new option: a row in kOptions (options.cpp) at its place in the synopsis of its commands, a
// field of Command (or of FromTableSettings) its `set` fills, a slot "{--name}" in its command's
// paragraph when --help says what it does, and its entry in the man page's OPTIONS.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "table/columns.h"
#include "table/convert.h"
#include "table/dialect.h"

namespace stackgen {

// The commands, as bits of a set: the commands an option goes with.
enum CommandBit : unsigned {
  kConvert = 1u << 0,  // no command option: the dialogue or FILE.ctl...
  kCheck = 1u << 1,
  kSummary = 1u << 2,
  kStrict = 1u << 3,
  kFromTable = 1u << 4,
  kVary = 1u << 5,
  kEveryCommand = kConvert | kCheck | kSummary | kStrict | kFromTable | kVary,
};

// What --from-table is given.
struct FromTableSettings {
  std::string table, model;
  table::UnitChoice units;
  table::HalfspaceChoice halfspace;
  double third_value = 0;
  table::DialectChoice dialect;
  bool force = false;
  std::string control, control_from;
};

// What --vary is given (cli/vary_command.h).
struct VarySettings {
  std::uint64_t count = 0, first = 1, seed = 1;
  std::string into, model, control;  // model: --vs-model as given ("" for the base's USGS class)
  bool force = false, keep = false;
  std::optional<double> truncate;
  std::optional<std::pair<double, double>> limits;  // m/s
};

struct Command {
  enum class Mode { Dialogue, Convert, Check, Strict, Summary, FromTable, Vary, Help, Version, Usage };
  Mode mode = Mode::Dialogue;
  bool from_table = false;  // the command is --from-table (its help, its usage errors included)
  bool vary = false;        // the command is --vary (the same)
  std::vector<std::string> files;
  std::string svg;                  // Check: where the picture of the profile goes ("" for none)
  std::string table;                // Check: where the table of the layers read goes ("" for none)
  std::vector<double> vs_depths;    // Check, Summary: --vs-depth, in m
  std::optional<double> fmax;       // Check, Summary: --fmax, in Hz
  bool json = false;                // Check: the report as JSON (--json)
  bool picture_file_units = false;  // Check: --picture-units file, the picture in the file's units
  bool defaulted = false;           // Check, Strict, Summary: no file named, stackgen.ctl taken
  FromTableSettings from;           // FromTable
  VarySettings suite;               // Vary
  std::string error;                // Usage: what is wrong
};

// One option. A flag (no `arg`) is given alone; an option with an argument as "--name VALUE" or
// "--name=VALUE".
struct Option {
  enum Rule : unsigned {
    Once = 1u << 0,     // "option '--svg' is given twice"
    OneFile = 1u << 1,  // "--svg takes one control file"
    OwnLine = 1u << 2,  // not in a command's synopsis: "stackgen --help | --version"
  };
  enum class Value {
    None,   // a flag
    File,   // a file name: missing or empty, "option '--svg' needs a file name"
    Text,   // missing or empty, "option '--units' needs a value"
    Number  // missing, "option '--fmax' needs a value"; an empty one is `set`'s to refuse
  };
  std::string_view name;  // "--svg"
  std::string_view arg;   // as --help and the man page name it: "FILE.svg" ("" for a flag)
  unsigned commands;      // the commands it goes with (CommandBit); a command's own option names it
  std::string_view help;  // its words in its command's paragraph of --help ("" for none)
  unsigned rules;
  Value value;
  // Stores the value (a flag's is ""); the text of the usage error (naming the option as `o.name`),
  // or nothing.
  std::optional<std::string> (*set)(const Option& o, std::string_view value, Command& c);
};

// Every option, in the order of the synopses of --help.
std::span<const Option> options();
const Option* find_option(std::string_view name);  // by its name alone ("--svg"), or nullptr

// The arguments after the program's name.
Command parse_command_line(std::span<const std::string_view> args);

// The texts of --help: the whole, and the lines of --from-table alone (its own --help).
std::string usage_text();
std::string from_table_usage_text();
std::string vary_usage_text();

// A command's paragraph of --help before its slots are filled, for the test that holds each
// option's help to one slot: "read each control file ...;\n{--svg}\n...".
std::span<const std::string_view> help_paragraphs();

}  // namespace stackgen
