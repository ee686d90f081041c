/*
 * Turns the arguments of a command line into one Command, or into a usage error with its message,
 * and writes the help from the same tables. The option table gives for each option its name, help
 * text, the commands it goes with as bits, its rules and a setter; a second table has a row for
 * each synopsis of the help. Parsing settles first which options are legal at all, then lets each
 * option's setter read its value into the Command or return a message, and last judges what
 * depends on the whole line. A setter sees only its own value, so a rule between two options
 * belongs in that last step. File names are judged here as text only.
 */
#include "cli/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "cli/file_names.h"
#include "suite/toro.h"

namespace stackgen {
namespace {

using Error = std::optional<std::string>;
// Stands in when --check, --summary, --strict or --vary is given without a control file; a plain
// conversion without one becomes the dialogue instead.
constexpr std::string_view kDefaultControl = "stackgen.ctl";
constexpr std::string_view kFromTableName = "--from-table";
constexpr std::string_view kVaryName = "--vary";

// ---- How the values are read -------------------------------------------------------------------

// A number above 0 in the C locale's form ("25", "30.48", "1e1"), the whole text; nullopt otherwise.
std::optional<double> positive_number(std::string_view text) {
  // std::from_chars stops at the first character it cannot use, so r.ptr must have reached the
  // end: "25m" is refused although 25 was read. It also reads "inf" and "nan", hence isfinite. An
  // empty text fails with an error code, which is what turns away "10," in a list.
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v) || !(v > 0)) return {};
  return v;
}

// A number as a table's cell with decimal points writes it.
std::optional<double> plain_number(std::string_view s, double* half_unit = nullptr) {
  // The decimal mark is fixed to '.', whatever --decimal says, since option values use the comma
  // as a separator. half_unit may be null, and it is left as the caller set it when the text is
  // not a number.
  const std::optional<table::Number> n = table::parse_number(s, '.');
  if (n && half_unit) *half_unit = n->half_unit;
  return n ? std::optional<double>(n->value) : std::nullopt;
}

// The file beside a check: its extension, after a name.
Error file_with_extension(std::string_view option, std::string_view ext, std::string_view noun,
                          std::string_view file) {
  // The two refusals differ only in their advice. For ".svg" the first test fails, but "x.svg"
  // passes, so the name is nothing but the extension; "site.png" fails both ways and gets the
  // second message. The order matters, because the second test alone would also catch ".svg" and
  // tell the user that it does not end in .svg.
  const std::string name(option), e(ext), n(noun), f(file);
  if (!has_extension(file, ext) && has_extension("x" + f, ext))  // ".svg" alone
    return "the " + n + "'s name '" + f + "' is only the extension: " + name +
           " needs a name before it, such as site" + e;
  if (!has_extension(file, ext))
    return "the " + n + "'s name '" + f + "' does not end in " + e + ": " + name +
           " writes only a file named *" + e;
  return std::nullopt;
}

// For options whose presence is all they say: the parser records that they were given, and asks
// for that after its loop.
Error set_nothing(const Option&, std::string_view, Command&) { return std::nullopt; }
Error set_json(const Option&, std::string_view, Command& c) {
  c.json = true;
  return std::nullopt;
}
Error set_svg(const Option& o, std::string_view v, Command& c) {
  // The name is stored before it is judged. That does no harm, because an error makes the parser
  // return a fresh Command without it; the same goes for the other setters that assign first.
  c.svg = v;
  return file_with_extension(o.name, ".svg", "picture", v);
}
Error set_picture_units(const Option& o, std::string_view v, Command& c) {
  if (v != "file" && v != "engineering")
    return "option '" + std::string(o.name) + "' takes file or engineering: '" + std::string(v) + "'";
  // Only two words get this far, so the comparison with "file" is the whole choice: true for file,
  // false for engineering.
  c.picture_file_units = v == "file";
  return std::nullopt;
}
Error set_table(const Option& o, std::string_view v, Command& c) {
  c.table = v;
  return file_with_extension(o.name, ".csv", "table", v);
}
// The depths a model can hold: from the smallest thickness a float holds to the largest. Below the
// smallest, a depth is a subnormal double, whose quotients lose their digits (1e-320 m gave a VsZ of
// 184.0 m/s in a layer of 180); above, it is deeper than any layer's bottom can be told apart from.
constexpr double kLeastDepth = static_cast<double>(std::numeric_limits<float>::denorm_min());  // 1.4e-45
// Both limits are floats widened to double, so the comparison with a depth in set_vs_depth is made
// in double and the limits themselves are accepted.
constexpr double kMostDepth = static_cast<double>(std::numeric_limits<float>::max());          // 3.4e38

