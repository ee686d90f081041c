// The check of a site: pure functions over what was read (check/site_input.h).
//
// Damping (docs/guide.md, "The model file" and section 8): a layer's damping is written as given and
// the other program takes a value above 1.0 as Q, one of 1.0 or less as 1/Q; section 8's override,
// when it is not negative, replaces every layer's, a value above 1.0 turned into 1/Q first. The
// damping ratio is xi = 1/(2Q), so 1/Q = 2 xi: 3 % of critical damping is 1/Q = 0.06 (Q = 16.7).
#include "check/site_findings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>

#include "check/finder.h"
#include "program/statement_table.h"
#include "site/powers_of_ten.h"
#include "site/utf8.h"

namespace stackgen::check::site_check {
namespace {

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

std::string shown(double v) {
  char buf[32];
  if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) {  // a sum beyond a float
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
  }
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v));
  return ec == std::errc() ? std::string(buf, end) : "?";
}

// A value to write in a real field: 4 significant digits, always with a decimal point.
std::string real_text(double v) {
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

std::string right_aligned(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string columns(std::size_t first, std::size_t last) {
  return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

// "columns 34-37", and "thickness 68-77, Vs 79-88, density 90-99, damping 101-110".
std::string count_columns() { return "columns " + columns(kCountFirst, kCountLast); }
std::string layer_columns() {
  std::string out;
  for (std::size_t j = 0; j < 4; ++j)
    out += (j ? ", " : "") + std::string(kItemName[j]) + " " +
           columns(kLayerFirst[j], kLayerFirst[j] + kLayerWidth - 1);
  return out;
}

std::string quoted(std::string_view s) { return "\"" + escaped(s) + "\""; }

std::string trimmed(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return "";
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string plural(std::int64_t n, std::string_view one) {
  return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

// ---- Characters ---------------------------------------------------------------------------------

// The well-formed UTF-8 sequence at s[i]: its length (0 when there is none) and its code point.
std::size_t utf8_at(std::string_view s, std::size_t i, std::uint32_t& cp) {
  char32_t c = 0;
  std::size_t bad = 0;
  const std::size_t n = sitecalc::utf8_sequence(s, i, c, bad);
  if (n > 0) cp = c;
  return n;
}

// A byte in a list of bytes ("C2 A0"), and one shown escaped ("\xc2", as the check has always shown them).
std::string hex2(unsigned char c) {
  constexpr char kHex[] = "0123456789ABCDEF";
  return std::string{kHex[c >> 4], kHex[c & 15]};
}
std::string escape_byte(unsigned char c) {
  constexpr char kHex[] = "0123456789abcdef";
  return std::string{'\\', 'x', kHex[c >> 4], kHex[c & 15]};
}

std::string code_point(std::uint32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

std::string_view char_name(std::uint32_t cp) {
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

bool is_space_like(std::uint32_t cp) { return cp == 0xA0 || cp == 0x2007 || cp == 0x2009 || cp == 0x202F; }
bool is_minus_like(std::uint32_t cp) { return cp == 0x2212 || cp == 0x2013 || cp == 0x2014; }

// "U+00A0 (a non-breaking space, bytes C2 A0)", "byte \xa0 (a non-breaking space in ANSI text)";
// `len` receives the bytes it takes, `cp` the character (a lone byte: its Latin-1 value).
std::string described(std::string_view s, std::size_t i, std::size_t& len, std::uint32_t& cp) {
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

// The blank-separated tokens of columns [from, to] (from 1) of a line.
std::vector<Token> tokens(std::string_view s, std::size_t from = 1, std::size_t to = SIZE_MAX) {
  std::vector<Token> out;
  const std::size_t end = std::min(s.size(), to);
  for (std::size_t i = from - 1; i < end;) {
    if (s[i] == ' ' || s[i] == '\t') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < end && s[j] != ' ' && s[j] != '\t') ++j;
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
      t.value = std::strtod(std::string(text).c_str(), nullptr);
    }
    out.push_back(t);
    i = j;
  }
  return out;
}

bool close_to(double a, double b, int decimals) {
  const double tol = std::max(0.5 * sitecalc::pow10(-decimals) + 1e-9, 1e-3 * std::fabs(b));
  return std::fabs(a - b) <= tol;
}

bool same_value(double a, double b) {
  return std::fabs(a - b) <= 1e-6 * std::max(std::fabs(a), std::fabs(b));
}

// ---- The finder ---------------------------------------------------------------------------------

class Finder {
 public:
  explicit Finder(const Input& in) : in_(in) {
    for (const TextEntry& t : in.texts)
      if (t.limit == 80 && t.present) titles_ += " " + lower(t.line.text);
    for (const std::string& w : words(titles_)) {
      if (w == "ft/s" || w == "fps" || w == "ft/sec") feet_vs_ = true;
      if (w == "ft" || w == "feet") feet_length_ = true;
    }
    override_applies_ = in.damping_override.present && !(in.damping_override.value < 0);
  }

  std::vector<Finding> run() {
    if (!encodings()) return advised(std::move(out_));  // a UTF-16 file: nothing else is worth reading
    cuts();
    names();
    shifted_blocks();
    for (const LayerLine& l : in_.layers) {
      // A shifted line, or one with a tab: the check's own warning of it says what was read.
      if (shifted_.contains(l.line.number) || l.line.text.find('\t') != std::string::npos) continue;
      non_ascii_fields(l);
      non_finite(l);
      swap_or_units(l.line, l.fields[kVs], l.fields[kDensity], l.number);
      damping(l);
    }
    if (in_.head && in_.head->text.find('\t') == std::string::npos)
      swap_or_units(*in_.head, in_.halfspace[0], in_.halfspace[1], kHalfspace);
    damping_override();
    halfspace_as_layer();
    // A line that is the halfspace again: its blank damping is part of that finding.
    for (const Finding& h : out_)
      if (h.code == "halfspace-as-layer") {
        const std::int64_t line = h.line;
        std::erase_if(out_,
                      [&](const Finding& f) { return f.line == line && f.code.starts_with("damping-"); });
        break;
      }
    depth_column();
    thickness_in_feet();
    count_long();
    control_entries();
    return advised(std::move(out_));
  }

  // Each finding's advice: what its text says to do, after its last "; ".
  static std::vector<Finding> advised(std::vector<Finding> found) {
    for (Finding& f : found) {
      const std::size_t at = f.text.rfind("; ");
      f.advice = at == std::string::npos ? "" : f.text.substr(at + 2);
    }
    return found;
  }

 private:
  static std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::string w;
    for (const char c : s) {
      const bool part = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/';
      if (part) {
        w += c;
      } else if (!w.empty()) {
        out.push_back(w);
        w.clear();
      }
    }
    if (!w.empty()) out.push_back(w);
    return out;
  }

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
                line.file,
                line.number,
                f.first,
                f.last,
                right_aligned(value, f.last - f.first + 1)};
  }

  // ---- Encodings and line ends ------------------------------------------------------------------

  bool encodings() {
    bool readable = true;
    for (const auto& [file, bytes] :
         {std::pair{in_.control_file, &in_.control_bytes}, std::pair{in_.model_file, &in_.model_bytes}}) {
      if (file.empty() || bytes->empty()) continue;
      if (!utf16(file, *bytes)) {
        readable = false;
        continue;
      }
      nul_bytes(file, *bytes);
      cr_line_ends(file, *bytes);
    }
    return readable;
  }

  // False for a file that is UTF-16.
  bool utf16(const std::string& file, const std::string& b) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    bool le = false, be = false, bom = false;
    if (b.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) le = bom = true;
    if (b.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) be = bom = true;
    if (!bom) {
      // Without a mark: text in UTF-16 has a NUL in every other byte (ASCII characters).
      const std::size_t n = std::min<std::size_t>(b.size(), 512);
      std::size_t even = 0, odd = 0;
      for (std::size_t i = 0; i < n; ++i)
        if (at(i) == 0) ++(i % 2 == 0 ? even : odd);
      if (n >= 4 && odd * 3 >= n) le = true;
      if (n >= 4 && even * 3 >= n) be = !le;
    }
    if (!le && !be) return true;
    // The file as UTF-8: what saving it as UTF-8 or ANSI text gives.
    std::string text;
    for (std::size_t i = bom ? 2 : 0; i + 1 < b.size(); i += 2) {
      std::uint32_t u = le ? at(i) | (at(i + 1) << 8) : (at(i) << 8) | at(i + 1);
      if (u >= 0xD800 && u <= 0xDFFF) u = '?';  // a surrogate pair: a character beyond the BMP
      if (u < 0x80) {
        text += static_cast<char>(u);
      } else if (u < 0x800) {
        text += static_cast<char>(0xC0 | (u >> 6));
        text += static_cast<char>(0x80 | (u & 0x3F));
      } else {
        text += static_cast<char>(0xE0 | (u >> 12));
        text += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (u & 0x3F));
      }
    }
    Finding& f = add("encoding-utf16", Line{file, 1, ""}, 1,
                     file + " is saved as UTF-16 (" + (le ? "little-endian" : "big-endian") +
                         (bom ? std::string(", with the byte-order mark ") + (le ? "FF FE" : "FE FF")
                              : std::string(", without a byte-order mark")) +
                         "; Notepad calls it \"Unicode\"): every other byte is \\x00, so no line reads as "
                         "written; save the file as UTF-8 or ANSI text",
                     kNoLayer);
    f.edits.push_back(Edit{Edit::Kind::WholeFile, file, 0, 0, 0, text});
    f.supersedes.push_back(Supersedes{"", file, 0, 0});
    return false;
  }

  void nul_bytes(const std::string& file, const std::string& b) {
    const std::size_t nul = b.find('\0');
    if (nul == std::string::npos) return;
    std::int64_t line = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < nul; ++i)
      if (b[i] == '\n') ++line, start = i + 1;
    std::size_t count = 0;
    for (const char c : b) count += c == '\0';
    std::string text = b;
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    Finding& f = add("encoding-nul", Line{file, line, ""}, nul - start + 1,
                     "the file holds " + plural(static_cast<std::int64_t>(count), "NUL byte") +
                         " (\\x00), the first here: a text editor does not show them, stackgen reads them "
                         "as characters; save the file as UTF-8 or ANSI text",
                     kNoLayer);
    f.edits.push_back(Edit{Edit::Kind::WholeFile, file, 0, 0, 0, text});
  }

  // A CR that is not followed by LF ends a line's data: the rest up to the next LF is not read. A
  // file without any LF is one line.
  void cr_line_ends(const std::string& file, const std::string& b) {
    std::size_t lone = std::string::npos;
    for (std::size_t i = 0; i < b.size() && lone == std::string::npos; ++i)
      if (b[i] == '\r' && i + 1 < b.size() && b[i + 1] != '\n' && b[i + 1] != '\r') lone = i;
    if (lone == std::string::npos) return;
    std::int64_t line = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < lone; ++i)
      if (b[i] == '\n') ++line, start = i + 1;
    std::string text;
    for (std::size_t i = 0; i < b.size(); ++i) {
      text += b[i];
      if (b[i] == '\r' && (i + 1 == b.size() || b[i + 1] != '\n')) text += '\n';
    }
    const bool no_lf = b.find('\n') == std::string::npos;
    Finding& f = add(
        "line-ends-cr", Line{file, line, ""}, lone - start + 1,
        no_lf ? "the lines of the file end with CR alone (an old Mac line end): stackgen ends a line at LF "
                "only, so it reads the whole file as one line of which it keeps the part before the first "
                "CR; save the file as text with CR LF (Windows) or LF line ends"
              : "a CR alone in the line (a line end of an old Mac, or pasted): stackgen reads the line "
                "only up to it and passes over the rest up to the next LF; save the file as text with "
                "CR LF (Windows) or LF line ends",
        kNoLayer);
    f.edits.push_back(Edit{Edit::Kind::WholeFile, file, 0, 0, 0, text});
  }

  // A name or a title longer than the bytes kept, cut in the middle of a UTF-8 character.
  void cuts() {
    for (const TextEntry& t : in_.texts) {
      const std::string& s = t.line.text;
      if (!t.present || s.size() <= t.limit) continue;
      const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
      if ((at(t.limit) & 0xC0) != 0x80) continue;
      std::size_t start = t.limit;
      while (start > 0 && (at(start) & 0xC0) == 0x80) --start;
      std::uint32_t cp = 0;
      const std::size_t len = utf8_at(s, start, cp);
      if (len == 0 || start + len <= t.limit) continue;
      std::size_t chars = 0;
      for (std::size_t i = 0; i < start; ++i) chars += (at(i) & 0xC0) != 0x80;
      const bool title = t.limit == 80;
      Finding& f =
          add("cut-splits-character", t.line, start + 1,
              "the " + t.what + " is " + std::to_string(s.size()) + " bytes long and is cut at " +
                  std::to_string(t.limit) + " bytes, in the middle of " + code_point(cp) + " (" +
                  std::to_string(len) + " bytes, columns " + columns(start + 1, start + len) + "): " +
                  (title ? "the output file's line would end in half a character"
                         : "the name used ends in half a character") +
                  "; the " + std::to_string(t.limit) + " bytes kept hold " + std::to_string(chars) +
                  " whole characters (a letter such as " + code_point(cp) + " takes " + std::to_string(len) +
                  " bytes); " + (title ? "shorten the title" : "give a shorter name") + " to at most " +
                  std::to_string(t.limit) + " bytes",
              kNoLayer);
      if (title)
        f.edits.push_back(Edit{Edit::Kind::Columns, t.line.file, t.line.number, start + 1, s.size(), ""});
      for (const std::string_view code : {"name-too-long", "title-too-long"})
        f.supersedes.push_back(Supersedes{std::string(code), t.line.file, t.line.number, 0});
    }
  }

  // A file name with a control character, or a space or dash of another encoding (pasted): it names
  // another file than the one it seems to. A letter such as U+00FC is no warning: names may hold it.
  void names() {
    for (const TextEntry& t : in_.texts) {
      if (!t.present || t.limit != 60) continue;
      const std::string& s = t.line.text;
      for (std::size_t i = 0; i < s.size() && i < t.limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len = 1;
        std::uint32_t cp = c;
        std::string what;
        if (c < 0x20 && c != '\t') {
          what = "byte " + escape_byte(c) + " (a control character)";
        } else if (c >= 0x80) {
          what = described(s, i, len, cp);
          if (!is_space_like(cp) && !is_minus_like(cp)) {
            i += len - 1;
            continue;
          }
        } else {
          continue;
        }
        add("non-ascii-in-name", t.line, i + 1,
            "the " + t.what + " holds " + what + " in column " + std::to_string(i + 1) +
                ", which an editor shows as a blank, a dash or nothing: the name is another one than it "
                "seems; "
                "write the name with ASCII characters only",
            kNoLayer);
        break;
      }
    }
  }

  // ---- Shifted layer lines ----------------------------------------------------------------------

  // The shift of a layer line's four values: the columns k (right: positive) by which all four stand
  // off their fields, or 0.
  static int shift_of(const std::string& s, std::size_t& start) {
    // The last four tokens of the line, all numbers, the first ending where a thickness can.
    const std::vector<Token> all = tokens(s);
    if (all.size() < 4) return 0;
    const std::vector<Token> values(all.end() - 4, all.end());
    for (const Token& t : values)
      if (!t.number) return 0;
    if (values[0].last < kLayerFirst[0]) return 0;
    const auto fits = [&](int k) {
      for (std::size_t j = 0; j < 4; ++j) {
        const long first = static_cast<long>(values[j].first) - k,
                   last = static_cast<long>(values[j].last) - k;
        if (first < static_cast<long>(kLayerFirst[j]) ||
            last > static_cast<long>(kLayerFirst[j] + kLayerWidth - 1))
          return false;
      }
      return true;
    };
    if (fits(0)) return 0;
    for (int d = 1; d <= kMaxShift; ++d)
      for (const int k : {d, -d})
        if (fits(k)) {
          start = values[0].first;
          return k;
        }
    return 0;
  }

  // The line with its values moved k columns left (k negative: right), or "" when the columns in
  // front of them are not blank.
  static std::string unshifted(const std::string& s, std::size_t start, int k) {
    const std::size_t at = start - 1;
    if (k > 0) {
      const std::size_t n = static_cast<std::size_t>(k);
      if (at < n || s.substr(at - n, n).find_first_not_of(' ') != std::string::npos) return "";
      return s.substr(0, at - n) + s.substr(at);
    }
    return s.substr(0, at) + std::string(static_cast<std::size_t>(-k), ' ') + s.substr(at);
  }

  void shifted_blocks() {
    std::size_t i = 0;
    const auto& layers = in_.layers;
    while (i < layers.size()) {
      std::size_t start = 0;
      const int k = shift_of(layers[i].line.text, start);
      if (k == 0) {
        ++i;
        continue;
      }
      std::size_t j = i + 1;
      std::size_t s2 = 0;
      while (j < layers.size() && layers[j].line.number == layers[j - 1].line.number + 1 &&
             shift_of(layers[j].line.text, s2) == k)
        ++j;
      const LayerLine& first = layers[i];
      const LayerLine& last = layers[j - 1];
      const bool one = j - i == 1;
      const int n = std::abs(k);
      std::string read;
      for (std::size_t m = 0; m < 4; ++m)
        read += (m ? ", " : "") + std::string(kItemName[m]) + " " + shown(first.fields[m].value);
      std::string text =
          (one ? "the line is"
               : "lines " + std::to_string(first.line.number) + "-" + std::to_string(last.line.number) +
                     " (layers " + std::to_string(first.number) + "-" + std::to_string(last.number) +
                     ") are") +
          " shifted " + plural(n, "column") + " to the " + (k > 0 ? "right" : "left") +
          ": the four values stand " + plural(n, "column") + (k > 0 ? " right" : " left") +
          " of their fields (" + layer_columns() +
          "), so they are read "
          "cut at "
          "the fields' edges (read" +
          (one ? "" : " on line " + std::to_string(first.line.number)) + ": " + read + ")";
      // A character of several bytes in front of the values: an editor shows one column, stackgen
      // counts its bytes.
      const std::string& s = first.line.text;
      for (std::size_t b = 0; b + 1 < start && b < s.size(); ++b) {
        std::uint32_t cp = 0;
        const std::size_t len = utf8_at(s, b, cp);
        if (len > 1) {
          text += " (" + code_point(cp) + " in column " + std::to_string(b + 1) + " takes " +
                  std::to_string(len) + " bytes: stackgen counts bytes, an editor shows it as one column)";
          break;
        }
      }
      text += "; move the values " + plural(n, "column") + " to the " + (k > 0 ? "left" : "right");
      Finding& f = add("layers-shifted", first.line, start,
                       "layer " + std::to_string(first.number) + ": " + text, first.number);
      for (std::size_t m = i; m < j; ++m) {
        std::size_t st = 0;
        shift_of(layers[m].line.text, st);
        const std::string mended = unshifted(layers[m].line.text, st, k);
        if (!mended.empty())
          f.edits.push_back(Edit{Edit::Kind::Columns, layers[m].line.file, layers[m].line.number, 1,
                                 layers[m].line.text.size(), mended});
        f.supersedes.push_back(Supersedes{"", layers[m].line.file, layers[m].line.number, 0});
        shifted_.insert({layers[m].line.number, true});
      }
      i = j;
    }
  }

  // ---- Values -----------------------------------------------------------------------------------

  void non_ascii_fields(const LayerLine& l) {
    for (std::size_t j = 0; j < 4; ++j)
      non_ascii_field(l.line, l.fields[j], std::string(kItemName[j]), l.number);
  }

  void non_ascii_field(const Line& line, const Field& f, const std::string& name, int layer) {
    for (std::size_t i = 0; i < f.text.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(f.text[i]);
      if (c < 0x80 && (c >= 0x20 || c == '\t')) continue;
      std::size_t len = 1;
      std::uint32_t cp = 0;
      const std::string what =
          c < 0x80 ? "byte " + escape_byte(c) + " (a control character)" : described(f.text, i, len, cp);
      const std::size_t column = f.first + i;
      // One ASCII character for the one character an editor shows: the rest of the line moves back to
      // the columns it shows in (a character of 2 or 3 bytes pushes it right by 1 or 2).
      const std::string repl = is_minus_like(cp) ? "-" : " ";
      std::string mended = line.text;
      mended.replace(column - 1, len, repl);
      mended = mended.substr(std::min(f.first - 1, mended.size()), f.last - f.first + 1);
      const std::string instead = is_minus_like(cp)   ? "a - in its place"
                                  : is_space_like(cp) ? "a blank in its place"
                                                      : "the character meant in its place";
      Finding& fd = add("non-ascii-in-field", line, column,
                        where(layer) + ": the " + name + " (columns " + columns(f.first, f.last) +
                            ") holds " + what + " in column " + std::to_string(column) +
                            ", pasted from a PDF or a word processor or saved in another encoding: stackgen "
                            "reads bytes and takes no such character for a number; write it with ASCII "
                            "characters only, " +
                            instead + " (" + quoted(mended) + " in columns " + columns(f.first, f.last) +
                            "; save the file as UTF-8 or ANSI text)",
                        layer);
      fd.edits.push_back(Edit{Edit::Kind::Columns, line.file, line.number, column, column + len - 1, repl});
      return;
    }
  }

  void non_finite(const LayerLine& l) {
    for (std::size_t j = 0; j < 3; ++j) {
      const Field& f = l.fields[j];
      if (!f.stored || std::isfinite(f.value)) continue;
      add("value-not-finite", l.line, f.first,
          where(l.number) + ": the " + std::string(kItemName[j]) + " " + quoted(trimmed(f.text)) +
              " is read as " + shown(f.value) + ": no layer has an infinite or undefined " +
              std::string(kItemName[j]) + "; write its value",
          l.number)
          .supersedes.push_back(Supersedes{"", l.line.file, l.line.number, f.first});
    }
  }

  static bool plausible_vs(double v) { return v > kMinVsKms && v <= kMaxVs; }
  static bool plausible_density(double v) { return v >= kMinDensity && v <= kMaxDensity; }
  // The value in the output's unit, for Vs or density given in the units of the site logs.
  static double vs_kms(double v, bool feet) { return v > kMaxVs ? v * (feet ? kFoot / 1000.0 : 0.001) : v; }
  static double density_gcm3(double v) {
    if (v <= kMaxDensity) return v;
    return v < 30.0 ? v / kGravity : v < 300.0 ? v * kPcf : v / 1000.0;
  }

  void swap_or_units(const Line& line, const Field& vs, const Field& density, int layer) {
    if (!vs.stored || !density.stored || !std::isfinite(vs.value) || !std::isfinite(density.value)) return;
    if (vs.value <= 0 || density.value <= 0) return;
    const double v = vs.value, d = density.value;
    const std::string w = where(layer);
    const std::string vs_name = layer == kHalfspace ? "halfspace Vs" : "Vs";
    const std::string density_name = layer == kHalfspace ? "halfspace density" : "density";
    // Swapped: as given the density is not plausible; exchanged, both are (in any of the units).
    if (!plausible_density(density_gcm3(d)) && plausible_density(density_gcm3(v)) &&
        plausible_vs(vs_kms(d, feet_vs_)) &&
        !(plausible_vs(vs_kms(v, feet_vs_)) && d < kMinDensity && d > 0.9)) {
      Finding& f =
          add("vs-density-swapped", line, vs.first,
              w + ": the Vs (columns " + columns(vs.first, vs.last) + ") " + shown(v) +
                  " and the density (columns " + columns(density.first, density.last) + ") " + shown(d) +
                  " look swapped: a density of " + shown(d) + " is not plausible, but " + shown(v) +
                  " is one and " + shown(d) + " is a Vs; exchange the two values (Vs in columns " +
                  columns(vs.first, vs.last) + ", density in " + columns(density.first, density.last) + ")",
              layer);
      f.edits.push_back(field_edit(line, vs, trimmed(density.text)));
      f.edits.push_back(field_edit(line, density, trimmed(vs.text)));
      f.supersedes.push_back(Supersedes{"vs-implausible", line.file, line.number, vs.first});
      f.supersedes.push_back(Supersedes{"value-does-not-fit", line.file, line.number, vs.first});
      f.supersedes.push_back(Supersedes{"density-implausible", line.file, line.number, density.first});
      f.supersedes.push_back(Supersedes{"value-does-not-fit", line.file, line.number, density.first});
      return;
    }
    if (v > kMaxVs) {
      const double kms = vs_kms(v, feet_vs_);
      Finding& f = add("vs-unit", line, vs.first,
                       w + ": the " + vs_name + " " + shown(v) + " from " + quoted(vs.text) +
                           " is above 10: not plausible in km/s, the "
                           "unit the output takes Vs in; " +
                           vs_advice(v, feet_vs_),
                       layer);
      f.edits.push_back(field_edit(line, vs, real_text(kms)));
      f.supersedes.push_back(Supersedes{"vs-implausible", line.file, line.number, vs.first});
      f.supersedes.push_back(Supersedes{"value-does-not-fit", line.file, line.number, vs.first});
    }
    if (d > kMaxDensity) {
      Finding& f = add("density-unit", line, density.first,
                       w + ": the " + density_name + " " + shown(d) + " from " + quoted(density.text) +
                           " is above 5.0: not plausible in g/cm3, the unit the output takes density in; " +
                           density_advice(d),
                       layer);
      f.edits.push_back(field_edit(line, density, real_text(density_gcm3(d))));
      f.supersedes.push_back(Supersedes{"density-implausible", line.file, line.number, density.first});
      f.supersedes.push_back(Supersedes{"value-does-not-fit", line.file, line.number, density.first});
    }
  }

  // ---- Damping ------------------------------------------------------------------------------------

  static std::string percent_text(double inverse_q) {
    return shown(std::round(inverse_q * 50.0 * 10.0) / 10.0);
  }

  // "read as Q = 3, that is 1/Q = 0.333 (16.7 % damping)"
  static std::string read_as(double v) {
    const double inv = v > 1.0 ? 1.0 / v : v;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", inv);
    return (v > 1.0 ? "read as Q = " + shown(v) + ", that is 1/Q = " + buf : "read as 1/Q = " + shown(v)) +
           " (" + percent_text(inv) + " % damping)";
  }

  static bool lone_sign(const std::string& t) {
    const std::string s = trimmed(t);
    return s == "-" || s == "+";
  }

  void damping(const LayerLine& l) {
    if (override_applies_) return;  // section 8 replaces every layer's damping
    const Field& f = l.fields[kDamping];
    if (!f.stored) return;
    const double v = f.value;
    const std::string w = where(l.number) + ": the damping (columns " + columns(f.first, f.last) + ") ";
    const std::string write =
        "write the layer's damping as 1/Q (twice the damping ratio: 0.06 for 3 %) or as Q (above 1.0)";
    if (f.beyond_end) {
      add("damping-missing", l.line, f.first,
          w + "lies beyond the end of the line (it ends in column " + std::to_string(l.line.text.size()) +
              "), so it is read as 0: no damping; " + write,
          l.number);
    } else if (f.blank) {
      add("damping-missing", l.line, f.first, w + "is blank, so it is read as 0: no damping; " + write,
          l.number);
    } else if (lone_sign(f.text)) {
      add("damping-lone-sign", l.line, f.first,
          w + "holds a lone " + quoted(trimmed(f.text)) + ", which is read as 0: no damping; " + write,
          l.number);
    } else if (!std::isfinite(v)) {
      add("damping-not-finite", l.line, f.first,
          w + quoted(trimmed(f.text)) + " is read as " + shown(v) + " and written so; " + write, l.number);
    } else if (v < 0) {
      Finding& fd = add("damping-negative", l.line, f.first,
                        w + shown(v) + " from " + quoted(f.text) +
                            " is negative: a damping below 0 adds energy; write " + shown(-v) + " if " +
                            shown(-v) + " is meant",
                        l.number);
      fd.edits.push_back(field_edit(l.line, f, real_text(-v)));
    } else if (v >= kPercentMin && v <= kPercentMax) {
      const double inv = v / 50.0;  // v % is xi = v/100, 1/Q = 2 xi
      Finding& fd = add("damping-percent", l.line, f.first,
                        w + shown(v) + " from " + quoted(f.text) + " is " + read_as(v) +
                            ": is it a percentage? " + shown(v) + " % is 1/Q = " + real_text(inv) +
                            " (the damping ratio is 1/(2Q), so 1/Q = 2 x " + shown(v / 100.0) + "); write " +
                            real_text(inv) + " if " + shown(v) + " % is meant",
                        l.number);
      fd.edits.push_back(field_edit(l.line, f, real_text(inv)));
    } else if (v > kMaxInverseQ && v < kPercentMin) {
      add("damping-high", l.line, f.first,
          w + shown(v) + " from " + quoted(f.text) + " is " + read_as(v) +
              ", more than a soil or rock takes (1/Q above 0.3); check the value: 1/Q is twice the damping "
              "ratio, "
              "so 5 % damping is 0.1 (Q = 10)",
          l.number);
    } else if (v == 0 && soil(l) && others_damped(l)) {
      add("damping-zero", l.line, f.first,
          w + "is 0 (no damping) in a soil layer (Vs " + shown(l.fields[kVs].value) +
              ") while other layers have damping; " + write,
          l.number);
    }
  }

  static bool soil(const LayerLine& l) {
    const double v = l.fields[kVs].value;
    return v > 0 && vs_kms(v, false) < kSoilVs;
  }

  bool others_damped(const LayerLine& l) const {
    for (const LayerLine& o : in_.layers)
      if (&o != &l && o.fields[kDamping].stored && std::isfinite(o.fields[kDamping].value) &&
          o.fields[kDamping].value > 0)
        return true;
    return false;
  }

  void damping_override() {
    const Entry& e = in_.damping_override;
    if (!e.present) return;
    // A decimal comma ("0,05" read as 0): the check's own warning of it says what was read.
    const std::string& s = e.line_text;
    if (e.last + 1 < s.size() && s[e.last] == ',' && s[e.last + 1] >= '0' && s[e.last + 1] <= '9') return;
    const double v = e.value;
    const Line line{e.file, e.line, e.line_text};
    const std::string w = "section 8: the damping override " + quoted(e.text) + " ";
    const std::string keep = "; write -1 to keep each layer's own damping";
    const auto keep_edit = [&](Finding& f) {
      f.edits.push_back(Edit{Edit::Kind::Columns, e.file, e.line, e.first, e.last, "-1"});
    };
    bool any_damped = false;
    for (const LayerLine& l : in_.layers) any_damped = any_damped || l.fields[kDamping].value != 0;
    if (lone_sign(e.text)) {
      keep_edit(add("override-lone-sign", line, e.first,
                    w + "is a lone sign, read as 0: every layer's damping becomes 0" + keep, kNoLayer));
    } else if (!std::isfinite(v)) {
      keep_edit(add("override-not-finite", line, e.first,
                    w + "is read as " + shown(v) + ": every layer's damping becomes " +
                        (std::isnan(v) ? "NaN" : "0 (Q is infinite)") + keep,
                    kNoLayer));
    } else if (v == 0 && any_damped) {
      keep_edit(add(
          "override-zero", line, e.first,
          w + "is 0, which is not \"off\": it replaces every layer's damping by 0 (no damping at all)" + keep,
          kNoLayer));
    } else if (v >= kPercentMin && v <= kPercentMax) {
      const double inv = v / 50.0;
      Finding& f = add("override-percent", line, e.first,
                       w + "is " + read_as(v) + " for every layer: is it a percentage? " + shown(v) +
                           " % is 1/Q = " + real_text(inv) + " (the damping ratio is 1/(2Q), so 1/Q = 2 x " +
                           shown(v / 100.0) + "); write " + real_text(inv) + " if " + shown(v) +
                           " % is meant for every layer, or -1 to keep each layer's own damping",
                       kNoLayer);
      f.edits.push_back(Edit{Edit::Kind::Columns, e.file, e.line, e.first, e.last, real_text(inv)});
    } else if (v > kMaxInverseQ && v < kPercentMin) {
      keep_edit(add("override-high", line, e.first,
                    w + "is " + read_as(v) +
                        " for every layer, more than a soil or rock takes (1/Q above 0.3); "
                        "1/Q is twice the damping ratio, so 5 % damping is 0.1" +
                        keep,
                    kNoLayer));
    }
  }

  // ---- The halfspace, depths and thicknesses ----------------------------------------------------

  void halfspace_as_layer() {
    if (!in_.head || in_.layers.empty() || in_.ended_in_layers) return;
    const LayerLine& l = in_.layers.back();
    const Field& t = l.fields[kThickness];
    if (!l.fields[kDensity].stored || !(t.blank || t.value == 0)) return;
    if (!same_value(l.fields[kVs].value, in_.halfspace[0].value) ||
        !same_value(l.fields[kDensity].value, in_.halfspace[1].value) || in_.halfspace[0].value <= 0)
      return;
    Finding& f = add("halfspace-as-layer", l.line, t.first,
                     where(l.number) + ": the last layer line repeats the halfspace of line 2 (Vs " +
                         shown(in_.halfspace[0].value) + ", density " + shown(in_.halfspace[1].value) +
                         ") with " + (t.blank ? "a blank" : "a zero") +
                         " thickness: the halfspace is given on line 2 only and is no layer; remove line " +
                         std::to_string(l.line.number) + " and write the layer count " +
                         std::to_string(in_.layers.size() - 1) + " in " + count_columns() + " of line 5",
                     l.number);
    f.edits.push_back(Edit{Edit::Kind::RemoveLine, l.line.file, l.line.number, 0, 0, ""});
    if (in_.count_line)
      f.edits.push_back(Edit{Edit::Kind::Columns, in_.count_line->file, in_.count_line->number, kCountFirst,
                             kCountLast, right_aligned(std::to_string(in_.layers.size() - 1), 4)});
    f.supersedes.push_back(Supersedes{"", l.line.file, l.line.number, t.first});
  }

  // A number in the passed-over columns that reads as each layer's top or bottom depth.
  void depth_column() {
    const auto& layers = in_.layers;
    const std::size_t n = layers.size();
    if (n < 2) return;
    for (const LayerLine& l : layers)
      if (!l.fields[kThickness].stored || shifted_.contains(l.line.number)) return;
    std::vector<std::vector<Token>> tok;
    for (const LayerLine& l : layers) tok.push_back(tokens(l.line.text, 1, kPrefixEnd));
    for (const Token& cand : tok[0]) {
      if (!cand.number) continue;
      // The token of each line in the candidate's columns.
      std::vector<const Token*> col;
      for (const auto& t : tok) {
        const Token* hit = nullptr;
        for (const Token& x : t)
          if (x.number && x.first <= cand.last && x.last >= cand.first) hit = &x;
        col.push_back(hit);
      }
      bool numbers = true;  // the layer numbers, not depths
      for (std::size_t i = 0; i < n; ++i)
        numbers = numbers && col[i] != nullptr && col[i]->value == static_cast<double>(layers[i].number);
      if (numbers || col[1] == nullptr) continue;
      const double t0 = layers[0].fields[kThickness].value;
      const bool top = col[0]->value == 0 && close_to(col[1]->value, t0, col[1]->decimals);
      // A bottom column: the first thickness on the first line, and on the second the sum of two (or,
      // when the thicknesses are depths, the second thickness itself).
      const double t1 = layers[1].fields[kThickness].value;
      const bool bottom = !top && t0 > 0 && close_to(col[0]->value, t0, col[0]->decimals) &&
                          (close_to(col[1]->value, t0 + t1, col[1]->decimals) ||
                           close_to(col[1]->value, t1, col[1]->decimals));
      if (!top && !bottom) continue;
      depth_findings(col, top);
      return;
    }
  }

  void depth_findings(const std::vector<const Token*>& col, bool top) {
    const auto& layers = in_.layers;
    const std::size_t n = layers.size();
    // Thicknesses that are the depths of the layers' bottoms, as the depth column has them.
    bool cumulative = true, increasing = true;
    std::size_t compared = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double t = layers[i].fields[kThickness].value;
      if (i > 0 && !(t > layers[i - 1].fields[kThickness].value)) increasing = false;
      const Token* b = top ? (i + 1 < n ? col[i + 1] : nullptr) : col[i];
      if (b == nullptr) continue;
      ++compared;
      if (!close_to(t, b->value, b->decimals)) cumulative = false;
    }
    if (cumulative && increasing && compared >= 2) {
      const LayerLine& l = layers[1];
      const Field& t = l.fields[kThickness];
      double sum = 0;
      for (const LayerLine& x : layers) sum += x.fields[kThickness].value;
      std::string list;
      for (std::size_t i = 1; i < n; ++i)
        list += (i > 1 ? ", " : "") +
                shown(layers[i].fields[kThickness].value - layers[i - 1].fields[kThickness].value);
      Finding& f =
          add("thickness-cumulative", l.line, t.first,
              where(l.number) + ": the thicknesses (columns " +
                  columns(kLayerFirst[0], kLayerFirst[0] + kLayerWidth - 1) +
                  ") are the depths of the layers' bottoms, as "
                  "the depth column (columns " +
                  columns(col[0]->first, col[0]->last) + ") has them: a run stacks the layers " + shown(sum) +
                  " deep instead of " + shown(layers.back().fields[kThickness].value) +
                  "; write each layer's thickness, the difference of two depths (layers 2 on: " + list + ")",
              l.number);
      for (std::size_t i = 1; i < n; ++i)
        f.edits.push_back(field_edit(
            layers[i].line, layers[i].fields[kThickness],
            real_text(layers[i].fields[kThickness].value - layers[i - 1].fields[kThickness].value)));
      return;
    }
    double above = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double expected = top ? above : above + layers[i].fields[kThickness].value;
      above += layers[i].fields[kThickness].value;
      const Token* d = col[i];
      if (d == nullptr || close_to(d->value, expected, d->decimals)) continue;
      add("depth-mismatch", layers[i].line, d->first,
          where(layers[i].number) + ": the depth column (columns " + columns(d->first, d->last) +
              ") gives the layer's " + (top ? "top" : "bottom") + " at " + shown(d->value) +
              ", the thicknesses " + (top ? "above it add up to " : "down to its bottom add up to ") +
              shown(expected) +
              ": a thickness or the depth is wrong (the conversion uses the thicknesses only); correct the "
              "one "
              "that is wrong",
          layers[i].number);
      return;  // the first disagreement only: every depth below it differs too
    }
  }

  void thickness_in_feet() {
    if (!feet_length_ || in_.layers.empty()) return;
    const TextEntry* title = nullptr;
    for (const TextEntry& t : in_.texts)
      if (t.limit == 80 && t.present)
        for (const std::string& w : words(lower(t.line.text)))
          if ((w == "ft" || w == "feet") && title == nullptr) title = &t;
    if (title == nullptr) return;
    const LayerLine& l = in_.layers.front();
    Finding& f = add("thickness-feet", l.line, l.fields[kThickness].first,
                     where(l.number) + ": the titles give the thickness in ft (line " +
                         std::to_string(title->line.number) + ": " + quoted(trimmed(title->line.text)) +
                         "), but the output takes it in m, as it takes Vs in km/s; write each thickness in m "
                         "(ft x 0.3048: " +
                         shown(l.fields[kThickness].value) + " ft is " +
                         real_text(l.fields[kThickness].value * kFoot) + " m) and the unit in the title",
                     l.number);
    for (const LayerLine& x : in_.layers)
      if (x.fields[kThickness].stored && !shifted_.contains(x.line.number))
        f.edits.push_back(
            field_edit(x.line, x.fields[kThickness], real_text(x.fields[kThickness].value * kFoot)));
    // The title's "ft" or "feet" as a word becomes "m".
    const std::string low = lower(title->line.text);
    std::vector<Edit> title_edits;
    for (std::size_t i = 0; i < low.size();) {
      const bool start = i == 0 || !std::isalnum(static_cast<unsigned char>(low[i - 1]));
      for (const std::string_view w : {"feet", "ft"}) {
        const std::size_t e = i + w.size();
        if (start && low.compare(i, w.size(), w) == 0 &&
            (e == low.size() || (!std::isalnum(static_cast<unsigned char>(low[e])) && low[e] != '/'))) {
          title_edits.push_back(
              Edit{Edit::Kind::Columns, title->line.file, title->line.number, i + 1, e, "m"});
          i = e;
          break;
        }
      }
      ++i;
    }
    f.edits.insert(f.edits.end(), title_edits.begin(), title_edits.end());
  }

  // More layer lines than the count: the lines after the last one read that look like layer lines.
  void count_long() {
    if (in_.ended_in_layers || in_.after.empty() || in_.count_value <= 0 || !in_.count_line ||
        in_.layers.empty())
      return;
    std::int64_t next = in_.layers.back().line.number + 1;
    std::int64_t more = 0;
    for (const Line& l : in_.after) {
      if (l.number != next) break;
      std::size_t start = 0;
      std::vector<Token> v;
      const std::size_t from = kLayerFirst[0] - kMaxShift;
      for (const Token& t : tokens(l.text, from)) {
        // the tail of a label or depth that begins left of the window ("12.0" in columns 58-61 of
        // the example's depth column) is no value of its own
        const bool cut = t.first == from && from >= 2 && l.text.size() >= from - 1 &&
                         l.text[from - 2] != ' ' && l.text[from - 2] != '\t';
        if (t.number && !cut) v.push_back(t);
      }
      if (v.size() != 4 && shift_of(l.text, start) == 0) break;
      ++more;
      ++next;
    }
    if (more == 0) return;
    const std::int64_t total = static_cast<std::int64_t>(in_.layers.size()) + more;
    const Line& c = *in_.count_line;
    Finding& f = add("count-mismatch", c, kCountFirst,
                     "model line 5: the count on line " + std::to_string(c.number) + " says " +
                         std::to_string(in_.count_value) + "; " + plural(total, "layer line") +
                         " follow (line " + std::to_string(next - 1) + " is the last, lines " +
                         std::to_string(in_.layers.back().line.number + 1) + "-" + std::to_string(next - 1) +
                         " are not read); write " + std::to_string(total) + " in " + count_columns(),
                     kNoLayer);
    if (more == 1)
      f.text.replace(f.text.find(" (line"), std::string::npos,
                     " (line " + std::to_string(next - 1) + " is the last and is not read); write " +
                         std::to_string(total) + " in " + count_columns());
    f.edits.push_back(Edit{Edit::Kind::Columns, c.file, c.number, kCountFirst, kCountLast,
                           right_aligned(std::to_string(total), 4)});
    f.supersedes.push_back(
        Supersedes{"model-lines-unread", in_.after.front().file, in_.after.front().number, 0});
  }

  // A character of another encoding among the values of a free-form entry.
  void control_entries() {
    for (const Entry& e : in_.numbers) {
      const std::string& s = e.line_text;
      for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '!' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) break;  // a note
        if (c < 0x80 && (c >= 0x20 || c == '\t')) continue;
        std::size_t len = 1;
        std::uint32_t cp = 0;
        const std::string what =
            c < 0x80 ? "byte " + escape_byte(c) + " (a control character)" : described(s, i, len, cp);
        Finding& f =
            add("non-ascii-in-field", Line{e.file, e.line, s}, i + 1,
                "the entry's line holds " + what + " in column " + std::to_string(i + 1) +
                    " among its values, pasted from a PDF or a word processor or saved in another "
                    "encoding: stackgen takes no such character for a blank or a number; write the values "
                    "with ASCII characters only" +
                    std::string(is_minus_like(cp)   ? ", a - in its place"
                                : is_space_like(cp) ? ", a blank in its place"
                                                    : "") +
                    " (save the file as UTF-8 or ANSI text)",
                kNoLayer);
        std::string repl(len, ' ');
        if (is_minus_like(cp)) repl.back() = '-';
        if (is_space_like(cp) || is_minus_like(cp) || c < 0x80)
          f.edits.push_back(
              Edit{Edit::Kind::Columns, e.file, e.line, i + 1, i + len, is_space_like(cp) ? " " : repl});
        break;
      }
    }
  }

  const Input& in_;
  std::vector<Finding> out_;
  std::string titles_;
  bool feet_vs_ = false, feet_length_ = false, override_applies_ = false;
  std::map<std::int64_t, bool> shifted_;
};

}  // namespace

