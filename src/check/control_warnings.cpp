// The warnings of the control file's entries: a name or a title longer than its variable, a note
// after a name, the values of a free-form entry that are not read or come from the next line.
#include "check/finder.h"
#include "recio/names.h"

namespace stackgen::check::finding {

using stackgen::Stmt;

// Beyond column kNameLength a non-blank must stand for a warning, so trailing blanks alone pass.
// The record's text ends at kKeptColumns, and rec.more tells of non-blanks past that. Reads
// r.fields[0] without a check: the READ handed in must have seen its name field.
void Finder::name_cut(const Read& r) {
  const Record& rec = r.records.front();
  if (!rec.more &&
      (rec.text.size() <= kNameLength || rec.text.find_first_not_of(' ', kNameLength) == std::string::npos))
    return;
  // rec.length is the length of the whole record, so the count of bytes cut stays right where the
  // kept text is shorter.
  add("name-too-long", rec, kNameLength,
      "the " + std::string(r.item_name(0)) + " is longer than " + std::to_string(kNameLength) +
          " bytes and is cut: " + field_value(r.fields[0]) + " is used, " +
          quoted(std::string_view(rec.text).substr(kNameLength), rec.length - kNameLength) +
          " is not; give a shorter name (a relative name counts from the current directory)");
}

// Text after a name is part of it: `out.txt   ! the output` names a file of that whole name.
void Finder::name_with_note(const Read& r) {
  if (r.fields.empty() || !r.fields[0].stored) return;
  const std::string name(recio::trim_blanks(r.fields[0].t));
  // `out.txt   ! the output` gives at = 7 and note = 10, and name[10] is '!'. A name such as `my
  // file.txt` goes on with neither '!' nor '|' and passes.
  const std::size_t at = name.find_first_of(" \t");
  if (at == std::string::npos) return;
  const std::size_t note = name.find_first_not_of(" \t", at);
  if (note == std::string::npos || (name[note] != '!' && name[note] != '|')) return;
  const Record& rec = r.records.front();
  // note is an offset in the trimmed name; adding the name's place in the record makes it a column
  // of the record.
  add("name-with-note", rec, rec.text.find(name) + note,
      "the " + std::string(r.item_name(0)) + " " + quoted(name) + " goes on after a blank with '" +
          name[note] + "': the whole line is the name, a note included; write the name alone on its line");
}

// The same test as name_cut, with the title's length; no field is looked at, so the record alone
// decides.
void Finder::title_cut(const Read& r) {
  const Record& rec = r.records.front();
  if (!rec.more &&
      (rec.text.size() <= kTitleLength || rec.text.find_first_not_of(' ', kTitleLength) == std::string::npos))
    return;
  add("title-too-long", rec, kTitleLength,
      "the " + std::string(r.item_name(0)) + " is longer than " + std::to_string(kTitleLength) +
          " bytes and is cut: " +
          quoted(std::string_view(rec.text).substr(kTitleLength), rec.length - kTitleLength) +
          " is not copied; shorten the title");
}

// Three separate looks at one entry, which may each warn: text left after the last value, items
// given no value, and an entry that ran over several lines. r.stop is an offset in the last
// record, so the leftover is sought there.
void Finder::free_form(const Read& r) {
  const Record& last = r.records.back();
  const std::string_view s = last.text;
  // What follows a slash is a remark by the rules of list-directed input, and without a field
  // there is no last value to name.
  if (!r.slash && !r.fields.empty()) {
    const Field& value = r.fields.back();
    std::size_t p = r.stop;
    // For a one-value entry `0,18` the stop is at 1, between '0' and '1': 0 was read, rest is
    // "18", and 0.18 is proposed.
    if (p < s.size() && s[p] == ',' && p > 0 && is_digit(s[p - 1]) && p + 1 < s.size() &&
        is_digit(s[p + 1])) {
      std::size_t e = p + 1;
      while (e < s.size() && !is_separator(s[e])) ++e;
      const std::string rest(s.substr(p + 1, e - p - 1));
      add("comma-between-digits", last, p,
          "a comma between digits (" + quoted(std::string(value.text) + "," + rest) + ") ends a value: the " +
              std::string(r.item_name(value.item)) + " was read as " + read_as(value) + " and " +
              quoted(rest) + " is not read; write a decimal point: " + std::string(value.text) + "." + rest);
    } else {
      while (p < s.size() && is_blank(s[p])) ++p;
      // One comma may separate the leftover from the last value. A second comma or a slash leaves
      // the token empty, which number_like refuses.
      if (p < s.size() && s[p] == ',') ++p;
      while (p < s.size() && is_blank(s[p])) ++p;
      std::size_t e = p;
      while (e < s.size() && !is_separator(s[e])) ++e;
      const std::string token(s.substr(p, e - p));
      // A word after the values passes as a remark. In a two-value entry `0,18 0,25` is read as 0
      // and 18, and the "0" at offset 5 is the extra value.
      if (number_like(token)) {
        add("extra-value", last, p,
            "the entry takes " + plural(fields_in(*r.entry), "value") + ", but " + quoted(token) +
                " follows and is not read (read: " + values_read(r) +
                "); remove the extra value, or write a decimal point where a comma separates digits");
      }
    }
  }
  // Sections 5 and 6 written with no value ("/", "3*", ","): the items keep 0, and the run writes 0.
  // (Section 8's override is the damping's own finding: site_damping.cpp.)
  if (r.is(Stmt::Pair1) || r.is(Stmt::Parameter2)) {
    for (std::size_t i = 0; i < fields_in(*r.entry); ++i) {
      if (!r.unset(i)) continue;
      // Both ends count: a = 0 and b = 1 quote two characters. Each item without a value gets its
      // own warning at the same column.
      const auto [a, b] = r.written_span();
      add("value-missing", last, a,
          "the entry " + quoted(s.substr(a, b + 1 - a)) + " gives no value for the " +
              std::string(r.item_name(i)) +
              " (a slash ends the entry, an empty value or n* gives none), so it keeps 0 and the run "
              "writes 0; write the value");
    }
  }
  if (r.records.size() > 1) {
    // The warning stands at the first line, the one to be mended, and names the last line read.
    const Record& first = r.records.front();
    add("entry-continued", first, 0,
        "the entry's line holds too few values, so line " + std::to_string(last.line) +
            " was read for the rest (read: " + values_read(r) + "); keep all values of an entry on its line");
  }
}

// Judges the beginning alone: a digit, or at most one sign and then one point before a digit.
// "-.5" and "3abc" pass; "-", "+." and "--1" do not.
bool Finder::number_like(std::string_view t) {
  if (t.empty()) return false;
  if (is_digit(t[0])) return true;
  if (t[0] == '+' || t[0] == '-') t.remove_prefix(1);
  if (!t.empty() && t[0] == '.') t.remove_prefix(1);
  return !t.empty() && is_digit(t[0]);
}

// "3 from \"3\" and 0 from \"0\""
std::string Finder::values_read(const Read& r) {
  std::string s;
  // Named by f.item, not by its position here: an item passed over has no field, so the two can
  // differ.
  for (const Field& f : r.fields) {
    if (!s.empty()) s += ", ";
    s += std::string(r.item_name(f.item)) + " " + read_as(f);
  }
  return s.empty() ? "no value" : s;
}

}  // namespace stackgen::check::finding