Error set_vs_depth(const Option& o, std::string_view value, Command& c) {
  // Takes one piece per turn. For "10,30" the first comma is at 2, giving 10, and `at` becomes 3;
  // then find returns npos, which min turns into the size 5, giving 30 and ending the loop. After
  // a trailing comma `at` equals the size, so the last piece is empty and is refused. The depths
  // keep the order and the repeats of the command line.
  for (std::size_t at = 0;;) {
    const std::size_t comma = std::min(value.find(',', at), value.size());
    const std::optional<double> z = positive_number(value.substr(at, comma - at));
    if (!z)
      return "option '" + std::string(o.name) + "' takes depths in m above 0, separated by commas: '" +
             std::string(value) + "'";
    // This message quotes only the piece at fault, while the one above quotes the whole list,
    // where a misplaced comma may be the trouble.
    if (*z < kLeastDepth || *z > kMostDepth)
      return "option '" + std::string(o.name) +
             "' takes depths in m that a model holds, from 1.4e-45 to 3.4e+38: '" +
             std::string(value.substr(at, comma - at)) + "'";
    c.vs_depths.push_back(*z);
    if (comma == value.size()) return std::nullopt;
    at = comma + 1;
  }
}
Error set_fmax(const Option& o, std::string_view value, Command& c) {
  // Assigned before the test: c.fmax is itself the optional that positive_number returns, so an
  // empty one means the text was refused.
  c.fmax = positive_number(value);
  if (!c.fmax)
    return "option '" + std::string(o.name) + "' takes a frequency in Hz above 0: '" + std::string(value) +
           "'";
  return std::nullopt;
}
// A frequency for --f0 and --split-layers: above 0 and at most 1000 Hz, twenty times the 50 Hz an
// analysis of a site asks for at most.
std::optional<double> frequency(std::string_view text) {
  // The upper limit is inclusive: 1000 passes and 1000.1 does not. Callers get nullopt for bad
  // text and for a value too high alike, so their messages name both bounds.
  const std::optional<double> hz = positive_number(text);
  if (!hz || *hz > 1000) return {};
  return hz;
}
Error set_f0(const Option& o, std::string_view value, Command& c) {
  // --f0 HZ[,TOL]: TOL a fraction, 0.2 by default.
  const std::size_t comma = std::min(value.find(','), value.size());
  // "2.5,0.3" gives 2.5 Hz and a tolerance of 0.3, and "2.5" alone takes 0.2. "2.5," is refused
  // rather than given the default, since the comma promises a number and the text after it is
  // empty. "2.5,0.3,1" fails too, because "0.3,1" is not a number as a whole.
  c.f0 = frequency(value.substr(0, comma));
  const std::optional<double> tol =
      comma == value.size() ? std::optional<double>(0.2) : positive_number(value.substr(comma + 1));
  // The tolerance is a fraction, so a percentage such as 20 is above 1 and is refused instead of
  // being taken for 2000 %.
  if (!c.f0 || !tol || *tol > 1)
    return "option '" + std::string(o.name) +
           "' takes a frequency in Hz above 0 and at most 1000, and after a comma a tolerance above 0 and "
           "at most 1 (0.2 for 20 %): '" +
           std::string(value) + "'";
  c.f0_tolerance = *tol;
  return std::nullopt;
}
Error set_transfer(const Option& o, std::string_view v, Command& c) {
  c.transfer = v;
  return file_with_extension(o.name, ".csv", "transfer function", v);
}
Error set_split_hz(const Option& o, std::string_view value, Command& c) {
  const std::optional<double> hz = frequency(value);
  if (!hz)
    return "option '" + std::string(o.name) + "' takes a frequency in Hz above 0 and at most 1000: '" +
           std::string(value) + "'";
  // This one setter serves the command itself: the frequency is the value of --split-layers, while
  // the two file names arrive as ordinary arguments.
  c.split.hz = *hz;
  return std::nullopt;
}
Error set_wave_fraction(const Option& o, std::string_view value, Command& c) {
  const std::optional<double> f = positive_number(value);
  // Both ends are allowed. When the option is absent the fraction keeps the value that a new
  // Command starts with.
  if (!f || *f < 0.05 || *f > 0.5)
    return "option '" + std::string(o.name) + "' takes a fraction of a wavelength from 0.05 to 0.5: '" +
           std::string(value) + "'";
  c.split.fraction = *f;
  return std::nullopt;
}
Error set_units(const Option& o, std::string_view v, Command& c) {
  // parse_unit_choice fills c.from.units in place and its result is a message only when the text
  // is refused; the option's name is put before it here.
  if (auto e = table::parse_unit_choice(v, c.from.units)) return std::string(o.name) + ": " + *e;
  return std::nullopt;
}
Error set_halfspace(const Option& o, std::string_view value, Command& c) {
  const std::size_t comma = value.find(',');
  double hv = 0, hd = 0;
  // Without a comma both numbers are left empty, so one test below covers a missing separator and
  // a bad number. "2500,2400" gives a Vs of 2500 and a density of 2400, each with the half_unit
  // that its own text produced.
  auto vs = comma == std::string_view::npos ? std::nullopt : plain_number(value.substr(0, comma), &hv);
  auto rho = comma == std::string_view::npos ? std::nullopt : plain_number(value.substr(comma + 1), &hd);
  if (!vs || !rho)
    return std::string(o.name) + " takes VS,DENSITY, two numbers with decimal points (for example 2500,2400)";
  c.from.halfspace = table::HalfspaceChoice{true, table::Number{*vs, hv}, table::Number{*rho, hd}};
  return std::nullopt;
}
Error set_third_value(const Option& o, std::string_view value, Command& c) {
  const std::optional<double> v = plain_number(value);
  if (!v) return std::string(o.name) + " takes a number (for example 30.0)";
  // No range is imposed here: zero and negative numbers pass as far as parse_number accepts them.
  c.from.third_value = *v;
  return std::nullopt;
}
Error set_delimiter(const Option& o, std::string_view value, Command& c) {
  // A tab is hard to type in a shell, so the word tab and the two characters \t are accepted
  // beside the tab character itself.
  if (value == "," || value == ";")
    c.from.dialect.delimiter = value[0];
  else if (value == "tab" || value == "\\t" || value == "\t")
    c.from.dialect.delimiter = '\t';
  else
    return std::string(o.name) + " takes ',', ';' or 'tab'";
  return std::nullopt;
}
Error set_decimal(const Option& o, std::string_view value, Command& c) {
  if (value != "." && value != ",") return std::string(o.name) + " takes '.' or ','";
  // The test above leaves exactly one character, so value[0] is the whole value.
  c.from.dialect.decimal = value[0];
  return std::nullopt;
}
Error set_force(const Option&, std::string_view, Command& c) {
  // --force goes with both --from-table and --vary, and a setter is not told which of them is
  // running, so it sets the flag of each.
  c.from.force = true;
  c.suite.force = true;
  return std::nullopt;
}