std::vector<Finding> findings(const Input& in) { return Finder(in).run(); }

Depths depths(const Input& in) {
  Depths d;
  double z = 0;
  for (const LayerLine& l : in.layers) {
    d.top.push_back(z);
    z += l.fields[kThickness].value;
    d.bottom.push_back(z);
  }
  d.halfspace = z;
  return d;
}

std::string count_short_text(std::int64_t count_line, std::int64_t count, std::int64_t lines,
                             std::int64_t end_line) {
  return "the count on line " + std::to_string(count_line) + " says " + std::to_string(count) + "; " +
         plural(lines, "layer line") + (lines == 1 ? " follows" : " follow") + " (line " +
         std::to_string(end_line) + " is the end of the file); write " + std::to_string(lines) + " in " +
         count_columns() + " of line " + std::to_string(count_line) + ", or add the missing layer " +
         (count - lines == 1 ? "line" : "lines");
}

std::string vs_advice(double vs, bool feet) {
  const std::string m = real_text(vs / 1000.0), ft = real_text(vs * kFoot / 1000.0);
  return feet ? "the titles say ft/s: write " + ft + " (ft/s x 0.0003048); if it is in m/s, " + m
              : "if it is in m/s, write " + m + " (m/s / 1000); if in ft/s, " + ft + " (ft/s x 0.0003048)";
}

