// The passes of the site's check (internal to check/): each a function from what was read (site_input.h)
// and the findings so far to its own findings, in a file of its own:
//
//   site_encodings.cpp  UTF-16, NUL bytes, lone CRs; names and titles cut or of another encoding;
//                       characters of another encoding in a field or an entry
//   site_shifts.cpp     layer lines whose four values stand a few columns off their fields
//   site_units.cpp      Vs and density in other units, or swapped; values read as infinities
//   site_depths.cpp     the halfspace repeated as a layer, a depth column, thicknesses in feet
//   site_damping.cpp    a layer's damping and section 8's override (percent, missing, negative, high)
//   site_counts.cpp     more layer lines than the count
//   site_kinds.cpp      a model file named as the control file
//
// findings (site_findings.cpp) runs encoding_pass first (a file in UTF-16 ends the check there), then
// kind_pass (a model file as the control file ends it there too),
// then shift_pass, whose lines the later passes leave to it, then text_pass, unit_pass, depth_pass,
// damping_pass and count_pass; a pass that depends on an earlier one reads its findings by code
// ("layers-shifted", "halfspace-as-layer"), never by their text.
// Columns count from 1, as in site_input.h.
#pragma once

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check/finder.h"
#include "check/site_findings.h"
#include "program/statement_table.h"
#include "site/powers_of_ten.h"
#include "site/units_check.h"
#include "site/utf8.h"

namespace stackgen::check::site_check::pass {

// ---- Figures ------------------------------------------------------------------------------------

// Standard gravity (CGPM 1901, exact): a unit weight of 1 kN/m3 is a density of 1 / 9.80665 g/cm3.
constexpr double kGravity = 9.80665;
// 1 lb/ft3 = 0.45359237 kg / 0.028316846592 m3 = 16.018463 kg/m3 = 0.016018463 g/cm3.
constexpr double kPcf = 0.45359237 / 0.028316846592 / 1000.0;
// 1 ft = 0.3048 m exactly (international foot); 1 ft/s = 0.0003048 km/s.
constexpr double kFoot = 0.3048;
// The output takes Vs in km/s and density in g/cm3: the plausible ranges of the check's own warnings.
constexpr double kMaxVs = finding::kMaxVs;
constexpr double kMinVsKms = sitecalc::kVsKmPerSecondMin;  // the lowest Vs that can be km/s
constexpr double kMinDensity = finding::kMinDensity, kMaxDensity = finding::kMaxDensity;
// Soil, as opposed to rock: Vs below 0.76 km/s (760 m/s, the usual boundary of rock sites).
constexpr double kSoilVs = 0.76;
// A damping of Q between 1 and 5 is 1/Q from 0.2 to 1 (10 % to 50 % damping): as a percentage it is
// the usual 1 % to 5 %. A 1/Q above 0.3 (15 % damping) is more than soil or rock takes.
constexpr double kPercentMin = 1.0, kPercentMax = 5.0, kMaxInverseQ = 0.3;
// A shifted block is looked for up to this many columns.
constexpr int kMaxShift = 8;
// The fields of a layer line and of line 5 (columns from 1), as their formats lay them out.
constexpr std::size_t first_column(Stmt s, int k) {
  return static_cast<std::size_t>(entry(s).format->slot(k).column) + 1;
}
constexpr std::size_t width_of(Stmt s, int k) { return static_cast<std::size_t>(entry(s).format->slot(k).w); }
constexpr std::size_t kLayerFirst[4] = {first_column(Stmt::Layer, 0), first_column(Stmt::Layer, 1),
                                        first_column(Stmt::Layer, 2), first_column(Stmt::Layer, 3)};
constexpr std::size_t kLayerWidth = width_of(Stmt::Layer, 0);
static_assert(width_of(Stmt::Layer, 1) == kLayerWidth && width_of(Stmt::Layer, 3) == kLayerWidth);
constexpr std::size_t kCountFirst = first_column(Stmt::LayerCount, 0);
constexpr std::size_t kCountLast = kCountFirst + width_of(Stmt::LayerCount, 0) - 1;
// The passed-over columns before the thickness may hold labels and a depth column.
constexpr std::size_t kPrefixEnd = kLayerFirst[0] - 1;

constexpr std::string_view kItemName[4] = {
    field_info(entry(Stmt::Layer).fields[0]).name, field_info(entry(Stmt::Layer).fields[1]).name,
    field_info(entry(Stmt::Layer).fields[2]).name, field_info(entry(Stmt::Layer).fields[3]).name};

inline std::string shown(double v) {
  char buf[32];
  if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) {  // a sum beyond a float
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
  }
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v));
  return ec == std::errc() ? std::string(buf, end) : "?";
}

