// The check's findings: the warnings in what the conversion read and wrote, the diagnostic that
// would stop it at its place in the user's file, and the model as the output file would hold it.
// Pure functions over what was collected.
#include <algorithm>
#include <charconv>
#include <map>
#include <tuple>
#include <utility>

#include "check/check.h"
#include "recio/names.h"

namespace stackgen::check {
namespace {

using stackgen::Stmt;

// Plausible values in the units the output file's columns take: Vs in km/s, density in g/cm3.
constexpr float kMaxVs = 10.0f;
constexpr float kMinDensity = 1.0f;
constexpr float kMaxDensity = 5.0f;
constexpr std::string_view kMaxVsText = "10", kMinDensityText = "1.0", kMaxDensityText = "5.0";
// The lengths a name entry and a title are read into: the program's variables.
constexpr std::size_t kNameLength = field_info(stackgen::Field::ModelName).length;
constexpr std::size_t kTitleLength = field_info(stackgen::Field::FirstTitle).length;
static_assert(field_info(stackgen::Field::OutputName).length == kNameLength &&
              field_info(stackgen::Field::SecondTitle).length == kTitleLength);

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_separator(char c) { return is_blank(c) || c == ',' || c == '/'; }

std::string plural(std::size_t n, std::string_view one) {
  return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

// Whether a statement's READ went through: every field seen was stored, and a formatted READ saw
// all its fields (a free-form one may end early with a slash or pass over nulls).
bool complete(const Read& r) {
  if (r.entry == nullptr || !r.entry->reads() || r.entry->field_count() == 0 || !r.own()) return false;
  for (const Field& f : r.fields)
    if (!f.stored) return false;
  return r.list || r.fields.size() == r.entry->field_count();
}

// Whether the statement reads fixed columns: a formatted READ of numbers.
bool is_fixed_columns(const Read& r) {
  return r.entry != nullptr && r.entry->action == stackgen::Action::Read && r.entry->field_count() > 0 &&
         field_info(r.entry->fields[0]).length == 0;
}

// The implied decimals of item `item` of the statement (-1: none).
int decimals_of(const Read& r, std::size_t item) {
  return r.entry != nullptr && item < r.entry->field_count() ? field_info(r.entry->fields[item]).decimals
                                                             : -1;
}

const Field* field_of(const Read& r, std::size_t item) {
  for (const Field& f : r.fields)
    if (f.item == item) return &f;
  return nullptr;
}

// "the layer count (columns 34-37)"
std::string field_place(const Read& r, const Field& f) {
  return "the " + std::string(r.item_name(f.item)) + " (columns " + columns_text(f.start, f.width) + ")";
}

// "1000 from \"1000\"", "0 from a blank field"
std::string read_as(const Field& f) {
  if (f.text.find_first_not_of(' ') == std::string::npos) return field_value(f) + " from a blank field";
  return field_value(f) + " from " + quoted(f.text);
}

class Finder {
 public:
  explicit Finder(const Collected& c) : c_(c) {}

  std::vector<Warning> run() {
    int layers = 0;
    for (const Read& r : c_.reads) {
      if (r.entry == nullptr) continue;  // a READ of no statement in the table: nothing to say
      if (r.is(Stmt::Layer)) ++layers;
      layer_ = r.is(Stmt::Layer) ? layers : r.is(Stmt::ModelHead) ? kHalfspace : kNoLayer;
      where_ = r.is(Stmt::Layer) ? "layer " + std::to_string(layers) : std::string(r.entry->where);
      if (!complete(r)) {
        // The READ that stops the conversion: its diagnostic is the report's end; a tab in its line
        // is the likely cause and is said here.
        if (is_fixed_columns(r) && !r.records.empty()) tab_in_line(r);
        continue;
      }
      if (r.entry->action == stackgen::Action::ReadList) {
        free_form(r);
      } else if (!is_fixed_columns(r)) {  // a name or a title
        if (field_info(r.entry->fields[0]).length == kNameLength) {
          name_cut(r);
          name_with_note(r);
        } else {
          title_cut(r);
        }
      } else if (!fixed_columns(r)) {
        // A line with a tab has its values in its warning; those of each field would repeat them.
        for (std::size_t i = 0; i < r.entry->field_count(); ++i)
          if (const int d = decimals_of(r, i); d >= 0) implied_decimals(r, i, d);
        for (std::size_t i = 0; i < r.entry->field_count(); ++i) {
          const stackgen::Field f = r.entry->fields[i];
          if (f == stackgen::Field::HalfspaceVs || f == stackgen::Field::HalfspaceDensity ||
              f == stackgen::Field::Thickness || f == stackgen::Field::Vs || f == stackgen::Field::Density)
            positive(r, i);
          if (f == stackgen::Field::HalfspaceVs || f == stackgen::Field::Vs) plausible_vs(r, i);
          if (f == stackgen::Field::HalfspaceDensity || f == stackgen::Field::Density)
            plausible_density(r, i);
        }
      }
    }
    layer_ = kNoLayer;
    unread_lines();
    asterisks();
    return std::move(out_);
  }

 private:
  void add(const Record& rec, std::size_t column0, const std::string& text) {
    out_.push_back(Warning{rec.file, rec.line, column0 + 1, where_ + ": " + text, layer_, {}});
  }

  // ---- The name entries ------------------------------------------------------------------------

  void name_cut(const Read& r) {
    const Record& rec = r.records.front();
    if (!rec.more &&
        (rec.text.size() <= kNameLength || rec.text.find_first_not_of(' ', kNameLength) == std::string::npos))
      return;
    add(rec, kNameLength,
        "the " + std::string(r.item_name(0)) + " is longer than " + std::to_string(kNameLength) +
            " characters and is cut: " + field_value(r.fields[0]) + " is used, " +
            quoted(std::string_view(rec.text).substr(kNameLength), rec.length - kNameLength) +
            " is not; give a shorter name (a relative name counts from the current directory)");
  }

  // Text after a name is part of it: `out.txt   ! the output` names a file of that whole name.
  void name_with_note(const Read& r) {
    if (r.fields.empty() || !r.fields[0].stored) return;
    const std::string name(recio::trim_blanks(r.fields[0].t));
    const std::size_t at = name.find_first_of(" \t");
    if (at == std::string::npos) return;
    const std::size_t note = name.find_first_not_of(" \t", at);
    if (note == std::string::npos || (name[note] != '!' && name[note] != '|')) return;
    const Record& rec = r.records.front();
    add(rec, rec.text.find(name) + note,
        "the " + std::string(r.item_name(0)) + " " + quoted(name) + " goes on after a blank with '" +
            name[note] + "': the whole line is the name, a note included; write the name alone on its line");
  }

  void title_cut(const Read& r) {
    const Record& rec = r.records.front();
    if (!rec.more && (rec.text.size() <= kTitleLength ||
                      rec.text.find_first_not_of(' ', kTitleLength) == std::string::npos))
      return;
    add(rec, kTitleLength,
        "the " + std::string(r.item_name(0)) + " is longer than " + std::to_string(kTitleLength) +
            " characters and is cut: " +
            quoted(std::string_view(rec.text).substr(kTitleLength), rec.length - kTitleLength) +
            " is not copied; shorten the title");
  }

  // ---- Free-form entries ----------------------------------------------------------------------

  void free_form(const Read& r) {
    const Record& last = r.records.back();
    const std::string& s = last.text;
    if (!r.slash && !r.fields.empty()) {
      const Field& value = r.fields.back();
      std::size_t p = r.stop;
      if (p < s.size() && s[p] == ',' && p > 0 && is_digit(s[p - 1]) && p + 1 < s.size() &&
          is_digit(s[p + 1])) {
        std::size_t e = p + 1;
        while (e < s.size() && !is_separator(s[e])) ++e;
        const std::string rest = s.substr(p + 1, e - p - 1);
        add(last, p,
            "a comma between digits (" + quoted(value.text + "," + rest) + ") ends a value: the " +
                std::string(r.item_name(value.item)) + " was read as " + read_as(value) + " and " +
                quoted(rest) + " is not read; write a decimal point: " + value.text + "." + rest);
      } else {
        while (p < s.size() && is_blank(s[p])) ++p;
        if (p < s.size() && s[p] == ',') ++p;
        while (p < s.size() && is_blank(s[p])) ++p;
        std::size_t e = p;
        while (e < s.size() && !is_separator(s[e])) ++e;
        const std::string token = s.substr(p, e - p);
        if (number_like(token)) {
          add(last, p,
              "the entry takes " + plural(r.entry->field_count(), "value") + ", but " + quoted(token) +
                  " follows and is not read (read: " + values_read(r) +
                  "); remove the extra value, or write a decimal point where a comma separates digits");
        }
      }
    }
    if (r.records.size() > 1) {
      const Record& first = r.records.front();
      add(first, 0,
          "the entry's line holds too few values, so line " + std::to_string(last.line) +
              " was read for the rest (read: " + values_read(r) +
              "); keep all values of an entry on its line");
    }
  }

  static bool number_like(std::string_view t) {
    if (t.empty()) return false;
    if (is_digit(t[0])) return true;
    if (t[0] == '+' || t[0] == '-') t.remove_prefix(1);
    if (!t.empty() && t[0] == '.') t.remove_prefix(1);
    return !t.empty() && is_digit(t[0]);
  }

  // "3 from \"3\" and 0 from \"0\""
  static std::string values_read(const Read& r) {
    std::string s;
    for (const Field& f : r.fields) {
      if (!s.empty()) s += ", ";
      s += std::string(r.item_name(f.item)) + " " + read_as(f);
    }
    return s.empty() ? "no value" : s;
  }

  // ---- Fixed columns ---------------------------------------------------------------------------

  // Whether the line holds a tab.
  bool fixed_columns(const Read& r) {
    const Record& rec = r.records.front();
    const std::string& s = rec.text;
    const std::size_t tab = s.find('\t');
    if (tab != std::string::npos) {
      std::string fields;
      std::string values;
      for (const Field& f : r.fields) {
        fields += (fields.empty() ? "" : ", ") + columns_text(f.start, f.width);
        values += (values.empty() ? "" : ", ") + std::string(r.item_name(f.item)) + " " + field_value(f);
      }
      add(rec, tab,
          "a tab in a fixed-column line: a tab is one column, so the values do not stand in the columns "
          "they seem to (read: " +
              values + "); replace the tabs by blanks and write each value in its columns (" + fields + ")");
    }
    // The columns the format passes over: before, between and after the fields.
    std::size_t a = 0;
    const Field* prev = nullptr;
    for (const Field& f : r.fields) {
      gap(r, rec, a, f.start, prev, &f);
      a = f.start + f.width;
      prev = &f;
    }
    gap(r, rec, a, std::max(a, s.size()), prev, nullptr);
    return tab != std::string::npos;
  }

  // The columns [a, b) passed over between `prev` and `next` (either may be absent).
  void gap(const Read& r, const Record& rec, std::size_t a, std::size_t b, const Field* prev,
           const Field* next) {
    if (b <= a) return;
    const std::string& s = rec.text;
    auto holds = [&](std::size_t col) { return col < s.size() && !is_blank(s[col]); };
    auto shown = [&](std::size_t col) { return "'" + std::string(1, s[col]) + "'"; };
    if (b - a == 1 && next != nullptr) {  // one column, before a field or between two
      if (!holds(a)) return;
      std::string text = "column " + std::to_string(a + 1) + " is passed over ";
      text += prev != nullptr ? "between " + field_place(r, *prev) + " and " + field_place(r, *next)
                              : "before " + field_place(r, *next);
      text += ", but it holds " + shown(a) + "; read: ";
      if (prev != nullptr) text += std::string(r.item_name(prev->item)) + " " + read_as(*prev) + ", ";
      text += std::string(r.item_name(next->item)) + " " + read_as(*next);
      text += "; write each value inside its columns";
      add(rec, a, text);
      return;
    }
    if (prev != nullptr && holds(a) && holds(a - 1)) {
      add(rec, a,
          field_place(r, *prev) + " runs on into column " + std::to_string(a + 1) + " (" + shown(a) +
              "), which is passed over: it was read as " + read_as(*prev) + "; write it inside columns " +
              columns_text(prev->start, prev->width) + ", ending in column " +
              std::to_string(prev->start + prev->width));
    }
    if (next != nullptr && holds(b - 1) && holds(b)) {
      add(rec, b - 1,
          field_place(r, *next) + " begins in column " + std::to_string(b) + " (" + shown(b - 1) +
              "), which is passed over: it was read as " + read_as(*next) + "; write it inside columns " +
              columns_text(next->start, next->width));
    }
  }

  void tab_in_line(const Read& r) {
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
    if (f == nullptr || f->kind != recio::InItem::Real || f->r == 0.0f) return;
    const std::string& t = f->text;
    if (t.find('.') != std::string::npos || t.find_first_of("0123456789") == std::string::npos) return;
    const std::string written(recio::trim_blanks(t));
    add(r.records[f->record], f->start,
        field_place(r, *f) + " " + quoted(t) + " has no decimal point, so it is read with " +
            std::to_string(d) + " implied decimal" + (d == 1 ? "" : "s") + ": " + number_text(f->r) +
            "; write the decimal point (\"" + written + ".\" if " + written + " is meant)");
  }

  void positive(const Read& r, std::size_t item) {
    const Field* f = field_of(r, item);
    if (f == nullptr || f->r > 0.0f) return;
    const bool blank = f->text.find_first_not_of(' ') == std::string::npos;
    const std::string what = blank          ? "is blank (read as 0)"
                             : f->r == 0.0f ? "is 0 (" + quoted(f->text) + ")"
                                            : "is not above 0: " + read_as(*f);
    add(r.records[f->record], f->start,
        field_place(r, *f) + " " + what + "; write a value above 0 with a decimal point in these columns");
  }

  void plausible_vs(const Read& r, std::size_t item) {
    const Field* f = field_of(r, item);
    if (f == nullptr || !(f->r > kMaxVs)) return;
    add(r.records[f->record], f->start,
        "the " + std::string(r.item_name(item)) + " " + read_as(*f) + " is above " + std::string(kMaxVsText) +
            ": not plausible in km/s, the unit the output takes Vs in; if it is in "
            "m/s, write " +
            number_text(f->r / 1000.0f));
  }

  void plausible_density(const Read& r, std::size_t item) {
    const Field* f = field_of(r, item);
    if (f == nullptr || !(f->r > 0.0f) || (f->r >= kMinDensity && f->r <= kMaxDensity)) return;
    std::string text = "the " + std::string(r.item_name(item)) + " " + read_as(*f) + " is " +
                       (f->r < kMinDensity ? "below " + std::string(kMinDensityText)
                                           : "above " + std::string(kMaxDensityText)) +
                       ": not plausible in g/cm3, the unit the output takes density in";
    text += f->r > kMaxDensity ? "; if it is in kg/m3, write " + number_text(f->r / 1000.0f)
                               : "; check its columns and its decimal point";
    add(r.records[f->record], f->start, text);
  }

  // ---- Model lines never read ------------------------------------------------------------------

  void unread_lines() {
    if (c_.unread.count == 0) return;
    const Read* count = last_read(Stmt::LayerCount);
    if (count == nullptr || !complete(*count)) return;
    const Field& f = count->fields[0];
    const Record first{c_.unread.file, c_.unread.first, "", 0, false};
    const bool one = c_.unread.count == 1;
    const std::string lines =
        plural(c_.unread.count, "line") +
        (one ? " (line " + std::to_string(first.line) + ")"
             : " (lines " + std::to_string(first.line) + "-" + std::to_string(c_.unread.last) + ")");
    const std::string follow = one ? " follows" : " follow";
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

  const Read* last_read(Stmt statement) const {
    const Read* found = nullptr;
    for (const Read& r : c_.reads)
      if (r.is(statement) && r.own()) found = &r;
    return found;
  }

  const Read* nth_read(Stmt statement, int n) const {
    for (const Read& r : c_.reads)
      if (r.is(statement) && --n == 0) return &r;
    return nullptr;
  }

  // The last READ of the statement's own that read `field`, and the field's item there.
  std::pair<const Read*, std::size_t> last_reading(stackgen::Field field) const {
    for (auto it = c_.reads.rbegin(); it != c_.reads.rend(); ++it) {
      if (it->entry == nullptr || !it->own() || !it->entry->reads()) continue;
      for (std::size_t i = 0; i < it->entry->field_count(); ++i)
        if (it->entry->fields[i] == field) return {&*it, i};
    }
    return {nullptr, 0};
  }

  void asterisks() {
    int layer = 0;
    for (const Written& w : c_.written) {
      if (w.entry == nullptr || w.item >= w.entry->field_count()) continue;
      const stackgen::Field written = w.entry->fields[w.item];
      if (written == stackgen::Field::LayerNumber) ++layer;
      if (w.kind == recio::OutItem::Text || w.text.find_first_not_of('*') != std::string::npos) continue;
      // The field read that the value written comes from (program/stackgen.cpp): the same field, but
      // for the third value (the override when it is above 0) and the damping written (the override
      // unless it is negative), and a layer's fields come from that layer's line.
      const Read* r = nullptr;
      std::size_t item = 0;
      switch (written) {
        case stackgen::Field::LayerNumber:
          break;
        case stackgen::Field::ThirdValue: {
          const auto [pair, at] = last_reading(stackgen::Field::ThirdValueOverride);
          const Field* override_field = pair != nullptr ? field_of(*pair, at) : nullptr;
          std::tie(r, item) = override_field != nullptr && override_field->r > 0.0f
                                  ? std::pair{pair, at}
                                  : last_reading(stackgen::Field::ThirdValue);
          break;
        }
        case stackgen::Field::DampingWritten: {
          const auto [damping, at] = last_reading(stackgen::Field::DampingOverride);
          const Field* d = damping != nullptr ? field_of(*damping, at) : nullptr;
          if (damping != nullptr && !(d != nullptr && d->r < 0.0f)) {
            std::tie(r, item) = std::pair{damping, at};
          } else {
            r = nth_read(Stmt::Layer, layer);
            item = 3;
            if (r != nullptr)
              for (std::size_t i = 0; i < r->entry->field_count(); ++i)
                if (r->entry->fields[i] == stackgen::Field::Damping) item = i;
          }
          break;
        }
        case stackgen::Field::Thickness:
        case stackgen::Field::Vs:
        case stackgen::Field::Density:
          r = nth_read(Stmt::Layer, layer);
          if (r != nullptr)
            for (std::size_t i = 0; i < r->entry->field_count(); ++i)
              if (r->entry->fields[i] == written) item = i;
          break;
        default:
          std::tie(r, item) = last_reading(written);
          break;
      }
      if (r == nullptr || r->records.empty()) continue;
      const Field* f = field_of(*r, item);
      layer_ = r->is(Stmt::Layer) ? layer : r->is(Stmt::ModelHead) && item < 2 ? kHalfspace : kNoLayer;
      where_ = r->is(Stmt::Layer) ? "layer " + std::to_string(layer) : std::string(r->entry->where);
      const std::string value = f != nullptr ? "the " + std::string(r->item_name(item)) + " " + read_as(*f)
                                             : "the " + std::string(r->item_name(item));
      const std::string output = c_.output.empty() ? "the output file" : c_.output;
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
  const std::size_t a = f.t.find_first_not_of(' ');
  return quoted(a == std::string::npos ? ""
                                       : std::string_view(f.t).substr(a, f.t.find_last_not_of(' ') - a + 1));
}

std::string quoted(std::string_view text) { return quoted(text, text.size()); }

std::string quoted(std::string_view text, std::size_t length) {
  const bool cut = length > kQuotedLength;
  if (cut) text = text.substr(0, kQuotedLength);
  std::string s = "\"";
  for (const char c : text) {
    if (c == '\t') {
      s += "\\t";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      constexpr char kHex[] = "0123456789abcdef";
      s += "\\x";
      s += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
      s += kHex[static_cast<unsigned char>(c) & 0xf];
    } else {
      s += c;
    }
  }
  return s + (cut ? "\"... (" + std::to_string(length) + " characters)" : "\"");
}

std::string columns_text(std::size_t start, std::size_t width) {
  if (width <= 1) return std::to_string(start + 1);
  return std::to_string(start + 1) + "-" + std::to_string(start + width);
}

std::vector<Warning> warnings(const Collected& c) {
  std::vector<Warning> found = Finder(c).run();
  // In the order of the files as the conversion reads them, then by line and column.
  std::vector<std::string> files;
  for (const Read& r : c.reads)
    for (const Record& rec : r.records)
      if (std::find(files.begin(), files.end(), rec.file) == files.end()) files.push_back(rec.file);
  auto rank = [&](const Warning& w) { return std::find(files.begin(), files.end(), w.file) - files.begin(); };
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

using stackgen::Stmt;

const Read* last_read_of(const Collected& c, Stmt statement) {
  const Read* found = nullptr;
  for (const Read& r : c.reads)
    if (r.is(statement) && r.own() && !r.records.empty()) found = &r;
  return found;
}

// The record shown under a stop, with a caret under a column (a tab shown as a blank, so that the
// caret stands under its character).
std::vector<std::string> record_and_caret(std::string_view record, std::size_t column0) {
  std::string shown(record);
  std::replace(shown.begin(), shown.end(), '\t', ' ');
  return {shown, std::string(column0, ' ') + "^"};
}

}  // namespace

std::optional<Warning> stop_of(const Collected& c) {
  using recio::Diagnostic;
  if (!c.stop) return std::nullopt;
  const Stop& s = *c.stop;
  const recio::Diagnostic& d = s.ended.diagnostic;
  const int statement = s.ended.statements.empty() ? 0 : s.ended.statements.back();
  const StatementEntry* stopped = find_statement(statement);
  auto stopped_at = [&](Stmt id) { return stopped != nullptr && stopped->id == id; };
  const int number = d.number();
  const std::string message = d.message_lines().front() + " (diagnostic " + std::to_string(number) +
                              ", status " + std::to_string(s.ended.status) + ")";
  std::string where =
      stopped != nullptr ? std::string(stopped->where) : "statement " + std::to_string(statement);
  // The unit the output file was opened on (none before its OPEN).
  int output_unit = recio::Io::kStdin;
  for (const Named& n : c.named)
    if (n.entry != nullptr && n.entry->id == Stmt::OutputOpen) output_unit = n.unit;
  const bool on_output = d.unit() == output_unit && output_unit != recio::Io::kStdin;

  Warning w;
  w.file = c.control;
  // At the entry of the control file that names the file the failure concerns.
  auto at_entry = [&](Stmt named_by, const std::string& text) {
    const Read* r = last_read_of(c, named_by);
    const StatementEntry& e = entry(named_by);
    w.text = std::string(e.where) + ", " + std::string(field_info(e.fields[0]).name);
    if (r != nullptr) {
      w.file = r->records[0].file;
      w.line = r->records[0].line;
      if (!r->fields.empty() && r->fields[0].stored) {
        // A blank entry's name was answered at the prompt of the OPEN that follows it: that name.
        const Stmt open = named_by == Stmt::OutputName ? Stmt::OutputOpen : Stmt::ModelOpen;
        const Named* answer = nullptr;
        for (const Named& n : c.named)
          if (n.entry != nullptr && n.entry->id == open && n.answered) answer = &n;
        if (answer != nullptr && recio::trim_blanks(r->fields[0].t).empty()) {
          w.text += " " + quoted(answer->name) + " (answered at the prompt)";
        } else {
          w.text += " " + field_value(r->fields[0]);
        }
      }
    }
    w.text += ": " + text;
  };
  const bool model_stage = stopped != nullptr && stopped->file == FileKind::Model && !on_output;
  const bool created = std::find(c.created.begin(), c.created.end(), s.file) != c.created.end();
  const bool no_file =
      number == Diagnostic::kDirectoryNumber || (s.line == 0 && number == Diagnostic::kSystemCallNumber);

  if (stopped_at(Stmt::NoControlFile)) {
    w.text = message;
  } else if (stopped_at(Stmt::ControlExists)) {
    w.text = "the name is not valid for a control file: " + message;
  } else if (d.unit() == recio::Io::kStdin) {
    at_entry(stopped_at(Stmt::ModelOpen) ? Stmt::ModelName : Stmt::OutputName,
             "the entry is blank, so the name was asked for at the console: " + message);
  } else if (on_output || stopped_at(Stmt::OutputOpen)) {
    at_entry(Stmt::OutputName, message);
  } else if (model_stage && (stopped_at(Stmt::ModelOpen) || no_file)) {
    at_entry(Stmt::ModelName, message);
  } else if (model_stage && s.line == 0 && number == Diagnostic::kEndOfFileNumber && created) {
    at_entry(Stmt::ModelName,
             "the model file does not exist: a run creates it empty and stops at its first line: " + message);
  } else if (s.file.empty() || no_file) {
    if (!s.file.empty()) w.file = s.file;
    w.text = where + ": " + message;
  } else {
    // A READ that failed in its record, or found none.
    w.file = s.file;
    const Read* failing = c.reads.empty() ? nullptr : &c.reads.back();
    const bool took_record = failing != nullptr && failing->statement == statement &&
                             !failing->records.empty() && failing->records.back().file == s.file &&
                             failing->records.back().line == s.line && number != Diagnostic::kEndOfFileNumber;
    if (stopped_at(Stmt::Layer)) {
      int layers = 0;
      for (const Read& r : c.reads) layers += r.is(Stmt::Layer) ? 1 : 0;
      where = "layer " + std::to_string(took_record ? layers : layers + 1);
      w.layer = took_record ? layers : layers + 1;
    }
    const Field* field = took_record && !failing->fields.empty() && !failing->fields.back().stored
                             ? &failing->fields.back()
                             : nullptr;
    if (field != nullptr) where += ", " + std::string(failing->item_name(field->item));
    if (number == Diagnostic::kEndOfFileNumber) {
      w.line = s.line + 1;
      w.text = where + ": the file ends " +
               (s.line == 0 ? std::string("before its first line") : "after line " + std::to_string(s.line)) +
               ": " + message;
    } else {
      w.line = s.line;
      std::size_t column0 = 0;
      const std::string_view record = took_record ? std::string_view(failing->records.back().text) : "";
      // The layer gives the column of an invalid character, a quote and an asterisk; a field that its
      // editor refused begins at its own.
      if (number == Diagnostic::kInvalidCharNumber || number == Diagnostic::kCharConstantNumber ||
          number == Diagnostic::kRepeatCountNumber) {
        column0 = d.position();
      } else if (field != nullptr) {
        column0 = field->start;
      }
      w.column = column0 + 1;
      w.text = where + ": " + message;
      if (took_record) w.detail = record_and_caret(record, column0);
    }
  }
  return w;
}

Model model_of(const Collected& c) {
  Model m;
  for (const Read& r : c.reads) {
    if (!complete(r)) continue;
    auto real = [&](stackgen::Field field) {
      for (std::size_t i = 0; i < r.entry->field_count(); ++i)
        if (r.entry->fields[i] == field) {
          const Field* f = field_of(r, i);
          return f != nullptr ? f->r : 0.0f;
        }
      return 0.0f;
    };
    switch (r.entry->id) {
      case Stmt::FirstTitle:
        m.title1 = std::string(recio::trim_blanks(r.fields[0].t));
        break;
      case Stmt::SecondTitle:
        m.title2 = std::string(recio::trim_blanks(r.fields[0].t));
        break;
      case Stmt::ModelHead:
        m.halfspace_vs = real(stackgen::Field::HalfspaceVs);
        m.halfspace_density = real(stackgen::Field::HalfspaceDensity);
        break;
      case Stmt::Layer:
        m.layers.push_back(Layer{static_cast<int>(m.layers.size()) + 1, r.records[0].line,
                                 real(stackgen::Field::Thickness), real(stackgen::Field::Vs),
                                 real(stackgen::Field::Density), real(stackgen::Field::Damping)});
        break;
      default:
        break;
    }
  }
  // The damping as the output file has it (section 8 may replace the model's).
  std::size_t layer = 0;
  for (const Written& w : c.written) {
    if (w.entry == nullptr || w.item >= w.entry->field_count()) continue;
    const stackgen::Field written = w.entry->fields[w.item];
    if (written == stackgen::Field::LayerNumber) ++layer;
    if (written == stackgen::Field::DampingWritten && layer >= 1 && layer <= m.layers.size())
      m.layers[layer - 1].damping = w.r;
  }
  return m;
}

}  // namespace stackgen::check