// --vary's: the counts, the seed and the model's choices.
std::optional<std::uint64_t> whole_number(std::string_view s) {
  // Reading into an unsigned type refuses a minus sign, and std::from_chars takes no plus sign or
  // leading space either. 18446744073709551616, one above the largest value, comes back as out of
  // range and is refused rather than wrapped.
  std::uint64_t v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return {};
  return v;
}
std::optional<double> real_number(std::string_view s) {
  // Unlike positive_number, this lets zero and negative numbers through; each caller sets its own
  // lower bound.
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return {};
  return v;
}
constexpr std::uint64_t kMostRealisations = 10'000'000;
// The last number of a suite depends on two options, so the sum is tested after parsing. With each
// of them bounded by its setter, first + count - 1 is at most 1000009999999, far below where 64
// bits overflow.
constexpr std::uint64_t kLastNumber = 1'000'000'000'000;  // --first K + N - 1 at most
Error set_vary(const Option&, std::string_view v, Command& c) {
  const auto n = whole_number(v);
  // Zero is tested apart from the upper limit because whole_number accepts it: the parser's sum
  // subtracts 1 from the count and relies on a count of at least 1.
  if (!n || *n == 0 || *n > kMostRealisations)
    return "--vary takes a number of realisations from 1 to 10000000: '" + std::string(v) + "'";
  c.suite.count = *n;
  return std::nullopt;
}
Error set_first(const Option&, std::string_view v, Command& c) {
  const auto n = whole_number(v);
  if (!n || *n == 0 || *n > kLastNumber)
    return "--first takes the number of the first realisation, from 1 to 1000000000000: '" + std::string(v) +
           "'";
  c.suite.first = *n;
  return std::nullopt;
}
Error set_seed(const Option&, std::string_view v, Command& c) {
  const auto n = whole_number(v);
  // Zero is a valid seed, so only text that is not a whole number of 64 bits is refused.
  if (!n) return "--seed takes a whole number from 0 to 18446744073709551615: '" + std::string(v) + "'";
  c.suite.seed = *n;
  return std::nullopt;
}
Error set_into(const Option&, std::string_view v, Command& c) {
  c.suite.into = v;
  return std::nullopt;
}
Error set_vs_model(const Option&, std::string_view v, Command& c) {
  // The lookup is made only to refuse an unknown name early; its result is dropped and the name
  // alone is kept.
  if (const suite::ModelChoice m = suite::velocity_model(v); !m.error.empty()) return m.error;
  c.suite.model = v;
  return std::nullopt;
}
Error set_layering(const Option&, std::string_view v, Command& c) {
  if (v != "toro" && v != "keep") return "--layering takes toro or keep: '" + std::string(v) + "'";
  c.suite.keep = v == "keep";
  return std::nullopt;
}
Error set_truncate(const Option&, std::string_view v, Command& c) {
  // Below half a standard deviation most draws would be redrawn (62 % of them at 0.5).
  const auto k = real_number(v);
  // There is no upper limit, but "inf" does not pass, since real_number takes finite values only.
  if (!k || *k < 0.5)
    return "--truncate takes a number of standard deviations of at least 0.5: '" + std::string(v) + "'";
  c.suite.truncate = *k;
  return std::nullopt;
}
Error set_vs_limits(const Option&, std::string_view v, Command& c) {
  const std::size_t comma = v.find(',');
  const auto lo = comma == std::string_view::npos ? std::nullopt : real_number(v.substr(0, comma));
  const auto hi = comma == std::string_view::npos ? std::nullopt : real_number(v.substr(comma + 1));
  // MIN may be 0 but not below, and MAX must be strictly greater: "300,300" is refused because it
  // leaves no room between the limits. If the comma is missing, both are empty and the same
  // message answers.
  if (!lo || !hi || *lo < 0 || !(*hi > *lo))
    return "--vs-limits takes MIN,MAX in m/s, 0 <= MIN < MAX (for example 100,3000): '" + std::string(v) +
           "'";
  c.suite.limits = std::pair{*lo, *hi};
  return std::nullopt;
}
Error set_control(const Option&, std::string_view v, Command& c) {
  // An empty name does not reach this setter: the parser refuses empty values for options that are
  // not declared as numbers.
  c.from.control = v;
  return std::nullopt;
}
Error set_control_from(const Option&, std::string_view v, Command& c) {
  c.from.control_from = v;
  return std::nullopt;
}

// ---- The table -----------------------------------------------------------------------------------

using V = Option::Value;
// The bits of an option are tested twice in parse_command_line: against all the commands still
// possible while reading, and against the one command chosen once the line is read. Giving an
// option another bit makes it legal there, adds it to that command's synopsis and to the messages
// that say what it goes with.
constexpr unsigned kSite = kCheck | kSummary;

