#include "cli/cli.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstring>

#include "cli/batch.h"
#include "cli/check_command.h"
#include "cli/check_table.h"
#include "cli/file_names.h"
#include "cli/messages.h"
#include "cli/strict.h"
#include "cli/summary_command.h"
#include "program/stackgen.h"
#include "recio/system.h"
#include "stackgen_version.h"
#include "table/from_table.h"

namespace stackgen {
namespace {

constexpr std::string_view kDefaultControl = "stackgen.ctl";

// The options of --from-table (table/from_table.h), each also as --opt=value: given without it, each
// is a usage error that says what it goes with, as --fmax's does, rather than an unknown option.
// tests/driver/cli_test.cpp holds this list against the lines of --help about --from-table.
constexpr std::string_view kFromTableOptions[] = {"--units",     "--halfspace",   "--third-value",
                                                  "--delimiter", "--decimal",     "--force",
                                                  "--control",   "--control-from"};

// The option of --from-table that `a` is (alone or as --opt=value), or "".
std::string_view from_table_option(std::string_view a) {
  const std::string_view name = a.substr(0, std::min(a.find('='), a.size()));
  for (std::string_view o : kFromTableOptions)
    if (name == o) return o;
  return {};
}

// A number above 0 in the C locale's form ("25", "30.48", "1e1"), the whole text; nullopt otherwise.
std::optional<double> positive_number(std::string_view text) {
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v) || !(v > 0)) return {};
  return v;
}

// The file of an option that writes one beside a check (--svg FILE or --svg=FILE, once, with its
// extension): what is wrong with it, or nothing. `i` moves past a separate file name.
std::optional<std::string> file_option(std::span<const std::string_view> args, std::size_t& i,
                                       std::string_view option, std::string_view ext, std::string_view noun,
                                       bool& given, std::string& file) {
  const std::string name(option);
  if (given) return "option '" + name + "' is given twice";
  given = true;
  const std::string_view a = args[i];
  if (a == option) {
    if (i + 1 == args.size()) return "option '" + name + "' needs a file name";
    file = args[++i];
  } else {
    file = a.substr(option.size() + 1);
  }
  if (file.empty()) return "option '" + name + "' needs a file name";
  if (!has_extension(file, ext) && has_extension("x" + std::string(file), ext))  // ".svg" alone
    return "the " + std::string(noun) + "'s name '" + file + "' is only the extension: " + name +
           " needs a name before it, such as site" + std::string(ext);
  if (!has_extension(file, ext))
    return "the " + std::string(noun) + "'s name '" + file + "' does not end in " + std::string(ext) + ": " +
           name + " writes only a file named *" + std::string(ext);
  return std::nullopt;
}

}  // namespace

