#include "base/text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace stackgen::text {
namespace {

// The longest texts: a double's shortest round-trip form is at most 24 characters
// ("-2.2250738585072014e-308"), in any of to_chars' forms.
constexpr std::size_t kBuffer = 64;

template <class T, class... Format>
std::string to_text(T v, Format... format) {
  char buf[kBuffer];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, format...);
  return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

}  // namespace

std::string_view trim(std::string_view s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

std::string xml_text(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '\t':
        out += "&#9;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string shortest(double v) { return to_text(v); }
std::string shortest(float v) { return to_text(v); }
namespace {

// The shortest digits of a value (to_chars' scientific form, "1.5e-07", "1e+32"), written out without
// the exponent: "0.00000015", "100000000000000000000000000000000".
std::string without_exponent(const std::string& sci) {
  const std::size_t e = sci.find('e');
  if (e == std::string::npos) return sci;  // "inf", "nan", "?"
  const bool negative = sci[0] == '-';
  std::string digits;
  for (std::size_t i = negative ? 1 : 0; i < e; ++i)
    if (sci[i] != '.') digits += sci[i];
  const int exponent = std::atoi(sci.c_str() + e + 1);
  std::string out = negative ? "-" : "";
  if (exponent < 0) {
    out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      out += digits + std::string(whole - digits.size(), '0');
    } else {
      out += digits.substr(0, whole) + "." + digits.substr(whole);
    }
  }
  return out;
}

}  // namespace

std::string shortest_fixed(float v) { return without_exponent(to_text(v, std::chars_format::scientific)); }
std::string shortest_fixed(double v) { return without_exponent(to_text(v, std::chars_format::scientific)); }

bool is_number_text(std::string_view s) {
  std::size_t i = 0, digits = 0;
  auto run = [&] {
    const std::size_t from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i - from;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  digits += run();
  if (i < s.size() && s[i] == '.') {
    ++i;
    digits += run();
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (run() == 0) return false;
  }
  return i == s.size();
}

namespace {

// A text a spreadsheet evaluates, after any apostrophes in front of it (so that a text that begins
// with one, "'=1", gets one more and reads back as it was).
bool formula_like(std::string_view s) {
  s.remove_prefix(std::min(s.find_first_not_of('\''), s.size()));
  if (s.empty()) return false;
  const char c = s.front();
  return (c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r') && !is_number_text(s);
}

}  // namespace

std::string csv_cell(std::string_view s) {
  const std::string text = (formula_like(s) ? "'" : "") + std::string(s);
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string q = "\"";
  for (char c : text) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

std::string_view csv_cell_text(std::string_view cell) {
  if (cell.size() > 1 && cell.front() == '\'' && formula_like(cell)) return cell.substr(1);
  return cell;
}

}  // namespace stackgen::text