// clang-format off
constexpr Option kOptions[] = {
  // The commands: each goes with itself.
  {"--check",        "",                 kCheck,     "", 0, V::None, set_nothing},
  {"--summary",      "",                 kSummary,   "", 0, V::None, set_nothing},
  {"--strict",       "",                 kStrict,    "", 0, V::None, set_nothing},
  {kFromTableName,   "TABLE MODEL",      kFromTable, "", 0, V::None, set_nothing},
  {kVaryName,        "N",                kVary,      "", Option::Once, V::Text, set_vary},
  // The check's.
  {"--svg",          "FILE.svg",         kCheck,     "--svg FILE.svg also draws the profile read (one control file), in "
                                                         "m/s, kg/m3 and damping %;",
                                                         Option::Once | Option::OneFile, V::File, set_svg},
  {"--picture-units", "file",            kCheck,     "--picture-units file draws it in the model file's units;",
                                                         Option::Once, V::Text, set_picture_units},
  {"--table",        "FILE.csv",         kCheck,     "--table FILE.csv also writes the layers read as a table, which "
                                                         "--from-table reads back to the same model file;",
                                                         Option::Once | Option::OneFile, V::File, set_table},
  {"--json",         "",                 kCheck,     "--json writes each report as one line of JSON",
                                                         0, V::None, set_json},
  {"--vs-depth",     "Z,...",            kSite,      "--vs-depth Z,... adds VsZ over the top Z m;",
                                                         Option::Once, V::Number, set_vs_depth},
  {"--fmax",         "HZ",               kSite,      "--fmax HZ warns of each layer too thick for HZ;",
                                                         Option::Once, V::Number, set_fmax},
  {"--f0",           "HZ[,TOL]",         kSite,      "--f0 HZ[,TOL] warns where the profile's f0 (the first peak of its "
                                                         "transfer function) differs from a measured HZ by more than TOL "
                                                         "(0.2: 20 %);",
                                                         Option::Once, V::Number, set_f0},
  {"--transfer",     "FILE.csv",         kCheck,     "--transfer FILE.csv also writes the transfer function (one control "
                                                         "file);",
                                                         Option::Once | Option::OneFile, V::File, set_transfer},
  // --from-table's.
  {"--units",        "KEY=UNIT,...",     kFromTable, "", 0, V::Text, set_units},
  {"--halfspace",    "VS,DENSITY",       kFromTable, "", 0, V::Text, set_halfspace},
  {"--third-value",  "X",                kFromTable, "", 0, V::Text, set_third_value},
  {"--delimiter",    ",|;|tab",          kFromTable, "", 0, V::Text, set_delimiter},
  {"--decimal",      ".|,",              kFromTable, "", 0, V::Text, set_decimal},
  {"--force",        "",                 kFromTable | kVary, "", 0, V::None, set_force},
  {"--control",      "FILE.ctl",         kFromTable, "--control also writes a control file", 0, V::Text, set_control},
  {"--control-from", "TEMPLATE.ctl",     kFromTable, "", 0, V::Text, set_control_from},
  // --vary's.
  {"--first",        "K",                kVary,      "", Option::Once, V::Text, set_first},
  {"--seed",         "S",                kVary,      "", Option::Once, V::Text, set_seed},
  {"--into",         "DIR",              kVary,      "", Option::Once, V::Text, set_into},
  {"--vs-model",     "NAME",             kVary,      "", Option::Once, V::Text, set_vs_model},
  {"--layering",     "toro|keep",        kVary,      "", Option::Once, V::Text, set_layering},
  {"--truncate",     "K",                kVary,      "", Option::Once, V::Text, set_truncate},
  {"--vs-limits",    "MIN,MAX",          kVary,      "", Option::Once, V::Text, set_vs_limits},
  // --split-layers's: the command takes its frequency as its value.
  {"--split-layers", "HZ",               kSplitLayers, "", Option::Once, V::Number, set_split_hz},
  {"--wave-fraction", "F",               kSplitLayers, "", Option::Once, V::Number, set_wave_fraction},
  // Every command's.
  {"--help",         "",                 kEveryCommand, "", Option::OwnLine, V::None, set_nothing},
  {"--version",      "",                 kEveryCommand & ~kFromTable & ~kVary, "", Option::OwnLine, V::None, set_nothing},
};
// clang-format on

// The commands as --help shows them: the synopsis (the command's options in the table's order
// between `before` and `after`) and the paragraph, filled to `width` characters, where "\n" ends a
// line and "{--name}" is the option's help.
struct CommandHelp {
  // One bit. It selects the options listed in the synopsis and the names in goes_with. The
  // conversion has two rows with the same bit, one without and one with files.
  unsigned command;
  std::string_view option;  // the command's own option ("" for the conversion)
  // `before` follows the command's own option directly, as its values or files; `after` comes
  // behind the bracketed options.
  std::string_view before, after;
  std::string_view paragraph;
  // Counts the paragraph's characters only, without the column it is indented to: 62 beside an
  // indent of 35 makes lines of up to 97 characters.
  std::size_t width;
};

// A slot must spell the option's name exactly as the table does. A slot with an unknown name is
// replaced by nothing, without any error.
constexpr std::string_view kCheckParagraph =
    "read each control file (default stackgen.ctl) and its model file as the conversion does, write "
    "nothing, and report every entry and field read, the site's figures (H, Vs30, T0, f0, site classes, "
    "fmax), warnings and where a run would stop;\n{--svg} {--picture-units}\n{--table}\n{--vs-depth} "
    "{--fmax} {--json}; {--f0} {--transfer}";
constexpr std::string_view kSummaryParagraph =
    "check each control file and write one CSV line of its site figures, warnings and status below a "
    "header line (a column VsZ_m_s for each depth Z; no figures where the units look wrong)";
constexpr std::string_view kStrictParagraph =
    "check each control file first and convert only those that check clean; the report of any other "
    "goes to standard error and its output file is left as it was (for scripts)";
constexpr std::string_view kSplitLayersParagraph =
    "write MODEL.txt to SPLIT.txt with every layer thicker than F x Vs / HZ (F 0.25 by default, 0.05 to "
    "0.5) split into equal sub-layers; refused unless MODEL.txt checks clean";
