// The finder of the check's warnings (check/check.h): one pass over what was collected, each kind of
// statement handed to the checks of its file: control_warnings.cpp (names, titles, free-form entries),
// model_warnings.cpp (fixed-column lines, their values, model lines never read), warnings.cpp (the
// dispatch, and the values that do not fit the output file's columns). Internal to check/.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/check.h"
#include "site/units_check.h"

namespace stackgen::check::finding {

using stackgen::Stmt;

// Plausible values in the units the output file's columns take: Vs in km/s, density in g/cm3.
inline constexpr float kMaxVs = static_cast<float>(sitecalc::kVsKmPerSecondMax);
inline constexpr float kMinVs = static_cast<float>(sitecalc::kVsKmPerSecondMin);
inline constexpr float kMinDensity = static_cast<float>(sitecalc::kDensityGPerCm3Min);
inline constexpr float kMaxDensity = static_cast<float>(sitecalc::kDensityGPerCm3Max);
inline constexpr std::string_view kMaxVsText = "10", kMinVsText = "0.03", kMinDensityText = "1.0",
                                  kMaxDensityText = "5.0";
// The lengths a name entry and a title are read into: the program's variables.
inline constexpr std::size_t kNameLength = field_info(stackgen::Field::ModelName).length;
inline constexpr std::size_t kTitleLength = field_info(stackgen::Field::FirstTitle).length;
static_assert(field_info(stackgen::Field::OutputName).length == kNameLength &&
              field_info(stackgen::Field::SecondTitle).length == kTitleLength);

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_separator(char c) { return is_blank(c) || c == ',' || c == '/'; }

inline std::string plural(std::size_t n, std::string_view one) {
  return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

// Whether a statement's READ went through: every field seen was stored, and a formatted READ saw
// all its fields (a free-form one may end early with a slash or pass over nulls).
inline bool complete(const Read& r) {
  if (r.entry == nullptr || !r.entry->reads() || fields_in(*r.entry) == 0 || !r.own()) return false;
  for (const Field& f : r.fields)
    if (!f.stored) return false;
  return r.list || r.fields.size() == fields_in(*r.entry);
}

// Whether the statement reads fixed columns: a formatted READ of numbers.
inline bool is_fixed_columns(const Read& r) {
  return r.entry != nullptr && r.entry->action == stackgen::Action::Read && fields_in(*r.entry) > 0 &&
         field_info(r.entry->fields[0]).length == 0;
}

// The implied decimals of item `item` of the statement (-1: none).
inline int decimals_of(const Read& r, std::size_t item) {
  return r.entry != nullptr && item < fields_in(*r.entry) ? field_info(r.entry->fields[item]).decimals : -1;
}

inline const Field* field_of(const Read& r, std::size_t item) {
  // Each item once, in order (Read::fields): mostly, as in every complete formatted READ, item k is
  // field k.
  if (item < r.fields.size() && r.fields[item].item == item) return &r.fields[item];
  for (const Field& f : r.fields)
    if (f.item == item) return &f;
  return nullptr;
}

// "the layer count (columns 34-37)"
inline std::string field_place(const Read& r, const Field& f) {
  return "the " + std::string(r.item_name(f.item)) + " (columns " + columns_text(f.start, f.width) + ")";
}

// "1000 from \"1000\"", "0 from a blank field"
inline std::string read_as(const Field& f) {
  if (f.text.find_first_not_of(' ') == std::string::npos) return field_value(f) + " from a blank field";
  return field_value(f) + " from " + quoted(f.text);
}

class Finder {
 public:
  explicit Finder(const Collected& c) : c_(c) {}

  std::vector<Warning> run();

 private:
  // A warning at column0 (from 0) of `rec`, with its stable code ("tab-in-line"): check::Warning::code.
  void add(std::string_view code, const Record& rec, std::size_t column0, const std::string& text);

  void name_cut(const Read& r);

  // Text after a name is part of it: `out.txt   ! the output` names a file of that whole name.
  void name_with_note(const Read& r);

  void title_cut(const Read& r);

  void free_form(const Read& r);

  static bool number_like(std::string_view t);

  // "3 from \"3\" and 0 from \"0\""
  static std::string values_read(const Read& r);

  // Warns of a tab in a fixed-column line and of characters in the columns its format passes over;
  // returns whether the line holds a tab (whose warning then names the values read).
  bool warn_columns(const Read& r);

  // The columns [a, b) passed over between `prev` and `next` (either may be absent).
  void gap(const Read& r, const Record& rec, std::size_t a, std::size_t b, const Field* prev,
           const Field* next);

  void tab_in_line(const Read& r);

  // A real in fixed columns written without a decimal point takes d implied decimals: 20 in E10.3
  // is 0.02. The guide asks for a point in every real field; a field without one is nearly always a
  // value meant as written.
  void implied_decimals(const Read& r, std::size_t item, int d);

  void positive(const Read& r, std::size_t item);

  // A real read as an infinity or NaN ("Inf", "NaN", "1e99" in a field of a float) outside the layer
  // lines and section 8, whose values the site's check looks at (value-not-finite, damping-not-finite,
  // override-not-finite): the conversion writes it into the output file as it is.
  void not_finite(const Read& r);

  void plausible_vs(const Read& r, std::size_t item);

  void plausible_density(const Read& r, std::size_t item);

  void unread_lines();

  void model_not_read();

  const Read* last_read(Stmt statement) const;

  const Read* nth_read(Stmt statement, int n) const;

  // The last READ of the statement's own that read `field`, and the field's item there.
  std::pair<const Read*, std::size_t> last_reading(stackgen::Field field) const;

  void asterisks();

  const Collected& c_;
  std::vector<Warning> out_;
  // What a warning's text begins with: "layer N" (on a layer line, N where_layer_), else where_
  // ("model line 5"). Kept as parts, so that a statement without a warning builds no text.
  std::string_view where_;
  bool on_layer_ = false;
  int where_layer_ = 0;
  void set_where(const Read& r, int layer) {
    on_layer_ = r.is(Stmt::Layer);
    where_layer_ = layer;
    where_ = r.entry->where;
  }
  int layer_ = kNoLayer;
};

}  // namespace stackgen::check::finding
