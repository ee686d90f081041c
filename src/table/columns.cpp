/*
 * Turns the header row of a soil table into typed columns with units. read_columns() splits each
 * header cell into a name and a unit, looks both up in fixed word lists, and settles the unit from
 * the header, from the name itself or from the UnitChoice that parse_unit_choice() fills from the
 * command line. A measured column left without a unit is refused, and its values serve just to
 * word the message. The first problem found ends the reading with an error placed at a header
 * cell. Once all cells are read, it checks that the columns a profile needs are present.
 */
#include "table/columns.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <tuple>

#include "base/text.h"

namespace table {
namespace {

// Folds ASCII letters alone and passes other bytes through, so that the UTF-8 Greek letters in
// kNames still match. A capital Greek letter is therefore not folded. The result can be one byte
// shorter for each superscript three, so positions in it do not carry over to the original text.
std::string lower(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    // Superscript three (U+00B3, C2 B3 in UTF-8) as in "kg/m³" is a 3.
    if (c == '\xC2' && i + 1 < s.size() && s[i + 1] == '\xB3') {
      out += '3';
      ++i;
      continue;
    }
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

// Words of a name: '_', '-', '.' and runs of blanks become one blank.
std::string words(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '_' || c == '-' || c == '.' || c == ' ' || c == '\t') {
      // Separators at the start add nothing, because the result is still empty, and a run adds one
      // blank: "_Layer--No." becomes "layer no" once that text has been lowered and the last blank
      // removed.
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The text has to be in lower case, since unit_of() compares it with lowered input. An entry with
// blanks, such as "1/q or q", matches only when the blanks are written the same way.
struct UnitWord {
  std::string_view text;
  Unit unit;
};
// clang-format off
constexpr UnitWord kUnitWords[] = {
    {"m", Unit::Metre},        {"meter", Unit::Metre},      {"meters", Unit::Metre},   {"metre", Unit::Metre},
    {"metres", Unit::Metre},   {"ft", Unit::Foot},          {"feet", Unit::Foot},      {"foot", Unit::Foot},
    {"km/s", Unit::KmPerS},    {"kmps", Unit::KmPerS},      {"km/sec", Unit::KmPerS},
    {"m/s", Unit::MPerS},      {"mps", Unit::MPerS},        {"m/sec", Unit::MPerS},
    {"ft/s", Unit::FtPerS},    {"fps", Unit::FtPerS},       {"ft/sec", Unit::FtPerS},  {"ftps", Unit::FtPerS},
    {"g/cm3", Unit::GPerCm3},  {"g/cm^3", Unit::GPerCm3},   {"gcm3", Unit::GPerCm3},   {"g/cc", Unit::GPerCm3},
    {"gcc", Unit::GPerCm3},    {"t/m3", Unit::GPerCm3},     {"t/m^3", Unit::GPerCm3},
    {"kg/m3", Unit::KgPerM3},  {"kg/m^3", Unit::KgPerM3},   {"kgm3", Unit::KgPerM3},
    {"kn/m3", Unit::KNPerM3},  {"kn/m^3", Unit::KNPerM3},   {"knm3", Unit::KNPerM3},
    {"pcf", Unit::PoundPerFt3}, {"lb/ft3", Unit::PoundPerFt3}, {"lbf/ft3", Unit::PoundPerFt3},
    {"lb/ft^3", Unit::PoundPerFt3}, {"lbf/ft^3", Unit::PoundPerFt3},
    {"1/q", Unit::InverseQ},   {"q", Unit::Q},              {"1/q or q", Unit::ModelQ},
    {"%", Unit::Percent},      {"percent", Unit::Percent},  {"pct", Unit::Percent},
    {"fraction", Unit::Fraction}, {"frac", Unit::Fraction}, {"-", Unit::Fraction},     {"ratio", Unit::Fraction},
};
// clang-format on

struct NameWord {
  // The text must be in the form that lower() and words() produce: lower case, single blanks, and
  // no '_', '-' or '.'. An entry written otherwise would not be found.
  std::string_view text;
  Quantity quantity;
  Unit implied = Unit::None;  // a name that is its own unit: Q, 1/Q
};
// clang-format off
constexpr NameWord kNames[] = {
    {"name", Quantity::Name},             {"layer name", Quantity::Name},     {"material", Quantity::Name},
    {"soil", Quantity::Name},             {"soil type", Quantity::Name},      {"description", Quantity::Name},
    {"lithology", Quantity::Name},        {"layer", Quantity::Number},        {"no", Quantity::Number},
    {"nr", Quantity::Number},             {"#", Quantity::Number},            {"layer no", Quantity::Number},
    {"layer number", Quantity::Number},   {"number", Quantity::Number},       {"index", Quantity::Number},
    {"thickness", Quantity::Thickness},   {"thick", Quantity::Thickness},     {"h", Quantity::Thickness},
    {"layer thickness", Quantity::Thickness}, {"thk", Quantity::Thickness},
    {"top", Quantity::Top},               {"top depth", Quantity::Top},       {"depth top", Quantity::Top},
    {"from", Quantity::Top},              {"depth from", Quantity::Top},      {"z top", Quantity::Top},
    {"depth to top", Quantity::Top},
    {"bottom", Quantity::Bottom},         {"bottom depth", Quantity::Bottom}, {"depth bottom", Quantity::Bottom},
    {"to", Quantity::Bottom},             {"depth to", Quantity::Bottom},     {"base", Quantity::Bottom},
    {"z bottom", Quantity::Bottom},       {"base depth", Quantity::Bottom},   {"depth to bottom", Quantity::Bottom},
    {"vs", Quantity::Vs},                 {"shear wave velocity", Quantity::Vs}, {"s wave velocity", Quantity::Vs},
    {"shear velocity", Quantity::Vs},
    {"density", Quantity::Density},       {"rho", Quantity::Density},         {"\xCF\x81", Quantity::Density},
    {"mass density", Quantity::Density},  {"bulk density", Quantity::Density},
    {"unit weight", Quantity::Density},   {"unit wt", Quantity::Density},     {"gamma", Quantity::Density},
    {"\xCE\xB3", Quantity::Density},      {"specific weight", Quantity::Density},
    {"damping", Quantity::Damping},       {"damping ratio", Quantity::Damping}, {"xi", Quantity::Damping},
    {"\xCE\xBE", Quantity::Damping},      {"d", Quantity::Damping},
    {"q", Quantity::Damping, Unit::Q},    {"qs", Quantity::Damping, Unit::Q}, {"quality factor", Quantity::Damping, Unit::Q},
    {"1/q", Quantity::Damping, Unit::InverseQ}, {"inverse q", Quantity::Damping, Unit::InverseQ},
    {"qinv", Quantity::Damping, Unit::InverseQ},
};
// clang-format on

const NameWord* name_of(std::string_view w) {
  // Whole names are compared, with no search for parts, so "vs30" is not taken for "vs". The
  // pointer leads into the constant table and stays valid; null means the name is unknown.
  for (const NameWord& n : kNames)
    if (n.text == w) return &n;
  return nullptr;
}

// Whether a unit is one for the quantity.
bool fits(Quantity q, Unit u) {
  // Unit::None fits none of the measured quantities, which lets a caller pass the result of
  // unit_of() straight in and have an unknown unit refused. The default accepts anything for the
  // quantities that carry no measure.
  switch (q) {
    case Quantity::Thickness:
    case Quantity::Top:
    case Quantity::Bottom:
      return u == Unit::Metre || u == Unit::Foot;
    case Quantity::Vs:
      return u == Unit::KmPerS || u == Unit::MPerS || u == Unit::FtPerS;
    case Quantity::Density:
      return u == Unit::GPerCm3 || u == Unit::KgPerM3 || u == Unit::KNPerM3 || u == Unit::PoundPerFt3;
    case Quantity::Damping:
      return u == Unit::InverseQ || u == Unit::Q || u == Unit::Percent || u == Unit::Fraction ||
             u == Unit::ModelQ;
    default:
      return true;
  }
}

std::string_view units_of(Quantity q) {
  switch (q) {
    case Quantity::Thickness:
    case Quantity::Top:
    case Quantity::Bottom:
      return "m or ft";
    case Quantity::Vs:
      return "km/s, m/s or ft/s";
    case Quantity::Density:
      return "g/cm3, kg/m3, kN/m3 (a unit weight) or pcf";
    case Quantity::Damping:
      return "% or fraction (a damping ratio), 1/Q or Q";
    default:
      return "";
  }
}

// These are keys that parse_unit_choice() accepts, so a message that suggests one can be followed
// as it stands. Thickness, top and bottom share the key "length", as they share one slot in
// UnitChoice.
std::string_view option_key(Quantity q) {
  switch (q) {
    case Quantity::Vs:
      return "vs";
    case Quantity::Density:
      return "density";
    case Quantity::Damping:
      return "damping";
    default:
      return "length";
  }
}

// The header cell split into its name and its unit: "Vs [m/s]", "Vs (m/s)", "damping %", "vs_mps",
// "Vs m/s". `unit_text` is empty when the cell names none.
void split_header(const std::string& cell, std::string& name, std::string& unit_text) {
  const std::string s = lower(std::string(stackgen::text::trim(cell)));
  // Square brackets are tried before round ones, and the last pair counts. "Unit Weight [kN/m3]"
  // gives the name "unit weight" and the unit "kn/m3".
  for (auto [open, close] : {std::pair{'[', ']'}, std::pair{'(', ')'}}) {
    const std::size_t a = s.rfind(open);
    const std::size_t b = s.rfind(close);
    if (a != std::string::npos && b != std::string::npos && a < b) {
      // Text behind the bracket belongs to the name as well: "Depth [m] top" becomes "depth top",
      // which is a known name.
      name = words(std::string(stackgen::text::trim(s.substr(0, a) + " " + s.substr(b + 1))));
      unit_text = std::string(stackgen::text::trim(s.substr(a + 1, b - a - 1)));
      return;
    }
  }
  // A percent sign needs no bracket and no blank before it, so "damping%" splits the same way as
  // "damping %".
  if (!s.empty() && s.back() == '%') {
    name = words(std::string(stackgen::text::trim(s.substr(0, s.size() - 1))));
    unit_text = "%";
    return;
  }
  name = words(s);
  // The caller's string may still hold an earlier text, and an empty one is the sign for no unit.
  unit_text.clear();
  // A last word that is a unit, after a name that is one: "vs mps", "thickness m", "unit weight kn/m3".
  const std::size_t sp = name.rfind(' ');
  // All three conditions are needed. "vs_mps" has become "vs mps" and splits into "vs" and "mps",
  // while "vp m/s" stays whole because "vp" is not a known name. A full name found in kNames is
  // left as it is even if its last word could be read as a unit.
  if (sp != std::string::npos && unit_of(name.substr(sp + 1)) != Unit::None && name_of(name.substr(0, sp)) &&
      !name_of(name)) {
    // The unit has to be copied before the name is cut, because it is taken from the part that
    // resize() removes.
    unit_text = name.substr(sp + 1);
    name.resize(sp);
  }
}

// The unit of a header cell as written, by the rules of split_header: "kN/m\xB3" of
// "Unit weight [kN/m\xB3]", not the lowered text the header is matched by.
std::string written_unit(const std::string& cell) {
  // The order of the tests follows split_header(): brackets, then a final percent sign, then the
  // last word. A change to the one has to be made in the other, or the message would quote
  // something other than the unit that was refused.
  const std::string s = std::string(stackgen::text::trim(cell));
  for (auto [open, close] : {std::pair{'[', ']'}, std::pair{'(', ')'}}) {
    const std::size_t a = s.rfind(open);
    const std::size_t b = s.rfind(close);
    if (a != std::string::npos && b != std::string::npos && a < b)
      return std::string(stackgen::text::trim(s.substr(a + 1, b - a - 1)));
  }
  if (!s.empty() && s.back() == '%') return "%";
  // The same separators as in words(), so "Vs_mps" yields "mps". A cell without a separator is
  // returned whole.
  const std::size_t sep = s.find_last_of("_-. \t");
  return sep == std::string::npos ? s : s.substr(sep + 1);
}

// The units whose usual range holds every value from lo to hi, for a refusal.
std::string fitting_units(Quantity q, double lo, double hi) {
  // Both ends of the values must lie in the range, limits included. The ranges overlap, which is
  // why the result is advice and not a choice: Vs values from 180 to 760 fit m/s as well as ft/s.
  auto within = [&](double a, double b) { return lo >= a && hi <= b; };
  std::vector<std::string> fit;
  switch (q) {
    case Quantity::Vs:
      if (within(0.01, 12)) fit.push_back("km/s");
      if (within(10, 12000)) fit.push_back("m/s");
      if (within(30, 40000)) fit.push_back("ft/s");
      break;
    case Quantity::Density:
      if (within(0.9, 5.5)) fit.push_back("g/cm3");
      if (within(900, 5500)) fit.push_back("kg/m3");
      if (within(8.8, 54)) fit.push_back("kN/m3");
      if (within(56, 345)) fit.push_back("pcf");
      break;
    case Quantity::Damping:
      if (within(0, 0.5)) fit.push_back("fraction");
      if (within(0, 1)) fit.push_back("1/Q");
      if (within(0, 50)) fit.push_back("%");
      // There is no upper limit for Q. Values from 2 to 5 are thus reported as fitting both % and
      // Q.
      if (lo > 1) fit.push_back("Q");
      break;
    default:
      // Metres and feet cannot be told apart by size, so both are named whatever the values are.
      fit = {"m", "ft"};
  }
  if (fit.empty()) return "none of " + std::string(units_of(q)) + " fits them";
  std::string s = "they fit ";
  // The last unit is joined by "or" and those before it by commas: damping values from 0.02 to
  // 0.05 give "they fit fraction, 1/Q or %".
  for (std::size_t i = 0; i < fit.size(); ++i)
    s += (i == 0 ? "" : i + 1 == fit.size() ? " or " : ", ") + fit[i];
  return s;
}

}  // namespace

// Apart from the empty text for None, unit_of() reads these names back to the same unit, so they
// can be shown to the user as something to type. A new unit needs a case here and a word in
// kUnitWords to keep that true.
std::string_view unit_name(Unit u) {
  switch (u) {
    case Unit::None:
      return "";
    case Unit::Metre:
      return "m";
    case Unit::Foot:
      return "ft";
    case Unit::KmPerS:
      return "km/s";
    case Unit::MPerS:
      return "m/s";
    case Unit::FtPerS:
      return "ft/s";
    case Unit::GPerCm3:
      return "g/cm3";
    case Unit::KgPerM3:
      return "kg/m3";
    case Unit::KNPerM3:
      return "kN/m3";
    case Unit::PoundPerFt3:
      return "pcf";
    case Unit::InverseQ:
      return "1/Q";
    case Unit::Q:
      return "Q";
    case Unit::Percent:
      return "%";
    case Unit::Fraction:
      return "fraction";
    case Unit::ModelQ:
      return "1/Q or Q";
  }
  return "";
}

Unit unit_of(std::string_view text) {
  const std::string t = lower(std::string(stackgen::text::trim(text)));
  std::string compact;  // "m / s" as "m/s"
  for (char c : t)
    if (c != ' ') compact += c;
  // Both spellings are tried: the compact one finds "m / s", and the one with its blanks is needed
  // for "1/q or q", which would be "1/qorq" without them. Empty text matches no entry and gives
  // None, while a lone "-" is a fraction.
  for (const UnitWord& w : kUnitWords)
    if (w.text == t || w.text == compact) return w.unit;
  return Unit::None;
}

// Reads a list such as "vs=m/s,density=kg/m3" into `out`. The result is empty on success and
// otherwise the text of the error. Items before a bad one have already been stored by then, so
// `out` is not to be used after an error.
std::optional<std::string> parse_unit_choice(std::string_view text, UnitChoice& out) {
  std::size_t start = 0;
  // The "<=" lets an empty item at the end through to the test for '=', where it is refused:
  // "vs=m/s," fails instead of passing as if the comma were not there, and so does an empty text.
  // After the last item `start` is one past the size, which ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(start, end - start);
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) return "'" + std::string(item) + "' is not KEY=UNIT";
    const std::string key = lower(std::string(stackgen::text::trim(item.substr(0, eq))));
    const Unit u = unit_of(item.substr(eq + 1));
    Quantity q;
    Unit* slot;
    if (key == "vs") {
      q = Quantity::Vs, slot = &out.vs;
    } else if (key == "density" || key == "unit weight" || key == "rho") {
      q = Quantity::Density, slot = &out.density;
    } else if (key == "length" || key == "depth" || key == "thickness") {
      // Thickness stands for all three length quantities here, because fits() and units_of() treat
      // them alike.
      q = Quantity::Thickness, slot = &out.length;
    } else if (key == "damping") {
      q = Quantity::Damping, slot = &out.damping;
    } else {
      return "unknown column '" + key + "' (vs, density, length or damping)";
    }
    if (u == Unit::None || !fits(q, u))
      return "'" + std::string(stackgen::text::trim(item.substr(eq + 1))) + "' is not a unit of " + key +
             " (" + std::string(units_of(q)) + ")";
    // The comparison is between units and not spellings, so "vs=m/s,vs=mps" is accepted. A unit
    // already in `out` when the function is called counts as given too.
    if (*slot != Unit::None && *slot != u)  // "vs=m/s,vs=km/s": neither may silently win
      return key + " is given two units, " + std::string(unit_name(*slot)) + " and " +
             std::string(unit_name(u)) + ": give one";
    *slot = u;
    start = end + 1;
  }
  return std::nullopt;
}

Columns read_columns(const std::vector<Row>& rows, char decimal, const UnitChoice& choice) {
  Columns out;
  if (rows.empty()) {
    out.error = TableError{0, 0, "the table is empty: it needs a header row and a row per layer"};
    return out;
  }
  const Row& header = rows.front();
  // Records the error and hands back a copy of `out`, so each use has to be returned at once to
  // stop the reading. The columns read before the error are still in that copy.
  auto refuse = [&](const Cell& at, std::string text) {
    out.error = TableError{at.line, at.column, std::move(text)};
    return out;
  };
  // A header of one cell that holds a delimiter outside quotes was split by another one (--delimiter
  // tab for a table of semicolons): name the one the table seems to use, as detection would find it.
  if (header.cells.size() == 1 && !header.cells[0].quoted) {
    // The delimiters are tried in a fixed order, tabs, then semicolons, then commas, and the first
    // one present is named. A header of "Vs [m/s];Q, measured" is thus reported as separated by
    // semicolons.
    const std::string_view h = header.cells[0].text;
    for (auto [c, name, option] : {std::tuple{'\t', "tabs", "tab"}, std::tuple{';', "semicolons", ";"},
                                   std::tuple{',', "commas", ","}})
      if (h.find(c) != std::string::npos)
        return refuse(header.cells[0], std::string("the header is one cell, but it holds ") + name +
                                           ": the table seems to be separated by " + name +
                                           "; leave --delimiter out, or give --delimiter " + option);
  }
  for (std::size_t i = 0; i < header.cells.size(); ++i) {
    const Cell& cell = header.cells[i];
    Column col;
    col.index = i;
    col.header = cell.text;
    col.line = cell.line;
    col.column = cell.column;
    std::string name, unit_text;
    split_header(std::string(cell.text), name, unit_text);
    // This has to come before the lookup. Neither word is in kNames, so the column would otherwise
    // be passed over as unknown and the user would not learn why the depths are missing.
    if (name == "depth" || name == "z")
      return refuse(cell, "the column '" + std::string(cell.text) +
                              "' does not say which depth it is: name it top depth (or from) or bottom "
                              "depth (or to)");
    const NameWord* n = name_of(name);
    if (n == nullptr) {
      // The unit of such a column is not looked at, so "Vp [furlongs]" causes no refusal. The
      // column is still stored, which keeps the list in step with the header cells.
      col.quantity = Quantity::Ignored;  // Vp, notes, anything else: passed over
      out.columns.push_back(col);
      continue;
    }
    col.quantity = n->quantity;
    if (!unit_text.empty()) {
      // An unknown unit and a known one of the wrong kind are refused alike: "Vs [abc]" and "Vs
      // [kg/m3]" get the same message, with the units that Vs can take.
      col.unit = unit_of(unit_text);
      if (col.unit == Unit::None || !fits(col.quantity, col.unit))
        return refuse(cell, "the unit '" + written_unit(std::string(cell.text)) + "' of the column '" +
                                std::string(cell.text) + "' is not one of " +
                                std::string(units_of(col.quantity)));
    }
    if (n->implied != Unit::None) {
      // Unit::Fraction is let through because "Q [-]" marks a number without dimension, and "-"
      // reads as a fraction. The name's own unit then replaces it. "Q [%]" contradicts the name
      // and is refused.
      if (col.unit != Unit::None && col.unit != n->implied && col.unit != Unit::Fraction)
        return refuse(cell, "the column '" + std::string(cell.text) + "' is a " +
                                std::string(unit_name(n->implied)) + ", not in " +
                                std::string(unit_name(col.unit)));
      col.unit = n->implied;
    }
    // The unit given on the command line for a column of this kind.
    Unit given = Unit::None;
    switch (col.quantity) {
      case Quantity::Thickness:
      case Quantity::Top:
      case Quantity::Bottom:
        given = choice.length;
        break;
      case Quantity::Vs:
        given = choice.vs;
        break;
      case Quantity::Density:
        given = choice.density;
        break;
      case Quantity::Damping:
        given = choice.damping;
        break;
      default:
        break;
    }
    // Header and command line may agree but not differ. A column named Q already has its unit
    // here, so --units damping=% is refused for it rather than changing what its values mean.
    if (given != Unit::None && col.unit != Unit::None && given != col.unit)
      return refuse(cell, "the column '" + std::string(cell.text) + "' is in " +
                              std::string(unit_name(col.unit)) + ", but --units gives " +
                              std::string(option_key(col.quantity)) + "=" + std::string(unit_name(given)) +
                              "; give one of them");
    // The command line fills a gap in the header and does not override it.
    if (col.unit == Unit::None) col.unit = given;
    const bool needs_unit = col.quantity != Quantity::Name && col.quantity != Quantity::Number;
    if (needs_unit && col.unit == Unit::None) {
      // Never a guess: the values' range and the units it would fit.
      double lo = std::numeric_limits<double>::infinity(), hi = -lo;
      const Cell* with_unit = nullptr;  // a cell that writes its unit ("5%"), for the header to take
      std::string cell_unit;
      for (std::size_t r = 1; r < rows.size(); ++r) {
        // Rows can be shorter than the header, and a missing cell is no reason to fail while a
        // message is being put together.
        if (i >= rows[r].cells.size()) continue;
        if (auto v = parse_number(rows[r].cells[i].text, decimal)) {
          lo = std::min(lo, v->value);
          hi = std::max(hi, v->value);
        } else if (auto nu = number_and_unit(rows[r].cells[i].text, decimal);
                   nu && with_unit == nullptr && fits(col.quantity, unit_of(nu->second))) {
          // The first cell with a fitting unit is kept, because the message quotes one place in
          // the table. Cells with a unit do not enter the range, as their numbers could be in
          // different units.
          with_unit = &rows[r].cells[i];
          cell_unit = nu->second;
        }
      }
      // Preferred to the message about the range: a unit written in a cell such as "5%" tells the
      // user more than the size of the values, and it can be moved into the header as it is.
      if (with_unit != nullptr)
        return refuse(cell, "the column '" + std::string(cell.text) +
                                "' has no unit, and its cells write one ('" + std::string(with_unit->text) +
                                "' at " + std::to_string(with_unit->line) + ":" +
                                std::to_string(with_unit->column) +
                                "): write the numbers alone and the unit in the header ('" +
                                std::string(stackgen::text::trim(cell.text)) + " [" + cell_unit + "]')");
      std::string values = lo > hi ? "it holds no number"
                                   : "its values run from " + stackgen::text::shortest(lo) + " to " +
                                         stackgen::text::shortest(hi) + ", and " +
                                         fitting_units(col.quantity, lo, hi);
      // The unit in the suggested header is a fixed example for the kind of column and does not
      // depend on the values, whereas the text in `values` does.
      return refuse(cell, "the column '" + std::string(cell.text) + "' has no unit; " + values +
                              "; write the unit in the header ('" +
                              std::string(stackgen::text::trim(cell.text)) + " [" +
                              std::string(col.quantity == Quantity::Vs        ? "m/s"
                                          : col.quantity == Quantity::Density ? "kg/m3"
                                          : col.quantity == Quantity::Damping ? "%"
                                                                              : "m") +
                              "]') or give it with --units " + std::string(option_key(col.quantity)) +
                              "=UNIT");
    }
    out.columns.push_back(col);
  }
  // The checks for missing columns wait until all cells have been read, so a faulty cell is
  // reported first, at its own place. There is no one cell to blame for a missing column, so these
  // errors point at the first header cell.
  if (first_of(out, Quantity::Vs) == nullptr)
    return refuse(header.cells.front(), "the header has no Vs column (for example 'Vs [m/s]')");
  if (first_of(out, Quantity::Density) == nullptr)
    return refuse(
        header.cells.front(),
        "the header has no density column (for example 'density [kg/m3]' or 'unit weight [kN/m3]')");
  if (first_of(out, Quantity::Damping) == nullptr)
    return refuse(header.cells.front(),
                  "the header has no damping column (for example 'Q', '1/Q' or 'damping [%]')");
  // One of the three is enough at this point. Which of them are present can be asked of the result
  // through first_of().
  if (!first_of(out, Quantity::Thickness) && !first_of(out, Quantity::Top) &&
      !first_of(out, Quantity::Bottom))
    return refuse(
        header.cells.front(),
        "the header has no thickness, top depth or bottom depth column (for example 'thickness [m]')");
  return out;
}

std::optional<std::pair<std::string, std::string>> number_and_unit(std::string_view text, char decimal) {
  // The longest start that is a number, then blanks, then a unit; a cell longer than any number
  // with a unit is none (and is not tried at every length).
  constexpr std::size_t kLongest = 64;
  if (text.size() > kLongest) return std::nullopt;
  // The longest number has to win: in "12.5 m/s" a shorter start such as "12" would leave "5 m/s"
  // as the unit.
  for (std::size_t n = text.size(); n > 0; --n) {
    const std::string_view number = text.substr(0, n);
    if (!parse_number(number, decimal)) continue;
    const std::string unit = std::string(stackgen::text::trim(text.substr(n)));
    // The first start that parses decides, and shorter ones are not tried after it. A cell that is
    // all number leaves no unit and gives nothing.
    if (unit.empty() || unit_of(unit) == Unit::None) return std::nullopt;
    // Both parts are returned as written, without lowering, so that a message can quote the user's
    // own spelling.
    return std::pair{std::string(number), unit};
  }
  return std::nullopt;
}

// When several columns have the same quantity, the leftmost one is returned. The pointer leads
// into c.columns, so it holds only as long as that vector exists and is not changed.
const Column* first_of(const Columns& c, Quantity q) {
  for (const Column& col : c.columns)
    if (col.quantity == q) return &col;
  return nullptr;
}

}  // namespace table