Command parse_command_line(std::span<const std::string_view> args) {
  Command c;
  bool check = false, strict = false, help = false, version = false, files_only = false, svg = false,
       table = false;
  bool summary = false, vs_depth = false, fmax = false;
  // A usage error, help and the version ask for nothing else: what the other options set is dropped.
  auto nothing_else = [&] {
    c.files.clear();
    c.svg.clear();
    c.table.clear();
    c.vs_depths.clear();
    c.fmax.reset();
    c.json = false;
  };
  auto usage = [&](std::string error) {
    c.mode = Command::Mode::Usage;
    c.error = std::move(error);
    nothing_else();
    return c;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (files_only || a == "-" || !a.starts_with('-')) {
      c.files.emplace_back(a);
    } else if (a == "--") {
      files_only = true;
    } else if (a == "--check") {
      check = true;
    } else if (a == "--strict") {
      strict = true;
    } else if (a == "--svg" || a.starts_with("--svg=")) {
      if (auto error = file_option(args, i, "--svg", ".svg", "picture", svg, c.svg)) return usage(*error);
    } else if (a == "--table" || a.starts_with("--table=")) {
      if (auto error = file_option(args, i, "--table", ".csv", "table", table, c.table)) return usage(*error);
    } else if (a == "--summary") {
      summary = true;
    } else if (a == "--json") {
      c.json = true;
    } else if (a == "--vs-depth" || a.starts_with("--vs-depth=") || a == "--fmax" ||
               a.starts_with("--fmax=")) {
      // --vs-depth Z,... (depths in m) and --fmax HZ, also as --vs-depth=Z,... and --fmax=HZ.
      const bool depth = a.starts_with("--vs-depth");
      const std::string name = depth ? "--vs-depth" : "--fmax";
      if (depth ? vs_depth : fmax) return usage("option '" + name + "' is given twice");
      (depth ? vs_depth : fmax) = true;
      std::string_view value;
      if (a.size() == name.size()) {
        if (i + 1 == args.size()) return usage("option '" + name + "' needs a value");
        value = args[++i];
      } else {
        value = a.substr(name.size() + 1);
      }
      if (depth) {
        for (std::size_t at = 0;;) {
          const std::size_t comma = std::min(value.find(',', at), value.size());
          const std::optional<double> z = positive_number(value.substr(at, comma - at));
          if (!z)
            return usage("option '--vs-depth' takes depths in m above 0, separated by commas: '" +
                         std::string(value) + "'");
          c.vs_depths.push_back(*z);
          if (comma == value.size()) break;
          at = comma + 1;
        }
      } else {
        c.fmax = positive_number(value);
        if (!c.fmax)
          return usage("option '--fmax' takes a frequency in Hz above 0: '" + std::string(value) + "'");
      }
    } else if (a == "--help") {
      help = true;
    } else if (a == "--version") {
      version = true;
    } else if (const std::string_view o = from_table_option(a); !o.empty()) {
      return usage(std::string(o) + " goes with " + std::string(table::kFromTableOption));
    } else {
      return usage("unknown option '" + std::string(a) + "'");
    }
  }
  if (help) {
    c.mode = Command::Mode::Help;
  } else if (version) {
    c.mode = Command::Mode::Version;
  } else if (strict) {
    if (check) return usage("--strict and --check exclude each other");
    if (summary) return usage("--strict and --summary exclude each other");
    if (svg) return usage("--svg goes with --check");
    if (table) return usage("--table goes with --check");
    if (c.json) return usage("--json goes with --check");
    if (vs_depth || fmax)
      return usage(std::string(vs_depth ? "--vs-depth" : "--fmax") + " goes with --check or --summary");
    c.mode = Command::Mode::Strict;
    if (c.files.empty()) {
      c.files.emplace_back(kDefaultControl);
      c.defaulted = true;
    }
  } else if (check && summary) {
    return usage("--check and --summary are two commands: give one of them");
  } else if (check) {
    c.mode = Command::Mode::Check;
    if (c.files.empty()) {
      c.files.emplace_back(kDefaultControl);
      c.defaulted = true;
    }
    if (svg && c.files.size() > 1) return usage("--svg takes one control file");
    if (table && c.files.size() > 1) return usage("--table takes one control file");
  } else if (svg) {
    return usage("--svg goes with --check");
  } else if (table) {
    return usage("--table goes with --check");
  } else if (c.json) {
    return usage("--json goes with --check");
  } else if (summary) {
    c.mode = Command::Mode::Summary;
    if (c.files.empty()) {
      c.files.emplace_back(kDefaultControl);
      c.defaulted = true;
    }
  } else if (vs_depth || fmax) {
    return usage(std::string(vs_depth ? "--vs-depth" : "--fmax") + " goes with --check or --summary");
  } else {
    c.mode = c.files.empty() ? Command::Mode::Dialogue : Command::Mode::Convert;
  }
  if (c.mode == Command::Mode::Help || c.mode == Command::Mode::Version) nothing_else();
  return c;
}