std::string vs_low_advice(double vs) {
  if (!(vs * 1000.0 >= kMinVsKms)) return "check its columns and its decimal point";
  const std::string twice = real_text(vs * 1000.0);
  for (int places = 1; places <= 2; ++places) {
    const double moved = vs * (places == 1 ? 10.0 : 100.0);
    if (moved < kMinVsKms) continue;
    std::string s = "if its decimal point is misplaced, write " + real_text(moved) + " (the point " +
                    std::to_string(places) + (places == 1 ? " place" : " places") + " to the right)";
    if (vs * 1000.0 <= kMaxVs) s += "; if it is m/s divided by 1000 twice, write " + twice + " (x 1000)";
    return s;
  }
  return "if it is m/s divided by 1000 twice (or its point is 3 places off), write " + twice + " (x 1000)";
}

std::string density_advice(double d) {
  const std::string kn = real_text(d / kGravity), pcf = real_text(d * kPcf), kg = real_text(d / 1000.0);
  if (d < 30.0)
    return "if it is a unit weight in kN/m3, write " + kn + " (" + shown(d) +
           " / 9.80665); a density in kg/m3 "
           "would be 1000 times as large";
  if (d < 300.0)
    return "if it is a unit weight in pcf (lb/ft3), write " + pcf + " (" + shown(d) + " x 0.016018)";
  return "if it is in kg/m3, write " + kg + " (kg/m3 / 1000)";
}