constexpr std::string_view kFromTableParagraph =
    "write the model file MODEL from a table (CSV, semicolon CSV with decimal commas, or TSV) with a "
    "header row naming thickness or depths, Vs, density or unit weight, damping and their units; "
    "{--control}";

constexpr std::string_view kVaryParagraph =
    "write a suite of N realisations of the site (Toro 1995: layering and Vs varied), each a model "
    "file, a control file and its conversion, with suite.csv and suite.svg, into DIR (default "
    "FILE-suite beside FILE.ctl); realisation i of seed S is the same bytes in any suite and on any "
    "platform";

// The paragraphs of the conversion and the dialogue fit beside their synopses; the others start below
// them, at the same column, 62 characters wide (--from-table's 58).
constexpr std::size_t kHelpColumn = 35, kSynopsisWidth = 90, kSynopsisIndent = 16;
// The order carries meaning: the first row gets the "usage: " prefix, and the last two must stay
// --from-table and then --vary, because their own usage texts pick them by position from the end.
// A new command therefore goes above these two.
constexpr CommandHelp kCommands[] = {
    {kConvert, "", "", "", "convert, asking for the control file at the prompt", 62},
    {kConvert, "", "FILE.ctl...", "", "convert each control file in turn, without a prompt", 62},
    {kCheck, "--check", "", "[FILE.ctl...]", kCheckParagraph, 62},
    {kSummary, "--summary", "", "[FILE.ctl...]", kSummaryParagraph, 62},
    {kStrict, "--strict", "", "[FILE.ctl...]", kStrictParagraph, 62},
    {kSplitLayers, "--split-layers", "HZ MODEL.txt SPLIT.txt", "", kSplitLayersParagraph, 62},
    {kFromTable, kFromTableName, "TABLE MODEL", "", kFromTableParagraph, 58},
    {kVary, kVaryName, "N", "[FILE.ctl]", kVaryParagraph, 58},
};
// Copies the paragraphs into an array of their own at compile time, so that help_paragraphs can
// hand out a span that stays valid for the whole run.
constexpr auto kParagraphs = [] {
  std::array<std::string_view, std::size(kCommands)> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = kCommands[i].paragraph;
  return out;
}();

// Opens with a synopsis line, indented by seven spaces like the others, because --help and
// --version have no row among the commands.
constexpr std::string_view kStatusHelp =
    "       stackgen --help | --version\n"
    "\n"
    "Exit status: 0 success; 4, 8 or 12 the highest severity of a diagnostic; 2 a usage error.\n"
    "A conversion that ends with 4 stopped at a warning-level diagnostic: its output file holds only\n"
    "the records written before the stop. Take every status but 0 as failure, or use --strict.\n"
    "--check: 0 clean, 1 warnings only, or the severity of the diagnostic a run would stop with;\n"
    "8 when the picture, the table or the transfer function would overwrite a file of the run or a\n"
    "file not of its kind, or --table or --transfer refuses since the conversion would stop before\n"
    "its model is read whole; 12 when the picture, table or transfer function cannot be written.\n"
    "A report or text that standard output does not take: 12 (without a message when its reader\n"
    "has left, as `| head` does).\n"
    "--summary: the highest status of the checks; 12 when standard output does not take the lines.\n"
    "--from-table: 0 written, 8 the table or a file to write refused (nothing written), 12 a file\n"
    "that cannot be read or written.\n"
    "--split-layers: 0 written, 8 the model or the target refused (nothing written), 12 a file that\n"
    "cannot be read or written.\n"
    "--vary: 0 every realisation converted with status 0, else their highest status; 8 the base or\n"
    "the folder refused (nothing written); 12 a file of the suite that cannot be written.\n"
    "--strict: the highest of all files: 0 all converted, 1 warnings, or a diagnostic's severity.\n"
    "A control file named here that does not exist fails that run with status 8 (so does a missing\n"
    "stackgen.ctl when none is named); the next one runs.\n"
    "\"--\" ends the options: every argument after it is a control file.\n";

// "--check" or "--check or --summary": the commands an option goes with, by their own options.
std::string goes_with(unsigned commands) {
  // The bits kCheck | kSummary of --f0 give "--check or --summary". The conversion's rows are
  // skipped, as they have no option to name.
  std::string out;
  for (const CommandHelp& h : kCommands)
    if ((h.command & commands) && !h.option.empty())
      out += (out.empty() ? "" : " or ") + std::string(h.option);
  return out;
}

// Whether the option is a command's own (--check) or has a line of its own (--help).
bool in_synopsis(const Option& o) {
  // command_help writes a command's own option at the head of the synopsis, so listing it again in
  // brackets would repeat it.
  if (o.rules & Option::OwnLine) return false;
  for (const CommandHelp& h : kCommands)
    if (h.option == o.name) return false;
  return true;
}

// ---- --help ---------------------------------------------------------------------------------------

// Words filled into lines of at most `width` characters; "\n" ends a line.
std::vector<std::string> filled(std::string_view text, std::size_t width) {
  // The result holds at least one line, even for an empty text, and command_help relies on that
  // when it takes lines[0].
  std::vector<std::string> lines(1);
  // Running up to and including text.size() lets the last word end at the end of the text; the
  // turn after a trailing separator finds an empty word and adds nothing. Repeated spaces collapse
  // for the same reason.
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
    const std::string_view word = text.substr(at, end - at);
    if (!word.empty()) {
      std::string& line = lines.back();
      // The 1 is the joining space: with a width of 62, a line of 57 characters still takes a word
      // of 4 but not one of 5. A word wider than a whole line is left uncut on a line of its own.
      if (!line.empty() && line.size() + 1 + word.size() > width) lines.emplace_back();
      // Asks for lines.back() anew because emplace_back may have moved the lines, which would
      // leave the reference `line` dangling.
      lines.back() += (lines.back().empty() ? "" : " ") + std::string(word);
    }
    if (end < text.size() && text[end] == '\n') lines.emplace_back();
    at = end + 1;
  }
  return lines;
}