std::string usage_text() {
  const std::string conversion =
      "usage: stackgen                    convert, asking for the control file at the prompt\n"
      "       stackgen FILE.ctl...        convert each control file in turn, without a prompt\n"
      "       stackgen --check [--svg FILE.svg] [--table FILE.csv] [--json] [--vs-depth Z,...]\n"
      "                [--fmax HZ] [FILE.ctl...]\n"
      "                                   read each control file (default stackgen.ctl) and its model\n"
      "                                   file as the conversion does, write nothing, and report every\n"
      "                                   entry and field read, the site's figures (H, Vs30, T0, site\n"
      "                                   classes, fmax), warnings and where a run would stop;\n"
      "                                   --svg FILE.svg also draws the profile read (one control file);\n"
      "                                   --table FILE.csv also writes the layers read as a table, which\n"
      "                                   --from-table reads back to the same model file;\n"
      "                                   --vs-depth Z,... adds VsZ over the top Z m; --fmax HZ warns of\n"
      "                                   each layer too thick for HZ; --json writes each report as one\n"
      "                                   line of JSON\n"
      "       stackgen --summary [--vs-depth Z,...] [--fmax HZ] [FILE.ctl...]\n"
      "                                   check each control file and write one CSV line of its site\n"
      "                                   figures, warnings and status below a header line (a column\n"
      "                                   VsZ_m_s for each depth Z; no figures where the units look\n"
      "                                   wrong)\n"
      "       stackgen --strict [FILE.ctl...]\n"
      "                                   check each control file first and convert only those that\n"
      "                                   check clean; the report of any other goes to standard error\n"
      "                                   and its output file is left as it was (for scripts)\n";
  return conversion + table::from_table_usage() +
         "       stackgen --help | --version\n"
         "\n"
         "Exit status: 0 success; 4, 8 or 12 the highest severity of a diagnostic; 2 a usage error.\n"
         "--check: 0 clean, 1 warnings only, or the severity of the diagnostic a run would stop with;\n"
         "8 when the picture or the table would overwrite a file of the run or a file not of its kind,\n"
         "or --table refuses since the conversion would stop before its model is read whole; 12 when\n"
         "the picture or table cannot be written. A report or text that standard output does not take:\n"
         "12 (without a message when its reader has left, as `| head` does).\n"
         "--summary: the highest status of the checks; 12 when standard output does not take the lines.\n"
         "--from-table: 0 written, 8 the table or a file to write refused (nothing written), 12 a file\n"
         "that cannot be read or written.\n"
         "--strict: the highest of all files: 0 all converted, 1 warnings, or a diagnostic's severity.\n"
         "A control file named here that does not exist fails that run with status 8 (so does a missing\n"
         "stackgen.ctl when none is named); the next one runs.\n"
         "\"--\" ends the options: every argument after it is a control file.\n";
}

std::string version_text() { return "stackgen " + std::string(kVersion) + "\n"; }

int run_command(const Command& command, const recio::Console& console) {
  recio::System& sys = recio::native_system();
  switch (command.mode) {
    case Command::Mode::Dialogue:
      return run(console);
    case Command::Mode::Convert:
      return convert_files(command.files, console);
    case Command::Mode::Check:
      return check_files(command.files, console, recio::native_system(), command.svg, command.table,
                         {command.vs_depths, command.fmax}, command.json, command.defaulted);
    case Command::Mode::Strict:
      return strict_files(command.files, console, sys, command.defaulted);
    case Command::Mode::Summary:
      return summary_files(command.files, console, recio::native_system(), {command.vs_depths, command.fmax});
    case Command::Mode::Help:
    case Command::Mode::Version: {
      const std::string text = command.mode == Command::Mode::Help ? usage_text() : version_text();
      if (int err = recio::write_all(sys, console.out, recio::console_text(text)); err != 0) {
        say_lost(sys, console, "the text", err);
        return kLostOutput;
      }
      return 0;
    }
    case Command::Mode::Usage:
      break;
  }
  say(sys, console, command.error + "\nTry 'stackgen --help' for more information.");
  return kUsageStatus;
}

int main_with_args(int argc, char** argv) {
  if (argc <= 1) return run(recio::Console{});
    // A reader of standard output that leaves (`stackgen --check big.ctl | head -1`) makes a write fail
    // with EPIPE, which each command reports as its lost output (status 12), instead of SIGPIPE ending
    // the process (status 141, no word): the platform holds the signal back around a write, but a
    // write to a pipe that takes part of its bytes before the reader goes returns their count and
    // leaves the signal pending, to be delivered after the call. With the signal ignored none is
    // raised, and the next write reports EPIPE.
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // --from-table (before any "--") is a command of its own: src/table/.
  const auto from_table = std::find(args.begin(), args.end(), table::kFromTableOption);
  if (from_table != args.end() && std::find(args.begin(), from_table, "--") == from_table)
    return table::from_table_command({args.begin(), args.end()}, recio::Console{}, recio::native_system());
  recio::Console console;
#if defined(_WIN32)
  console.unquote_names = true;  // with arguments only: the run without them stays as specified
#endif
  return run_command(parse_command_line(args), console);
}

}  // namespace stackgen