std::string escaped(std::string_view s, bool letters) {
  // Characters that print nothing or look like a blank: the C1 controls, the spaces and format
  // characters of U+2000-U+206F, the soft hyphen, the byte-order mark.
  const auto invisible = [](std::uint32_t cp) {
    return cp < 0xA1 || cp == 0xAD || (cp >= 0x2000 && cp <= 0x206F) || cp == 0x3000 || cp == 0xFEFF;
  };
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\t') {
      out += "\\t";
      ++i;
    } else if (c < 0x20 || c == 0x7f) {
      out += escape_byte(c);
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      std::uint32_t cp = 0;
      const std::size_t n = utf8_at(s, i, cp);
      if (n > 0 && letters && !invisible(cp)) {
        out += s.substr(i, n);
      } else {
        out += n > 0 ? code_point(cp) : escape_byte(c);
      }
      i += n > 0 ? n : 1;
    }
  }
  return out;
}

std::string applied(const std::string& text, const std::vector<Edit>& edits, const std::string& file) {
  std::vector<Edit> mine;
  for (const Edit& e : edits)
    if (e.file == file) mine.push_back(e);
  for (const Edit& e : mine)
    if (e.kind == Edit::Kind::WholeFile) return e.text;
  std::stable_sort(mine.begin(), mine.end(), [](const Edit& a, const Edit& b) {
    return a.line != b.line ? a.line > b.line : a.first > b.first;
  });
  // The lines with their ends.
  std::vector<std::string> lines, ends;
  for (std::size_t a = 0; a < text.size();) {
    std::size_t b = text.find('\n', a);
    const std::size_t next = b == std::string::npos ? text.size() : b + 1;
    if (b == std::string::npos) b = text.size();
    std::size_t data = b;
    if (data > a && text[data - 1] == '\r') --data;
    lines.push_back(text.substr(a, data - a));
    ends.push_back(text.substr(data, next - data));
    a = next;
  }
  for (const Edit& e : mine) {
    if (e.line < 1 || static_cast<std::size_t>(e.line) > lines.size()) continue;
    const std::size_t i = static_cast<std::size_t>(e.line - 1);
    if (e.kind == Edit::Kind::RemoveLine) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      ends.erase(ends.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    std::string& l = lines[i];
    if (l.size() < e.last) l.resize(e.last, ' ');
    l.replace(e.first - 1, e.last - e.first + 1, e.text);
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += lines[i] + ends[i];
  return out;
}

}  // namespace stackgen::check::site_check