// A value to write in a real field: 4 significant digits, always with a decimal point.
inline std::string real_text(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.4g", v);
  std::string s(buf);
  if (s.find_first_of(".eE") == std::string::npos) s += ".";
  if (s.find('.') == std::string::npos) {  // "1e+05": a point before the exponent
    const std::size_t e = s.find_first_of("eE");
    s.insert(e, ".0");
  }
  return s;
}

inline std::string right_aligned(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

inline std::string columns(std::size_t first, std::size_t last) {
  return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

// "columns 34-37", and "thickness 68-77, Vs 79-88, density 90-99, damping 101-110".
inline std::string count_columns() { return "columns " + columns(kCountFirst, kCountLast); }
inline std::string layer_columns() {
  std::string out;
  for (std::size_t j = 0; j < 4; ++j)
    out += (j ? ", " : "") + std::string(kItemName[j]) + " " +
           columns(kLayerFirst[j], kLayerFirst[j] + kLayerWidth - 1);
  return out;
}

inline std::string quoted(std::string_view s) { return "\"" + escaped(s) + "\""; }

inline std::string trimmed(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return "";
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

inline std::string plural(std::int64_t n, std::string_view one) {
  return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

// ---- Characters ---------------------------------------------------------------------------------

// The well-formed UTF-8 sequence at s[i]: its length (0 when there is none) and its code point.
inline std::size_t utf8_at(std::string_view s, std::size_t i, std::uint32_t& cp) {
  char32_t c = 0;
  std::size_t bad = 0;
  const std::size_t n = sitecalc::utf8_sequence(s, i, c, bad);
  if (n > 0) cp = c;
  return n;
}

// A byte in a list of bytes ("C2 A0"), and one shown escaped ("\xc2", as the check has always shown them).
inline std::string hex2(unsigned char c) {
  constexpr char kHex[] = "0123456789ABCDEF";
  return std::string{kHex[c >> 4], kHex[c & 15]};
}
inline std::string escape_byte(unsigned char c) {
  constexpr char kHex[] = "0123456789abcdef";
  return std::string{'\\', 'x', kHex[c >> 4], kHex[c & 15]};
}

inline std::string code_point(std::uint32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

inline std::string_view char_name(std::uint32_t cp) {
  switch (cp) {
    case 0xA0:
      return "a non-breaking space";
    case 0x2007:
      return "a figure space";
    case 0x2009:
      return "a thin space";
    case 0x202F:
      return "a narrow non-breaking space";
    case 0x2212:
      return "a minus sign";
    case 0x2013:
      return "an en dash";
    case 0x2014:
      return "an em dash";
    case 0xFEFF:
      return "a byte-order mark";
    case 0xB7:
      return "a middle dot";
    default:
      return "";
  }
}

inline bool is_space_like(std::uint32_t cp) {
  return cp == 0xA0 || cp == 0x2007 || cp == 0x2009 || cp == 0x202F;
}
inline bool is_minus_like(std::uint32_t cp) { return cp == 0x2212 || cp == 0x2013 || cp == 0x2014; }

// "U+00A0 (a non-breaking space, bytes C2 A0)", "byte \xa0 (a non-breaking space in ANSI text)";
// `len` receives the bytes it takes, `cp` the character (a lone byte: its Latin-1 value).
inline std::string described(std::string_view s, std::size_t i, std::size_t& len, std::uint32_t& cp) {
  len = utf8_at(s, i, cp);
  if (len > 0) {
    std::string bytes;
    for (std::size_t k = 0; k < len; ++k)
      bytes += (k ? " " : "") + hex2(static_cast<unsigned char>(s[i + k]));
    const std::string_view name = char_name(cp);
    return code_point(cp) + " (" + (name.empty() ? "" : std::string(name) + ", ") + "bytes " + bytes + ")";
  }
  len = 1;
  cp = static_cast<unsigned char>(s[i]);
  const std::string_view name = cp >= 0xA0 ? char_name(cp) : "";
  return "byte " + escape_byte(static_cast<unsigned char>(s[i])) +
         (name.empty() ? "" : " (" + std::string(name) + " in ANSI text)");
}

// ---- Numbers in the passed-over columns ---------------------------------------------------------

struct Token {
  std::size_t first = 0, last = 0;  // columns, from 1
  double value = 0;
  int decimals = 0;
  bool number = false;
};

inline bool is_token_blank(char c) { return c == ' ' || c == '\t'; }

// The token of characters [i, j) (from 0) of a line: a number when it is [+-]digits[.digits], read
// with from_chars on the view (no copy; the same correctly rounded value strtod gives).
inline Token token_of(std::string_view s, std::size_t i, std::size_t j) {
  Token t;
  t.first = i + 1;
  t.last = j;
  const std::string_view text = s.substr(i, j - i);
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  bool ok = !digits.empty();
  bool point = false;
  bool any_digit = false;
  for (const char c : digits) {
    if (c >= '0' && c <= '9') {
      any_digit = true;
      if (point) ++t.decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      ok = false;
    }
  }
  if (ok && any_digit) {
    t.number = true;
    const std::string_view number = text[0] == '+' ? text.substr(1) : text;  // from_chars takes no '+'
    std::from_chars(number.data(), number.data() + number.size(), t.value);
  }
  return t;
}

// The blank-separated tokens of columns [from, to] (from 1) of a line.
inline std::vector<Token> tokens(std::string_view s, std::size_t from = 1, std::size_t to = SIZE_MAX) {
  std::vector<Token> out;
  const std::size_t end = std::min(s.size(), to);
  for (std::size_t i = from - 1; i < end;) {
    if (is_token_blank(s[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < end && !is_token_blank(s[j])) ++j;
    out.push_back(token_of(s, i, j));
    i = j;
  }
  return out;
}

// The last `n` tokens of a line, in order (fewer when it has fewer), found from its end: the same as
// the end of tokens(s), without taking the line apart before them.
inline std::vector<Token> last_tokens(std::string_view s, std::size_t n) {
  std::vector<Token> out;
  for (std::size_t j = s.size(); j > 0 && out.size() < n;) {
    if (is_token_blank(s[j - 1])) {
      --j;
      continue;
    }
    std::size_t i = j;
    while (i > 0 && !is_token_blank(s[i - 1])) --i;
    out.push_back(token_of(s, i, j));
    j = i;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

inline bool close_to(double a, double b, int decimals) {
  const double tol = std::max(0.5 * sitecalc::pow10(-decimals) + 1e-9, 1e-3 * std::fabs(b));
  return std::fabs(a - b) <= tol;
}

inline bool same_value(double a, double b) {
  return std::fabs(a - b) <= 1e-6 * std::max(std::fabs(a), std::fabs(b));
}

// The value in the output's unit, for Vs or density given in the units of the site logs.
inline bool plausible_vs(double v) { return v > kMinVsKms && v <= kMaxVs; }
inline bool plausible_density(double v) { return v >= kMinDensity && v <= kMaxDensity; }
inline double vs_kms(double v, bool feet) { return v > kMaxVs ? v * (feet ? kFoot / 1000.0 : 0.001) : v; }
inline double density_gcm3(double v) {
  if (v <= kMaxDensity) return v;
  return v < 30.0 ? v / kGravity : v < 300.0 ? v * kPcf : v / 1000.0;
}

// The shift of a layer line's four values (site_shifts.cpp): the columns k (right: positive) by which
// all four stand off their fields, or 0; `start` receives the first value's column.
int shift_of(std::string_view s, std::size_t& start);

// Layer line i is blank (blanks and tabs only) with a layer line after it, read or not: a blank line
// inside the layer block (site_counts.cpp says it; the other passes leave it).
inline bool blank_inside_block(const Input& in, std::size_t i) {
  const auto blank = [](std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; };
  if (!blank(in.layers[i].line.text)) return false;
  for (std::size_t j = i + 1; j < in.layers.size(); ++j)
    if (!blank(in.layers[j].line.text)) return true;
  return !in.after.empty() && in.after.front().number == in.layers.back().line.number + 1;
}

// What every pass shares: the input, the findings so far, what the titles say of the units, and the
// lines an earlier pass found shifted; `add` appends a finding of the pass's own.
class Pass {
 public:
  Pass(const Input& in, const std::vector<Finding>& so_far) : in_(in), so_far_(so_far) {
    std::vector<std::string_view> texts;
    for (const TextEntry& t : in.texts)
      if (t.limit == 80 && t.present) {
        title_entries_.push_back(&t);
        texts.push_back(t.line.text);
      }
    title_units_ = sitecalc::title_units(texts);
    override_applies_ = in.damping_override.present && !(in.damping_override.value < 0);
    for (const Finding& f : so_far)
      if (f.code == "layers-shifted")
        for (const Supersedes& s : f.supersedes) shifted_.insert(s.line);
  }

  std::vector<Finding> take() { return std::move(out_); }

 protected:
  Finding& add(std::string code, const Line& line, std::size_t column, std::string text, int layer) {
    Finding f;
    f.code = std::move(code);
    f.file = line.file;
    f.line = line.number;
    f.column = column;
    f.text = std::move(text);
    f.layer = layer;
    out_.push_back(std::move(f));
    return out_.back();
  }

  static std::string where(int layer) {
    return layer == kHalfspace ? "model line 2" : "layer " + std::to_string(layer);
  }

  static Edit field_edit(const Line& line, const Field& f, const std::string& value) {
    return Edit{Edit::Kind::Columns,
                std::string(line.file),
                line.number,
                f.first,
                f.last,
                right_aligned(value, f.last - f.first + 1)};
  }

  const Input& in_;
  const std::vector<Finding>& so_far_;
  std::vector<Finding> out_;
  bool override_applies_ = false;
  sitecalc::TitleUnits title_units_;  // what the titles say of the units
  bool feet_vs() const { return title_units_.vs_feet.title != 0; }
  bool feet_length() const { return title_units_.length_feet.title != 0; }
  std::vector<const TextEntry*> title_entries_;  // the titles present, in order (title_units_'s 1, 2, ...)
  const TextEntry* title_of(const sitecalc::TitleUnit& u) const {
    return u.title > 0 ? title_entries_[static_cast<std::size_t>(u.title - 1)] : nullptr;
  }
  std::set<std::int64_t> shifted_;  // the layer lines of layers-shifted findings
};

std::vector<Finding> encoding_pass(const Input& in, const std::vector<Finding>& so_far);
std::vector<Finding> text_pass(const Input& in, const std::vector<Finding>& so_far);
std::vector<Finding> shift_pass(const Input& in, const std::vector<Finding>& so_far);
std::vector<Finding> unit_pass(const Input& in, const std::vector<Finding>& so_far);
std::vector<Finding> depth_pass(const Input& in, const std::vector<Finding>& so_far);
std::vector<Finding> damping_pass(const Input& in, const std::vector<Finding>& so_far);
std::vector<Finding> count_pass(const Input& in, const std::vector<Finding>& so_far);
std::vector<Finding> kind_pass(const Input& in, const std::vector<Finding>& so_far);

}  // namespace stackgen::check::site_check::pass