// A paragraph with its slots filled by the options' help.
std::string with_slots(std::string_view paragraph) {
  std::string out;
  for (std::size_t at = 0; at < paragraph.size();) {
    const std::size_t open = paragraph.find('{', at);
    if (open == std::string_view::npos) {
      out += paragraph.substr(at);
      break;
    }
    // Each '{' needs a '}' after it. Without one, `close` is npos and close + 1 wraps to 0, so the
    // loop would begin the paragraph again without end.
    const std::size_t close = paragraph.find('}', open);
    out += paragraph.substr(at, open - at);
    // The help is inserted as it stands: a slot inside an option's help would not be filled.
    if (const Option* o = find_option(paragraph.substr(open + 1, close - open - 1))) out += o->help;
    at = close + 1;
  }
  return out;
}

// Builds the synopsis as a list of lines first, because only its last line decides whether the
// paragraph can start beside it.
std::string command_help(const CommandHelp& h, bool first) {
  // The synopsis, its options wrapped below the command.
  std::vector<std::string> synopsis{std::string(first ? "usage: " : "       ") + "stackgen"};
  auto add = [&](std::string_view word) {
    if (word.empty()) return;
    // The size counts the joining space. A continuation line starts with 15 spaces and gets its
    // 16th from the space that is put before each word, so the words line up at kSynopsisIndent.
    if (synopsis.back().size() + 1 + word.size() > kSynopsisWidth)
      synopsis.emplace_back(kSynopsisIndent - 1, ' ');
    synopsis.back() += " " + std::string(word);
  };
  add(h.option);
  add(h.before);
  if (h.command != kConvert)
    for (const Option& o : kOptions)
      if ((o.commands & h.command) && in_synopsis(o))
        add("[" + std::string(o.name) + (o.arg.empty() ? "" : " " + std::string(o.arg)) + "]");
  add(h.after);
  std::string out;
  for (std::size_t i = 0; i + 1 < synopsis.size(); ++i) out += synopsis[i] + "\n";
  std::string last = synopsis.back();
  const std::vector<std::string> lines = filled(with_slots(h.paragraph), h.width);
  std::size_t i = 0;
  // "usage: stackgen" has 15 characters and is padded by 20 to column 35. A last line of 34 still
  // leaves one space before the paragraph; one of 35 would touch it, so the paragraph then starts
  // on the next line.
  if (last.size() < kHelpColumn) {  // the paragraph beside the synopsis
    out += last + std::string(kHelpColumn - last.size(), ' ') + lines[i++] + "\n";
  } else {
    out += last + "\n";
  }
  for (; i < lines.size(); ++i) out += std::string(kHelpColumn, ' ') + lines[i] + "\n";
  return out;
}

