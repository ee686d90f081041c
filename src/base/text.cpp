#include "base/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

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
// the exponent: "0.00000015", "100000000000000000000000000000000"; at `out`, which has room for
// kFixedLongest characters.
template <class T>
char* without_exponent(char* out, T v) {
  char sci[kBuffer];
  const auto [end, ec] = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
  if (ec != std::errc()) {
    *out = '?';
    return out + 1;
  }
  const std::string_view s(sci, static_cast<std::size_t>(end - sci));
  const std::size_t e = s.find('e');
  if (e == std::string_view::npos) return std::copy(s.begin(), s.end(), out);  // "inf", "nan"
  const bool negative = s[0] == '-';
  char digits[kBuffer];
  std::size_t n = 0;
  for (std::size_t i = negative ? 1 : 0; i < e; ++i)
    if (s[i] != '.') digits[n++] = s[i];
  int exponent = 0;
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
  char* q = out;
  if (negative) *q++ = '-';
  if (exponent < 0) {
    *q++ = '0';
    *q++ = '.';
    q = std::fill_n(q, -exponent - 1, '0');
    return std::copy(digits, digits + n, q);
  }
  const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
  if (n <= whole) {
    q = std::copy(digits, digits + n, q);
    return std::fill_n(q, whole - n, '0');
  }
  q = std::copy(digits, digits + whole, q);
  *q++ = '.';
  return std::copy(digits + whole, digits + n, q);
}

}  // namespace

std::string shortest_fixed(float v) {
  char buf[kFixedLongest];
  return std::string(buf, without_exponent(buf, v));
}
std::string shortest_fixed(double v) {
  char buf[kFixedLongest];
  return std::string(buf, without_exponent(buf, v));
}

Out& Out::shortest_fixed(float v) {
  wrote(without_exponent(room(kFixedLongest), v));
  return *this;
}
Out& Out::shortest_fixed(double v) {
  wrote(without_exponent(room(kFixedLongest), v));
  return *this;
}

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

void Out::grow(std::size_t n) {
  // A size no buffer can have is memory that runs out (the doubling below then never overflows).
  if (n > std::numeric_limits<std::size_t>::max() / 4 - size_) throw std::bad_alloc();
  std::size_t cap = std::max<std::size_t>(cap_ * 2, 4096);
  while (cap - size_ < n) cap *= 2;
  std::unique_ptr<char[]> data(new char[cap]);
  if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  cap_ = cap;
}

Out& Out::shortest(float v) {
  char* p = room(kBuffer);
  const auto [end, ec] = std::to_chars(p, p + kBuffer, v);
  if (ec != std::errc()) return put('?');
  wrote(end);
  return *this;
}

Out& Out::shortest(double v) {
  char* p = room(kBuffer);
  const auto [end, ec] = std::to_chars(p, p + kBuffer, v);
  if (ec != std::errc()) return put('?');
  wrote(end);
  return *this;
}

char* to_decimal(char* out, std::int64_t n, int decimals) {
  // The digits of |n| from the last, the point after `decimals` of them, at least one before it.
  std::uint64_t u = n < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  const int d = std::clamp(decimals, 0, 20);
  char buf[48];
  char* const end = buf + sizeof buf;
  char* p = end;
  int k = 0;
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
    if (++k == d) *--p = '.';
  } while (u != 0 || k <= d);
  if (n < 0) *--p = '-';
  const std::size_t size = static_cast<std::size_t>(end - p);
  std::memcpy(out, p, size);
  return out + size;
}

char* to_fixed(char* out, double v, int decimals) {
  // Powers of ten, each exact in a double (10^22 is the last).
  static constexpr double kTen[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  // The digits as the integer m nearest to v 10^d. The product p is v 10^d within half an ulp, at
  // most 2^-3 below 2^49 (in any rounding mode: an ulp); where p lies within 1/4 of m, the exact v 10^d
  // lies within 3/8 of m and rounds to m whatever way a tie would go. Else (near a half, large, tiny,
  // zero, not finite): to_chars.
  if (decimals >= 0 && decimals <= 9 && std::isfinite(v)) {
    const double p = v * kTen[decimals];
    constexpr double kLimit = 562949953421312.0;  // 2^49
    if (std::fabs(p) < kLimit) {
      const double m = std::nearbyint(p);
      if (std::fabs(p - m) < 0.25 && m != 0) {
        char* q = out;
        if (std::signbit(v)) *q++ = '-';  // (m is not 0: its sign is v's)
        return to_decimal(q, static_cast<std::int64_t>(std::fabs(m)), decimals);
      }
    }
  }
  return std::to_chars(out, out + kFixedLongest, v, std::chars_format::fixed,
                       std::clamp(decimals, 0, kFixedMost))
      .ptr;
}

Out& Out::fixed(double v, int decimals) {
  char* p = room(kFixedLongest);
  wrote(to_fixed(p, v, decimals));
  return *this;
}

std::vector<std::size_t> Cells::widths() const {
  std::vector<std::size_t> width;
  for (std::size_t r = 0; r < rows(); ++r) {
    if (width.size() < size(r)) width.resize(size(r), 0);
    for (std::size_t k = 0; k < size(r); ++k) width[k] = std::max(width[k], at(r, k).size());
  }
  return width;
}

void Cells::reserve(std::size_t rows, std::size_t cells_per_row) {
  rows_.reserve(rows);
  ends_.reserve(rows * cells_per_row);
}

}  // namespace stackgen::text
