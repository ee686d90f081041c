// The check's findings: the warnings in what the conversion read and wrote, the diagnostic that
// would stop it at its place in the user's file, and the model as the output file would hold it.
// Pure functions over what was collected.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "check/site_findings.h"
#include "driver/check.h"
#include "recio/names.h"

namespace stackgen::check {
namespace {

// Plausible values in the units the output file's columns take: Vs in km/s, density in g/cm3.
constexpr float kMaxVs = 10.0f;
// The limits themselves pass: a density of 1.0 or 5.0 draws no warning, 0.99 and 5.01 do.
constexpr float kMinDensity = 1.0f;
constexpr float kMaxDensity = 5.0f;
// The limits as the messages spell them, since number_text would shorten 1.0f to "1". A change to
// a limit above must be made here too.
constexpr std::string_view kMaxVsText = "10", kMinDensityText = "1.0", kMaxDensityText = "5.0";
// A name entry is read into 60 characters, a title into 80.
constexpr std::size_t kNameLength = 60;
constexpr std::size_t kTitleLength = 80;

// The statements of the main program as the user meets them (driver/stackgen.cpp numbers them).
const std::vector<StatementInfo>& statements() {
  // The order of the items matters: Field::item indexes them, so item 1 of statement 185 is the
  // Vs. A statement without items counts as not complete, so its reads get no value checks and add
  // nothing to the model.
  static const std::vector<StatementInfo> table = {
      {81, "the control file's name", {}},
      {85, "the control file", {}},
      {87, "the control file", {}},
      {91, "section 1, comment block", {}},
      {94, "section 1", {"model-file name"}},
      {97, "section 2, comment block", {}},
      {100, "section 2", {"output-file name"}},
      {103, "the output file", {}},
      {108, "section 3, comment block", {}},
      {114, "section 3", {"first title"}},
      {118, "section 4, comment block", {}},
      {123, "section 4", {"second title"}},
      {127, "section 5, comment block", {}},
      {131, "section 5", {"integer of the first parameter pair", "real of the first parameter pair"}},
      {134, "section 6, comment block", {}},
      {138, "section 6", {"second parameter"}},
      {142, "section 7, comment block", {}},
      {146, "section 7", {"layer index", "third-value override"}},
      {149, "section 8, comment block", {}},
      {150, "section 8", {"damping override"}},
      {155, "the control file", {}},
      {160, "the model file", {}},
      {162, "model line 1", {}},
      {163, "model line 2", {"halfspace Vs", "halfspace density", "third value"}},
      {165, "model lines 3 and 4", {}},
      {166, "model line 5", {"layer count"}},
      {167, "model line 6", {}},
      {185, "a layer line", {"thickness", "Vs", "density", "damping"}},
      {196, "the model file", {}},
      {204, "the output file", {}},
  };
  return table;
}

// Falls back to "value" for an unknown statement or an item past the end of its list, so a message
// can be built in either case.
std::string_view item_name(int statement, std::size_t item) {
  const StatementInfo* info = statement_info(statement);
  return info != nullptr && item < info->items.size() ? info->items[item] : std::string_view("value");
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// The characters that end a token in a free-form entry. In "0.5/ note" the token before the slash
// is "0.5".
bool is_separator(char c) { return is_blank(c) || c == ',' || c == '/'; }

std::string plural(std::size_t n, std::string_view one) {
  return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

// Whether a statement's READ went through: every field seen was stored, and a formatted READ saw
// all its fields (a free-form one may end early with a slash or pass over nulls).
bool complete(const Read& r) {
  const StatementInfo* info = statement_info(r.statement);
  if (info == nullptr || info->items.empty() || r.inner != r.statement) return false;
  for (const Field& f : r.fields)
    if (!f.stored) return false;
  return r.list || r.fields.size() == info->items.size();
}

// Looks a field up by its item and not by its position in r.fields, because a free-form READ may
// have passed items over. The result is then null, which callers have to expect; otherwise it
// points into `r`.
const Field* field_of(const Read& r, std::size_t item) {
  for (const Field& f : r.fields)
    if (f.item == item) return &f;
  return nullptr;
}

// "the layer count (columns 34-37)"
std::string field_place(const Read& r, const Field& f) {
  return "the " + std::string(item_name(r.statement, f.item)) + " (columns " +
         columns_text(f.start, f.width) + ")";
}

// "1000 from \"1000\"", "0 from a blank field"
std::string read_as(const Field& f) {
  // Blank here means spaces only, so a field that holds a tab is shown in its quotes and not
  // called blank.
  if (f.text.find_first_not_of(' ') == std::string::npos) return field_value(f) + " from a blank field";
  return field_value(f) + " from " + quoted(f.text);
}

// Walks the reads in order, then the unread model lines, then the values written, and collects a
// warning for each finding. The checks share where_ and layer_, which add() puts into every
// warning, so both must be set for the current read or value before a check runs. It keeps a
// reference to the collected data, which must outlive it.
class Finder {
 public:
  explicit Finder(const Collected& c) : c_(c) {}

  std::vector<Warning> run() {
    // Counts the reads of each statement so far. For statement 185 the count is the layer number,
    // and reads that failed are counted too, so the numbers follow the lines of the file.
    std::map<int, int> seen;
    for (const Read& r : c_.reads) {
      const int n = ++seen[r.statement];
      layer_ = r.statement == 185 ? n : r.statement == 163 ? kHalfspace : kNoLayer;
      // The row is used without a test for null, so a statement that can appear in c_.reads needs
      // its row in statements().
      where_ =
          r.statement == 185 ? "layer " + std::to_string(n) : std::string(statement_info(r.statement)->where);
      if (!complete(r)) {
        // The READ that stops the conversion: its diagnostic is the report's end; a tab in its line
        // is the likely cause and is said here.
        if (is_fixed_columns(r.statement) && !r.records.empty()) tab_in_line(r);
        // The checks below use fields[0] and stored values directly, which holds only for a
        // complete read.
        continue;
      }
      switch (r.statement) {
        case 94:
        case 100:
          name_cut(r);
          name_with_note(r);
          break;
        case 114:
        case 123:
          title_cut(r);
          break;
        case 131:
        case 138:
        case 150:
          free_form(r);
          break;
        case 146:
          if (!fixed_columns(r)) implied_decimals(r, 1, 2);  // F6.2
          break;
        case 166:
          fixed_columns(r);
          break;
        // A line with a tab has its values in its warning; those of each field would repeat them.
        case 163:
          if (fixed_columns(r)) break;
          for (std::size_t i = 0; i < 3; ++i) implied_decimals(r, i, i < 2 ? 3 : 1);  // E10.3, E10.3, F6.1
          positive(r, 0);
          positive(r, 1);
          plausible_vs(r, 0);
          plausible_density(r, 1);
          break;
        case 185:
          if (fixed_columns(r)) break;
          for (std::size_t i = 0; i < 4; ++i) implied_decimals(r, i, 3);  // 4(1X, E10.3)
          // Stops before item 3, the damping: a value of 0 or less there draws no warning.
          for (std::size_t i = 0; i < 3; ++i) positive(r, i);
          plausible_vs(r, 1);
          plausible_density(r, 2);
          break;
        default:
          break;
      }
    }
    // Clears the layer left by the last read, so a warning about unread lines is not marked at a
    // layer. asterisks() sets its own layer and place for each value.
    layer_ = kNoLayer;
    unread_lines();
    asterisks();
    // Moves the list out, so a Finder is good for one run.
    return std::move(out_);
  }

 private:
  // Takes a column counted from 0, as offsets into the record are, and stores it counted from 1.
  // The place and the layer come from where_ and layer_ as they stand at the call.
  void add(const Record& rec, std::size_t column0, const std::string& text) {
    out_.push_back(Warning{rec.file, rec.line, column0 + 1, where_ + ": " + text, layer_, {}});
  }

  // ---- The name entries ------------------------------------------------------------------------

  void name_cut(const Read& r) {
    const Record& rec = r.records.front();
    // Spaces past column 60 lose nothing, so a line padded with them is not reported. Any other
    // character there, a tab included, is.
    if (rec.text.size() <= kNameLength || rec.text.find_first_not_of(' ', kNameLength) == std::string::npos)
      return;
    add(rec, kNameLength,
        "the " + std::string(item_name(r.statement, 0)) + " is longer than " + std::to_string(kNameLength) +
            " bytes and is cut: " + field_value(r.fields[0]) + " is used, " +
            quoted(std::string_view(rec.text).substr(kNameLength)) +
            " is not; give a shorter name (a relative name counts from the current directory)");
  }

  // Text after a name is part of it: `out.txt   ! the output` names a file of that whole name.
  void name_with_note(const Read& r) {
    // Only '!' or '|' after the first blank is taken for the start of a note. A name that merely
    // contains blanks, such as "my model.txt", is left alone.
    if (r.fields.empty() || !r.fields[0].stored) return;
    const std::string name(recio::trim_blanks(r.fields[0].t));
    // For `out.txt   ! the output` the first blank is at offset 7 and the '!' at offset 10, which
    // is `note`.
    const std::size_t at = name.find_first_of(" \t");
    if (at == std::string::npos) return;
    const std::size_t note = name.find_first_not_of(" \t", at);
    if (note == std::string::npos || (name[note] != '!' && name[note] != '|')) return;
    const Record& rec = r.records.front();
    // `note` counts from the start of the trimmed name; finding the name in the record turns it
    // into an offset in the line, which the column needs.
    add(rec, rec.text.find(name) + note,
        "the " + std::string(item_name(r.statement, 0)) + " " + quoted(name) +
            " goes on after a blank with '" + name[note] +
            "': the whole line is the name, a note included; write the name alone on its line");
  }

  // Same test as for a name, at 80 bytes, but the message quotes only the part lost, because the
  // rest of the title is still used as it stands.
  void title_cut(const Read& r) {
    const Record& rec = r.records.front();
    if (rec.text.size() <= kTitleLength || rec.text.find_first_not_of(' ', kTitleLength) == std::string::npos)
      return;
    add(rec, kTitleLength,
        "the " + std::string(item_name(r.statement, 0)) + " is longer than " + std::to_string(kTitleLength) +
            " bytes and is cut: " + quoted(std::string_view(rec.text).substr(kTitleLength)) +
            " is not copied; shorten the title");
  }

  // ---- Free-form entries ----------------------------------------------------------------------

  void free_form(const Read& r) {
    const StatementInfo& info = *statement_info(r.statement);
    // A READ that needs more values goes on to further lines, and r.stop is used as an offset in
    // the last of them, so what follows the values is looked for there.
    const Record& last = r.records.back();
    const std::string& s = last.text;
    // After a slash nothing is reported, since the slash ends the entry and what follows may be
    // anything. Without any field there is no last value to speak of.
    if (!r.slash && !r.fields.empty()) {
      const Field& value = r.fields.back();
      std::size_t p = r.stop;
      // A decimal comma. With "0,5" in section 6 and the READ ended at the comma, p is 1 with a
      // digit on each side, `rest` becomes "5", and the advice is to write 0.5. In section 5 the
      // line "3,5" fills both items, so it does not end at its comma and is not caught here.
      if (p < s.size() && s[p] == ',' && p > 0 && is_digit(s[p - 1]) && p + 1 < s.size() &&
          is_digit(s[p + 1])) {
        // Runs to the next separator, so an exponent stays with its digits: "0,5e-2" leaves "5e-2"
        // and suggests "0.5e-2".
        std::size_t e = p + 1;
        while (e < s.size() && !is_separator(s[e])) ++e;
        const std::string rest = s.substr(p + 1, e - p - 1);
        add(last, p,
            "a comma between digits (" + quoted(value.text + "," + rest) + ") ends a value: the " +
                std::string(item_name(r.statement, value.item)) + " was read as " + read_as(value) + " and " +
                quoted(rest) + " is not read; write a decimal point: " + value.text + "." + rest);
      } else {
        while (p < s.size() && is_blank(s[p])) ++p;
        // Passes over one comma, the separator after the last value. In "0.05, 7" with the READ
        // ended at offset 4, p moves over the comma and the blank to 6 and the token is "7".
        if (p < s.size() && s[p] == ',') ++p;
        while (p < s.size() && is_blank(s[p])) ++p;
        std::size_t e = p;
        while (e < s.size() && !is_separator(s[e])) ++e;
        const std::string token = s.substr(p, e - p);
        // A remark after the values is normal and stays unreported; only a token that starts like
        // a number may be a value the user expected to count.
        if (number_like(token)) {
          add(last, p,
              "the entry takes " + plural(info.items.size(), "value") + ", but " + quoted(token) +
                  " follows and is not read (read: " + values_read(r) +
                  "); remove the extra value, or write a decimal point where a comma separates digits");
        }
      }
    }
    // The values missing from the first line were taken from a later one, which was probably meant
    // as something else. The warning goes to the first line, where the user has to add them.
    if (r.records.size() > 1) {
      const Record& first = r.records.front();
      add(first, 0,
          "the entry's line holds too few values, so line " + std::to_string(last.line) +
              " was read for the rest (read: " + values_read(r) +
              "); keep all values of an entry on its line");
    }
  }

  // Looks only at the start of the token: a digit, or a sign and a point, each optional, before a
  // digit. "7", "-.5" and "3abc" pass; "-", "." and "!" do not.
  static bool number_like(std::string_view t) {
    if (t.empty()) return false;
    if (is_digit(t[0])) return true;
    if (t[0] == '+' || t[0] == '-') t.remove_prefix(1);
    if (!t.empty() && t[0] == '.') t.remove_prefix(1);
    return !t.empty() && is_digit(t[0]);
  }

  // "3 from \"3\" and 0 from \"0\""
  static std::string values_read(const Read& r) {
    // Gives each value with its item name, joined by commas, for example: integer of the first
    // parameter pair 3 from "3", real of the first parameter pair 0 from "0".
    std::string s;
    for (const Field& f : r.fields) {
      if (!s.empty()) s += ", ";
      s += std::string(item_name(r.statement, f.item)) + " " + read_as(f);
    }
    return s.empty() ? "no value" : s;
  }

  // ---- Fixed columns ---------------------------------------------------------------------------

  // Whether the line holds a tab.
  bool fixed_columns(const Read& r) {
    // Besides returning whether there is a tab, this adds the warnings for the tab and for
    // characters in passed-over columns. Callers use the result to leave out the checks of single
    // values.
    const Record& rec = r.records.front();
    const std::string& s = rec.text;
    const std::size_t tab = s.find('\t');
    if (tab != std::string::npos) {
      std::string fields;
      std::string values;
      for (const Field& f : r.fields) {
        // Collects the columns and the values side by side, so the message can show both what was
        // read and where each value belongs.
        fields += (fields.empty() ? "" : ", ") + columns_text(f.start, f.width);
        values +=
            (values.empty() ? "" : ", ") + std::string(item_name(r.statement, f.item)) + " " + field_value(f);
      }
      add(rec, tab,
          "a tab in a fixed-column line: a tab is one column, so the values do not stand in the columns "
          "they seem to (read: " +
              values + "); replace the tabs by blanks and write each value in its columns (" + fields + ")");
    }
    // The columns the format passes over: before, between and after the fields.
    std::size_t a = 0;
    // `a` is the first column not yet covered by a field. In a layer line the fields start at
    // offsets 1, 12, 23 and 34 and are 10 wide, so the gaps are the single offsets 0, 11, 22 and
    // 33.
    const Field* prev = nullptr;
    for (const Field& f : r.fields) {
      gap(r, rec, a, f.start, prev, &f);
      a = f.start + f.width;
      prev = &f;
    }
    // The rest of the line after the last field. The max gives an empty range when the line ends
    // before the field does, and gap() then returns at once.
    gap(r, rec, a, std::max(a, s.size()), prev, nullptr);
    return tab != std::string::npos;
  }

  // The columns [a, b) passed over between `prev` and `next` (either may be absent).
  void gap(const Read& r, const Record& rec, std::size_t a, std::size_t b, const Field* prev,
           const Field* next) {
    if (b <= a) return;
    const std::string& s = rec.text;
    // A column past the end of the line counts as blank, so short lines need no padding. A tab
    // counts as blank as well, having a warning of its own.
    auto holds = [&](std::size_t col) { return col < s.size() && !is_blank(s[col]); };
    auto shown = [&](std::size_t col) { return "'" + std::string(1, s[col]) + "'"; };
    // A character in a single column could belong to the field on either side, so one warning
    // names both. In a layer line, column 12 lies between the thickness (columns 2-11) and the Vs
    // (columns 13-22).
    if (b - a == 1 && next != nullptr) {  // one column, before a field or between two
      if (!holds(a)) return;
      std::string text = "column " + std::to_string(a + 1) + " is passed over ";
      text += prev != nullptr ? "between " + field_place(r, *prev) + " and " + field_place(r, *next)
                              : "before " + field_place(r, *next);
      text += ", but it holds " + shown(a) + "; read: ";
      if (prev != nullptr)
        text += std::string(item_name(r.statement, prev->item)) + " " + read_as(*prev) + ", ";
      text += std::string(item_name(r.statement, next->item)) + " " + read_as(*next);
      text += "; write each value inside its columns";
      add(rec, a, text);
      return;
    }
    // Only a character that touches the field is a value running on; text after a blank is taken
    // for a remark. With the layer count in columns 34-37, a 12 written in columns 37-38 is read
    // as 1, and the 2 is found here.
    if (prev != nullptr && holds(a) && holds(a - 1)) {
      add(rec, a,
          field_place(r, *prev) + " runs on into column " + std::to_string(a + 1) + " (" + shown(a) +
              "), which is passed over: it was read as " + read_as(*prev) + "; write it inside columns " +
              columns_text(prev->start, prev->width) + ", ending in column " +
              std::to_string(prev->start + prev->width));
    }
    // The same at the left edge: 12345 written in columns 33-37 is read as 2345, and the 1 in
    // column 33 touches the field.
    if (next != nullptr && holds(b - 1) && holds(b)) {
      add(rec, b - 1,
          field_place(r, *next) + " begins in column " + std::to_string(b) + " (" + shown(b - 1) +
              "), which is passed over: it was read as " + read_as(*next) + "; write it inside columns " +
              columns_text(next->start, next->width));
    }
  }

  // The statements read by column positions, where a tab shifts the values. They are the ones
  // run() passes to fixed_columns(), so a new one belongs in both places.
  static bool is_fixed_columns(int statement) {
    return statement == 146 || statement == 163 || statement == 166 || statement == 185;
  }

  void tab_in_line(const Read& r) {
    // Uses the last record, the one the failed READ was working on. The values are not listed as
    // in fixed_columns(), because not all of them were stored.
    const Record& rec = r.records.back();
    const std::size_t tab = rec.text.find('\t');
    if (tab == std::string::npos) return;
    add(rec, tab,
        "a tab in a fixed-column line: a tab is one column, so the values do not stand in the columns "
        "they seem to; replace the tabs by blanks and write each value in its columns");
  }

  // ---- Values ----------------------------------------------------------------------------------

  // A real in fixed columns written without a decimal point takes d implied decimals: 20 in E10.3
  // is 0.02. The guide asks for a point in every real field; a field without one is nearly always a
  // value meant as written.
  void implied_decimals(const Read& r, std::size_t item, int d) {
    const Field* f = field_of(r, item);
    // A zero stays zero however many decimals are implied, so "0" and a blank field need no
    // warning.
    if (f == nullptr || f->kind != recio::InItem::Real || f->r == 0.0f) return;
    const std::string& t = f->text;
    if (t.find('.') != std::string::npos || t.find_first_of("0123456789") == std::string::npos) return;
    const std::string written(recio::trim_blanks(t));
    // The point goes before an exponent: "11e-2" -> "11.0e-2", "15+2" -> "15.0+2" (not "11e-2.").
    std::string with_point = written + ".";
    std::size_t e = written.find_first_of("eEdD");
    // The search starts at 1 so that a leading sign is not taken for an exponent: "-20" becomes
    // "-20.", while "15+2" splits at offset 2.
    if (e == std::string::npos) e = written.find_first_of("+-", 1);
    if (e != std::string::npos) with_point = written.substr(0, e) + ".0" + written.substr(e);
    add(r.records[f->record], f->start,
        field_place(r, *f) + " " + quoted(t) + " has no decimal point, so it is read with " +
            std::to_string(d) + " implied decimal" + (d == 1 ? "" : "s") + ": " + number_text(f->r) +
            "; write the decimal point (\"" + with_point + "\" if " + written + " is meant)");
  }

  void positive(const Read& r, std::size_t item) {
    const Field* f = field_of(r, item);
    // A value that is not a number also fails this test and is reported, as it is not above 0.
    if (f == nullptr || f->r > 0.0f) return;
    const bool blank = f->text.find_first_not_of(' ') == std::string::npos;
    // Blank has to be tested before 0, because a blank field is read as 0 and would otherwise be
    // reported as a zero the user wrote.
    const std::string what = blank          ? "is blank (read as 0)"
                             : f->r == 0.0f ? "is 0 (" + quoted(f->text) + ")"
                                            : "is not above 0: " + read_as(*f);
    add(r.records[f->record], f->start,
        field_place(r, *f) + " " + what + "; write a value above 0 with a decimal point in these columns");
  }

  void plausible_vs(const Read& r, std::size_t item) {
    const Field* f = field_of(r, item);
    // Exactly 10 passes. Infinity and values that are not a number are left out, since advice on
    // units would make no sense for them.
    if (f == nullptr || !(f->r > kMaxVs) || !std::isfinite(f->r)) return;
    add(r.records[f->record], f->start,
        "the " + std::string(item_name(r.statement, item)) + " " + read_as(*f) + " is above " +
            std::string(kMaxVsText) + ": not plausible in km/s, the unit the output takes Vs in; " +
            site::vs_advice(f->r, false));
  }

  void plausible_density(const Read& r, std::size_t item) {
    const Field* f = field_of(r, item);
    // Values of 0 or less are left to positive(), so a field does not get two warnings for the
    // same mistake.
    if (f == nullptr || !(f->r > 0.0f) || (f->r >= kMinDensity && f->r <= kMaxDensity) ||
        !std::isfinite(f->r))
      return;
    std::string text = "the " + std::string(item_name(r.statement, item)) + " " + read_as(*f) + " is " +
                       (f->r < kMinDensity ? "below " + std::string(kMinDensityText)
                                           : "above " + std::string(kMaxDensityText)) +
                       ": not plausible in g/cm3, the unit the output takes density in";
    // A density above the range gets advice worked out from its value; one below it, such as 0.5,
    // is more likely a slip in the columns or the decimal point.
    text +=
        f->r > kMaxDensity ? "; " + site::density_advice(f->r) : "; check its columns and its decimal point";
    add(r.records[f->record], f->start, text);
  }

  // ---- Model lines never read ------------------------------------------------------------------

  void unread_lines() {
    if (c_.unread.empty()) return;
    const Read* count = last_read(166);
    // Without a complete count there is nothing to compare the unread lines with, and fields[0]
    // below could not be used.
    if (count == nullptr || !complete(*count)) return;
    const Field& f = count->fields[0];
    const Record& first = c_.unread.front();
    const bool one = c_.unread.size() == 1;
    const std::string lines =
        plural(c_.unread.size(), "line") +
        (one ? " (line " + std::to_string(first.line) + ")"
             : " (lines " + std::to_string(first.line) + "-" + std::to_string(c_.unread.back().line) + ")");
    const std::string follow = one ? " follows" : " follow";
    // With a count of 0 or less no layer line is read, so the count itself is the likely mistake
    // and gets the mark. Otherwise the mark goes to the first line left over.
    if (f.i <= 0) {
      where_ = "model line 5";
      add(count->records[0], f.start,
          "the layer count (columns " + columns_text(f.start, f.width) + ") is " + read_as(f) + ", but " +
              lines + follow + " line 6 and " + (one ? "is" : "are") +
              " not read: no layer is converted; write the number of layers in "
              "columns " +
              columns_text(f.start, f.width) + ", ending in column " + std::to_string(f.start + f.width));
    } else {
      where_ = "after the last layer";
      add(first, 0,
          lines + follow + " the last layer line read (line " + std::to_string(6 + f.i) +
              "; the layer count on line 5 is " + std::to_string(f.i) + ") and " + (one ? "is" : "are") +
              " not read; correct the layer count, or remove " + (one ? "the line" : "the lines"));
    }
  }

  // ---- Asterisks in the output file ------------------------------------------------------------

  const Read* last_read(int statement) const {
    // The last match wins when a statement was read more than once. The read may be incomplete, so
    // callers that need its values have to check.
    const Read* found = nullptr;
    for (const Read& r : c_.reads)
      if (r.statement == statement && r.inner == statement) found = &r;
    return found;
  }

  // Counts from 1, and like `seen` in run() it counts failed reads too, so both give a layer the
  // same number. An `n` of 0 or past the last read gives null.
  const Read* nth_read(int statement, int n) const {
    for (const Read& r : c_.reads)
      if (r.statement == statement && --n == 0) return &r;
    return nullptr;
  }

  void asterisks() {
    // Item 0 of statement 192 opens a layer's line in the output, so counting it tells which layer
    // the values after it belong to.
    int layer = 0;
    for (const Written& w : c_.written) {
      if (w.statement == 192 && w.item == 0) ++layer;
      // A number too wide for its field is written as asterisks throughout. Text items are passed
      // over, because a title may consist of asterisks.
      if (w.kind == recio::OutItem::Text || w.text.find_first_not_of('*') != std::string::npos) continue;
      // The field read that the value written comes from (driver/stackgen.cpp, statements 132 to 200).
      const Read* r = nullptr;
      std::size_t item = w.item;
      switch (w.statement) {
        case 132:
          r = last_read(131);
          break;
        case 139:
          r = last_read(138);
          break;
        case 171: {
          const Read* pair = last_read(146);
          const Field* override_field = pair != nullptr ? field_of(*pair, 1) : nullptr;
          if (w.item == 0 || (override_field != nullptr && override_field->r > 0.0f)) {
            r = pair;
          } else {
            r = last_read(163);
            item = 2;
          }
          break;
        }
        case 176:
          r = last_read(166);
          break;
        case 192: {
          const Read* damping = last_read(150);
          const Field* d = damping != nullptr ? field_of(*damping, 0) : nullptr;
          // Item 4 is the damping. Section 8 replaces the model's value unless it is negative, so
          // the mark goes to section 8 or to the layer line accordingly.
          if (w.item == 4 && !(d != nullptr && d->r < 0.0f) && damping != nullptr) {
            r = damping;
            item = 0;
          } else if (w.item > 0) {
            r = nth_read(185, layer);
            // The output line starts with an item that is not in the model line, so its items are
            // one ahead: item 2 written is item 1 read, the Vs. Item 0 has no source and gets no
            // warning.
            item = w.item - 1;
          }
          break;
        }
        case 200:
          r = last_read(163);
          break;
        default:
          break;
      }
      if (r == nullptr || r->records.empty()) continue;
      const Field* f = field_of(*r, item);
      layer_ = r->statement == 185 ? layer : r->statement == 163 && item < 2 ? kHalfspace : kNoLayer;
      where_ = r->statement == 185 ? "layer " + std::to_string(layer)
                                   : std::string(statement_info(r->statement)->where);
      const std::string value = f != nullptr
                                    ? "the " + std::string(item_name(r->statement, item)) + " " + read_as(*f)
                                    : "the " + std::string(item_name(r->statement, item));
      const std::string output = c_.output.empty() ? "the output file" : c_.output;
      // When a free-form entry passed the item over there is no field to point at, so the mark
      // goes to the start of the entry's first line.
      add(f != nullptr ? r->records[f->record] : r->records.front(), f != nullptr ? f->start : 0,
          value + " does not fit the " + std::to_string(w.width) +
              " columns the output file gives it: line " + std::to_string(w.line) + " of " + output +
              " would hold " + quoted(w.text) + "; check the value and its unit");
    }
  }

  const Collected& c_;
  std::vector<Warning> out_;
  std::string where_;
  int layer_ = kNoLayer;
};

}  // namespace

// Returns null for a statement not in the table. The table is static, so the pointer stays valid
// for the whole run.
const StatementInfo* statement_info(int statement) {
  for (const StatementInfo& s : statements())
    if (s.statement == statement) return &s;
  return nullptr;
}

std::string number_text(float v) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : "?";
}

std::string field_value(const Field& f) {
  switch (f.kind) {
    case recio::InItem::Int:
      return std::to_string(f.i);
    case recio::InItem::Real:
      return number_text(f.r);
    case recio::InItem::Text:
      break;
  }
  // Text is shown without the spaces around it, as a field read into a fixed length may be padded.
  // A field of spaces only gives a pair of quotes with nothing between.
  const std::size_t a = f.t.find_first_not_of(' ');
  return quoted(a == std::string::npos ? ""
                                       : std::string_view(f.t).substr(a, f.t.find_last_not_of(' ') - a + 1));
}

// A control character, a blank of another encoding or a byte that is no UTF-8 is shown escaped.
std::string quoted(std::string_view text) { return "\"" + site::escaped(text, true) + "\""; }

// Turns an offset from 0 and a width into columns from 1, both ends included: start 33 and width 4
// give "34-37", start 33 and width 1 give "34".
std::string columns_text(std::size_t start, std::size_t width) {
  if (width <= 1) return std::to_string(start + 1);
  return std::to_string(start + 1) + "-" + std::to_string(start + width);
}

std::vector<Warning> warnings(const Collected& c) {
  std::vector<Warning> found = Finder(c).run();
  // In the order of the files as the conversion reads them, then by line and column.
  std::vector<std::string> files;
  // Files are ranked by the first record read from them. One without any record is not found and
  // sorts after the others.
  for (const Read& r : c.reads)
    for (const Record& rec : r.records)
      if (std::find(files.begin(), files.end(), rec.file) == files.end()) files.push_back(rec.file);
  auto rank = [&](const Warning& w) { return std::find(files.begin(), files.end(), w.file) - files.begin(); };
  // The sort has to be stable so that warnings at the same place keep the order of the checks. A
  // Vs written as 20000 is read as 20: the missing decimal point is reported first, then the value
  // above 10 that follows from it.
  std::stable_sort(found.begin(), found.end(), [&](const Warning& x, const Warning& y) {
    if (rank(x) != rank(y)) return rank(x) < rank(y);
    if (x.line != y.line) return x.line < y.line;
    return x.column < y.column;
  });
  return found;
}

}  // namespace stackgen::check

namespace stackgen::check {
namespace {

// Unlike Finder::last_read it also asks for a record, since callers take the file and line from
// records[0].
const Read* last_read_of(const Collected& c, int statement) {
  const Read* found = nullptr;
  for (const Read& r : c.reads)
    if (r.statement == statement && r.inner == statement && !r.records.empty()) found = &r;
  return found;
}

// The record shown under a stop, with a caret under a column (a tab shown as a blank, so that the
// caret stands under its character).
std::vector<std::string> record_and_caret(std::string_view record, std::size_t column0) {
  std::string shown(record);
  std::replace(shown.begin(), shown.end(), '\t', ' ');
  // Escaping can make the text longer, so the caret is set by the length of the escaped part
  // before it. A column past the end adds the difference: for "12" and column0 5 that is 2 + 3 = 5
  // blanks.
  const std::size_t caret =
      site::escaped(std::string_view(shown).substr(0, std::min(column0, shown.size()))).size() +
      (column0 > shown.size() ? column0 - shown.size() : 0);
  return {site::escaped(shown), std::string(caret, ' ') + "^"};
}

}  // namespace

// Turns the diagnostic into a place the user can edit. The branches go from special to general and
// the first match wins: failures that concern a file go to the control-file entry naming it, and
// the rest to the line and column of the failed READ. Without a stop there is nothing to report.
std::optional<Warning> stop_of(const Collected& c) {
  if (!c.stop) return std::nullopt;
  const Stop& s = *c.stop;
  const recio::Diagnostic& d = s.ended.diagnostic;
  const int statement = s.ended.statements.empty() ? 0 : s.ended.statements.back();
  const int number = d.number();
  const std::string message = site::escaped(d.message_lines().front()) + " (diagnostic " +
                              std::to_string(number) + ", status " + std::to_string(s.ended.status) + ")";
  const StatementInfo* info = statement_info(statement);
  // Statements from 110 to 200 that have no row in the table write the output file; any other is
  // named by its number.
  std::string where = info != nullptr                        ? std::string(info->where)
                      : statement >= 110 && statement <= 200 ? "the output file"
                                                             : "statement " + std::to_string(statement);

  Warning w;
  // The fallback place. The branches below replace it when they know the file better.
  w.file = c.control;
  // At the entry of the control file that names the file the failure concerns.
  auto at_entry = [&](int entry, const std::string& text) {
    // If the entry was not read, its name is still given in the text, but file and line stay as
    // they were.
    const Read* r = last_read_of(c, entry);
    w.text = std::string(statement_info(entry)->where) + ", " + std::string(item_name(entry, 0));
    if (r != nullptr) {
      w.file = r->records[0].file;
      w.line = r->records[0].line;
      if (!r->fields.empty() && r->fields[0].stored) w.text += " " + field_value(r->fields[0]);
    }
    w.text += ": " + text;
  };
  // Unit 98 is kept out because a failure on it concerns the output file, even while the model is
  // being read; it is placed at the entry of section 2 below.
  const bool model_stage = statement >= 160 && statement <= 196 && d.unit() != 98;
  const bool created = std::find(c.created.begin(), c.created.end(), s.file) != c.created.end();

  if (statement == 85) {
    w.text = message;
  } else if (statement == 81) {
    w.text = "the name is not valid for a control file: " + message;
  } else if (d.unit() == recio::Io::kStdin) {
    at_entry(statement == 160 ? 94 : 100,
             "the entry is blank, so the name was asked for at the console: " + message);
  } else if (d.unit() == 98 || statement == 103) {
    at_entry(100, message);
  } else if (model_stage && (statement == 160 || number == 72 || (s.line == 0 && number == 22))) {
    at_entry(94, message);
  } else if (model_stage && s.line == 0 && number == 21 && created) {
    at_entry(94,
             "the model file does not exist: a run creates it empty and stops at its first line: " + message);
  } else if (s.file.empty() || number == 72 || (s.line == 0 && number == 22)) {
    if (!s.file.empty()) w.file = s.file;
    w.text = where + ": " + message;
  } else {
    // A READ that failed in its record, or found none.
    w.file = s.file;
    const Read* failing = c.reads.empty() ? nullptr : &c.reads.back();
    // Whether the last read collected is the one that failed and holds the line it failed on. Only
    // then can its fields and text be used to find the column. Number 21 means the file ended, so
    // there was no record to take.
    const bool took_record = failing != nullptr && failing->statement == statement &&
                             !failing->records.empty() && failing->records.back().file == s.file &&
                             failing->records.back().line == s.line && number != 21;
    // A read that took its record is already in the count; one that found no record is the next
    // layer. With two layer reads collected and the file at its end, the stop is at layer 2 + 1 =
    // 3.
    if (statement == 185) {
      int layers = 0;
      for (const Read& r : c.reads) layers += r.statement == 185 ? 1 : 0;
      where = "layer " + std::to_string(took_record ? layers : layers + 1);
      w.layer = took_record ? layers : layers + 1;
    }
    // Reading ends at the first field that fails, so only the last field can be the one not
    // stored.
    const Field* field = took_record && !failing->fields.empty() && !failing->fields.back().stored
                             ? &failing->fields.back()
                             : nullptr;
    if (field != nullptr) where += ", " + std::string(item_name(statement, field->item));
    const Read* count = statement == 185 ? last_read_of(c, 166) : nullptr;
    // When the file ends among the layer lines and the layer count is known, the message compares
    // the two, because either the count or the lines may be wrong.
    if (number == 21 && count != nullptr && !count->fields.empty() && count->fields[0].stored) {
      int layers = 0;
      for (const Read& r : c.reads) layers += r.statement == 185 ? 1 : 0;
      w.line = s.line + 1;
      w.text = where + ": " +
               site::count_short_text(count->records[0].line, count->fields[0].i, layers, s.line + 1) + ": " +
               message;
    } else if (number == 21) {
      // Points at the line that is missing, one past the last line there is.
      w.line = s.line + 1;
      w.text = where + ": the file ends " +
               (s.line == 0 ? std::string("before its first line") : "after line " + std::to_string(s.line)) +
               ": " + message;
    } else {
      w.line = s.line;
      std::size_t column0 = 0;
      const std::string_view record = took_record ? std::string_view(failing->records.back().text) : "";
      // Chooses the column by what is known: the position the diagnostic gives, else the start of
      // the failed field, else the first character the message is about, else column 1.
      if (number == 173) {
        column0 = d.position();
      } else if (field != nullptr) {
        column0 = field->start;
      } else if (number == 182 || number == 185) {
        const std::size_t p = record.find_first_of(number == 182 ? "'\"" : "*");
        column0 = p == std::string_view::npos ? 0 : p;
      }
      w.column = column0 + 1;
      w.text = where + ": " + message;
      // The line is shown with its caret only when its text was really taken by the failed read.
      if (took_record) w.detail = record_and_caret(record, column0);
    }
  }
  return w;
}

Model model_of(const Collected& c) {
  Model m;
  for (const Read& r : c.reads) {
    // A read that failed adds nothing, so after a stop the model holds the layers read in full up
    // to there.
    if (!complete(r)) continue;
    auto real = [&](std::size_t item) {
      // An item passed over in the entry counts as 0.
      const Field* f = field_of(r, item);
      return f != nullptr ? f->r : 0.0f;
    };
    switch (r.statement) {
      case 114:
        m.title1 = std::string(recio::trim_blanks(r.fields[0].t));
        break;
      case 123:
        m.title2 = std::string(recio::trim_blanks(r.fields[0].t));
        break;
      case 163:
        m.halfspace_vs = real(0);
        m.halfspace_density = real(1);
        break;
      case 185:
        // The number is taken before the layer is added, so the first layer is 1. The damping here
        // is the model's own and may be replaced below.
        m.layers.push_back(Layer{static_cast<int>(m.layers.size()) + 1, r.records[0].line, real(0), real(1),
                                 real(2), real(3)});
        break;
      default:
        break;
    }
  }
  // The damping as the output file has it (section 8 may replace the model's).
  std::size_t layer = 0;
  // Needs the layers from the loop above. The value is taken from what was written, so the rule of
  // section 8 is not repeated here; a layer whose damping was not written before a stop keeps the
  // one from the model.
  for (const Written& w : c.written) {
    if (w.statement != 192) continue;
    if (w.item == 0) ++layer;
    // The bounds test keeps a written line without a matching layer in the model from indexing
    // outside the list.
    if (w.item == 4 && layer >= 1 && layer <= m.layers.size()) m.layers[layer - 1].damping = w.r;
  }
  return m;
}

}  // namespace stackgen::check