// The option of this command that `name` most likely misspells, or nullptr: the nearest by the edit
// distance with adjacent transpositions (optimal string alignment), letters compared without case,
// within 2 edits and a quarter of the option's length ("--chek" for --check, "--jsno" for --json,
// "--Check"), a long option with one dash ("-check"), never a single letter ("-x").
const Option* misspelt(std::string_view name, unsigned here) {
  // A long option with one dash ("-check"): as if it had two.
  if (!name.starts_with("--") && name.size() >= 3) return misspelt("-" + std::string(name), here);
  // Refuses what is too short to guess from: "-x" and "--x". "-ab" has become "--ab" by now and is
  // long enough.
  if (!name.starts_with("--") || name.size() < 4) return nullptr;
  auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
  auto distance = [&](std::string_view a, std::string_view b) {
    // Three rows of the distance table are enough: `before` is the row for i - 2, `row` for i - 1
    // and `now` the one being filled. The oldest is needed only for a swap of neighbours, which
    // reaches back two letters in both words.
    std::vector<std::size_t> before(b.size() + 1), row(b.size() + 1), now(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
      now[0] = i;
      for (std::size_t j = 1; j <= b.size(); ++j) {
        const bool same = lower(a[i - 1]) == lower(b[j - 1]);
        // The three choices are dropping a letter of a, adding a letter of b, and replacing one or
        // keeping an equal one. For "--jsno" against "--json" these alone give 2; the swap of "no"
        // and "on" below brings it to 1.
        now[j] = std::min({row[j] + 1, now[j - 1] + 1, row[j - 1] + (same ? 0 : 1)});
        if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
          now[j] = std::min(now[j], before[j - 2] + 1);
      }
      // The two swaps move each row back by one without copying: `before` gets i - 1, `row` gets
      // the finished i, and `now` gets the oldest row to overwrite. This is why the result is read
      // from `row`.
      before.swap(row);
      row.swap(now);
    }
    return row[b.size()];
  };
  const Option* best = nullptr;
  // One above the most edits allowed, so the strict comparison below accepts 2 at most. It also
  // keeps the earlier option of the table when two are equally near.
  std::size_t best_distance = 3;
  for (const Option& o : kOptions) {
    // Suggests only what would be legal here. --from-table is skipped since its bit is in `here`
    // only when that option has been given already.
    if (!(o.commands & here) || o.name == kFromTableName) continue;
    const std::size_t d = distance(name, o.name);
    // One edit needs a name of at least 4 characters and two need 8, dashes included: --check,
    // with 7, allows one edit, and --summary, with 9, allows two.
    if (d < best_distance && d * 4 <= o.name.size()) {
      best = &o;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace

std::span<const Option> options() { return kOptions; }

// The match is exact, letter case included. The pointer goes into the option table itself, and the
// parser subtracts the table's start from it to get an index, so it must not point to a copy.
const Option* find_option(std::string_view name) {
  for (const Option& o : kOptions)
    if (o.name == name) return &o;
  return nullptr;
}

// These are the raw paragraphs, with their slots still in braces.
std::span<const std::string_view> help_paragraphs() { return kParagraphs; }

std::string usage_text() {
  std::string out;
  // Comparing addresses marks the first row, which alone gets the "usage: " prefix.
  for (const CommandHelp& h : kCommands) out += command_help(h, &h == &kCommands[0]);
  return out + std::string(kStatusHelp);
}

// Taken by position: the last row but one, printed as if it were the first so that it starts with
// "usage: ".
std::string from_table_usage_text() { return command_help(kCommands[std::size(kCommands) - 2], true); }
std::string vary_usage_text() { return command_help(kCommands[std::size(kCommands) - 1], true); }

// Returns the first error met from left to right, and only then looks at the line as a whole. The
// command is found before the loop because it decides which options are legal, and options may
// stand before it, as in "--json --check".
Command parse_command_line(std::span<const std::string_view> args) {
  // --from-table (before any "--") is a command of its own, with its own options.
  const auto from_table = std::find(args.begin(), args.end(), kFromTableName);
  // The second search stops at --from-table: returning that position means no "--" was found
  // before it, so the word is an option and not a file's name.
  const bool table_command =
      from_table != args.end() && std::find(args.begin(), from_table, "--") == from_table;
  // So is --vary N (also --vary=N), before any "--" and when --from-table is not.
  const auto vary_at = std::find_if(args.begin(), args.end(), [](std::string_view a) {
    // Matches "--vary" and "--vary=20" but no longer word that merely begins with it. The size is
    // tested before the character behind the name is read.
    return a == kVaryName ||
           (a.starts_with(kVaryName) && a.size() > kVaryName.size() && a[kVaryName.size()] == '=');
  });
  const bool vary_command =
      !table_command && vary_at != args.end() && std::find(args.begin(), vary_at, "--") == vary_at;
  // Without --from-table or --vary, the bits of all the remaining commands are allowed for now;
  // which of them is meant is known only after the loop, where each option is tested again.
  const unsigned here = table_command  ? kFromTable
                        : vary_command ? kVary
                                       : kEveryCommand & ~kFromTable & ~kVary;
  const std::string unknown_suffix = table_command  ? " with --from-table"
                                     : vary_command ? " with --vary"
                                                    : "";

  Command c;
  c.from_table = table_command;
  c.vary = vary_command;
  // Runs parallel to the option table, one flag for each row at the same index.
  std::vector<bool> given(std::size(kOptions), false);
  // Only for names that the table holds: find_option returns a null pointer for any other, and the
  // subtraction would have no meaning.
  auto is_given = [&](std::string_view name) { return given[find_option(name) - kOptions]; };
  // A usage error, help and the version ask for nothing else: what the other options set is dropped.
  auto nothing_else = [&](Command::Mode mode, std::string error) {
    Command only;
    only.mode = mode;
    // These two are kept so that the result still tells which command the error or the request for
    // help belongs to.
    only.from_table = table_command;
    only.vary = vary_command;
    only.error = std::move(error);
    return only;
  };
  auto usage = [&](std::string error) { return nothing_else(Command::Mode::Usage, std::move(error)); };

  bool files_only = false, seen_from_table = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // A lone "-" counts as a file, and so does an empty argument, since it does not start with a
    // dash. The branches below refuse empty names where they take files out of the list.
    if (files_only || a == "-" || !a.starts_with('-')) {
      c.files.emplace_back(a);
      continue;
    }
    // Only the first "--" is a separator; a second one is a file's name, because files_only is
    // tested before this.
    if (a == "--") {
      files_only = true;
      continue;
    }
    // Only the first --from-table is passed over. A second one goes on to the lookup below and is
    // reported as unknown.
    if (table_command && a == kFromTableName && !seen_from_table) {
      seen_from_table = true;
      continue;
    }
    // Splits at the first '=', so "--units=KEY=UNIT" gives the name --units and the value
    // "KEY=UNIT" whole.
    const std::size_t eq = a.find('=');
    const std::string_view name = a.substr(0, std::min(eq, a.size()));
    const Option* o = find_option(name);
    const std::string unknown = "unknown option '" + std::string(a) + "'" + unknown_suffix;
    if (o == nullptr || o->name == kFromTableName) {
      const Option* near = o == nullptr ? misspelt(name, here) : nullptr;
      return usage(near ? unknown + "; did you mean '" + std::string(near->name) + "'?" : unknown);
    }
    if (!(o->commands & here)) {
      // An option of the other command: --from-table's named for what it goes with, rather than
      // as unknown; the conversion's and the check's are unknown to --from-table.
      if (table_command || vary_command) return usage(unknown);
      return usage(std::string(o->name) + " goes with " + goes_with(o->commands));
    }
    const std::size_t index = static_cast<std::size_t>(o - kOptions);
    // Options without this rule may be repeated, and then their setter simply runs again: of two
    // --delimiter options the later one counts.
    if ((o->rules & Option::Once) && given[index])
      return usage("option '" + std::string(name) + "' is given twice");
    given[index] = true;
    std::string_view value;
    if (o->value == V::None) {
      // "--json=1" is refused as unknown rather than read as --json with the value ignored.
      if (eq != std::string_view::npos) return usage(unknown);
    } else {
      const std::string needs =
          "option '" + std::string(name) + "' needs " + (o->value == V::File ? "a file name" : "a value");
      if (eq == std::string_view::npos) {
        if (i + 1 == args.size()) return usage(needs);
        // The next argument is taken whatever it looks like, and the increment keeps the loop from
        // reading it again. In "--svg --json" the word --json becomes the picture's name, which
        // set_svg then refuses for its extension.
        value = args[++i];
      } else {
        value = a.substr(eq + 1);
      }
      // Number options let an empty value through to their setter, whose message says what form
      // the number has: "--fmax=" is told that it takes a frequency in Hz above 0.
      if (value.empty() && o->value != V::Number) return usage(needs);
    }
    if (Error e = o->set(*o, value, c)) return usage(*e);
  }
  // Comes after the loop, so a wrong option beside --help is still a usage error, but before the
  // counts of files, so "--from-table --help" needs no names.
  if (is_given("--help")) return nothing_else(Command::Mode::Help, "");

  if (table_command) {
    if (c.files.size() != 2)
      return usage("--from-table takes a table and a model file: --from-table TABLE MODEL");
    c.from.table = c.files[0];
    c.from.model = c.files[1];
    if (c.from.table.empty() || c.from.model.empty()) return usage("--from-table: a file name is empty");
    // The names now live in c.from, so the list of control files is left empty; the --vary and
    // --split-layers branches do the same.
    c.files.clear();
    c.mode = Command::Mode::FromTable;
    return c;
  }
  if (vary_command) {
    if (c.files.size() > 1) return usage("--vary takes one control file");
    c.suite.control = c.files.empty() ? std::string(kDefaultControl) : c.files[0];
    if (c.suite.control.empty()) return usage("--vary: the control file's name is empty");
    // Tested here because --first and --vary may come in either order. From 999999999999, two
    // realisations end exactly at the limit and pass; three end one beyond it and are refused.
    if (c.suite.first + c.suite.count - 1 > kLastNumber)
      return usage("--first " + std::to_string(c.suite.first) + " and --vary " +
                   std::to_string(c.suite.count) + " number realisations beyond 1000000000000");
    c.files.clear();
    c.mode = Command::Mode::Vary;
    return c;
  }
  // --help has been answered by now, so it wins when both are given.
  if (is_given("--version")) return nothing_else(Command::Mode::Version, "");

  // The command: at most one of --strict, --check, --summary and --split-layers.
  const bool check = is_given("--check"), summary = is_given("--summary"), strict = is_given("--strict");
  // Handled before the other commands because it takes a model and a target instead of control
  // files, so neither the default control file nor the one-file rule may apply to it.
  if (is_given("--split-layers")) {
    if (check || summary || strict)
      return usage(std::string(check     ? "--check"
                               : summary ? "--summary"
                                         : "--strict") +
                   " does not go with --split-layers, a command of its own");
    // The loop above let through options of the other commands. "--split-layers 25 --fmax 25"
    // stops here with "--fmax goes with --check or --summary".
    for (std::size_t k = 0; k < std::size(kOptions); ++k)
      if (given[k] && !(kOptions[k].commands & kSplitLayers))
        return usage(std::string(kOptions[k].name) + " goes with " + goes_with(kOptions[k].commands));
    // The frequency was consumed as the option's value, so exactly two names remain: first the
    // model to read, then the file to write.
    if (c.files.size() != 2 || c.files[0].empty() || c.files[1].empty())
      return usage("--split-layers takes a frequency in Hz, the model file and the file to write");
    c.split.model = c.files[0];
    c.split.target = c.files[1];
    c.files.clear();
    c.mode = Command::Mode::SplitLayers;
    return c;
  }
  if (strict && check) return usage("--strict and --check exclude each other");
  if (strict && summary) return usage("--strict and --summary exclude each other");
  if (check && summary) return usage("--check and --summary are two commands: give one of them");
  // The three tests above leave at most one of the flags true, so the order of the choices does
  // not matter.
  const unsigned command = strict ? kStrict : check ? kCheck : summary ? kSummary : kConvert;
  // Every option given goes with it.
  for (std::size_t k = 0; k < std::size(kOptions); ++k)
    if (given[k] && !(kOptions[k].commands & command))
      return usage(std::string(kOptions[k].name) + " goes with " + goes_with(kOptions[k].commands));
  // The dialogue is chosen only for a plain conversion without files. The list of files must still
  // be as the user gave it here, before the default name is added.
  c.mode = strict            ? Command::Mode::Strict
           : check           ? Command::Mode::Check
           : summary         ? Command::Mode::Summary
           : c.files.empty() ? Command::Mode::Dialogue
                             : Command::Mode::Convert;
  if (command != kConvert && c.files.empty()) {
    c.files.emplace_back(kDefaultControl);
    // Records that the name was filled in and not given by the user, which the list of files alone
    // could not show.
    c.defaulted = true;
  }
  // Runs after the default name is in place, so no file at all counts as one. Options with this
  // rule name a single output file, which could not hold the results of several control files.
  for (std::size_t k = 0; k < std::size(kOptions); ++k)
    if (given[k] && (kOptions[k].rules & Option::OneFile) && c.files.size() > 1)
      return usage(std::string(kOptions[k].name) + " takes one control file");
  // Both options demand .csv, so no earlier test keeps them from naming one file; --svg cannot
  // meet them because its extension differs. An empty transfer is excluded first, or two absent
  // options would count as equal.
  if (!c.transfer.empty() && c.transfer == c.table)
    return usage("--table and --transfer name the same file '" + c.table + "': give each its own");
  // c.svg is empty just when --svg was not given, since its setter accepts no empty name.
  if (is_given("--picture-units") && c.svg.empty()) return usage("--picture-units goes with --svg");
  return c;
}

}  // namespace stackgen
