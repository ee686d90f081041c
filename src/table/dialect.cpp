#include "table/dialect.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "site/powers_of_ten.h"
#include "site/utf8.h"

namespace table {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool is_blank(char c) { return c == ' '; }

// A cell that is a number with the given decimal separator and at least one digit after it, as a
// spreadsheet writes it ("0,18", "-1,5E-3"): the evidence for a decimal comma.
bool has_decimal(std::string_view s, char decimal) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i == s.size() || s[i] != decimal) return false;
  ++i;
  std::size_t after = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++after;
  if (after == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp;
    if (exp == 0) return false;
  }
  return i == s.size();
}

// The delimiter of the first line, outside quotes: a tab, else a semicolon, else a comma.
char detect_delimiter(std::string_view s) {
  bool quoted = false, tab = false, semicolon = false;
  for (char c : s) {
    if (c == '"') quoted = !quoted;  // "" toggles twice: still inside
    if (quoted) continue;
    if (c == '\n' || c == '\r') break;
    tab = tab || c == '\t';
    semicolon = semicolon || c == ';';
  }
  return tab ? '\t' : semicolon ? ';' : ',';
}

// A reader of the bytes that knows its line and column.
class Scanner {
 public:
  // `delim` ends an unquoted cell, as a line end does.
  Scanner(std::string_view s, char delim) : s_(s) {
    ends_[static_cast<unsigned char>(delim)] = ends_['\n'] = ends_['\r'] = true;
  }
  bool done() const { return i_ >= s_.size(); }
  char peek() const { return s_[i_]; }
  std::int64_t line() const { return line_; }
  std::int64_t column() const { return column_; }
  // Whether a line end starts here; if so, it is passed over.
  bool line_end() {
    if (done()) return false;
    if (s_[i_] == '\n' || s_[i_] == '\r') {
      if (s_[i_] == '\r' && i_ + 1 < s_.size() && s_[i_ + 1] == '\n') ++i_;
      ++i_;
      ++line_;
      column_ = 1;
      return true;
    }
    return false;
  }
  std::size_t at() const { return i_; }
  std::string_view bytes(std::size_t from, std::size_t to) const { return s_.substr(from, to - from); }
  // The text of an unquoted cell: up to the delimiter or the line end (one look-up a byte).
  std::string_view take_unquoted() {
    const std::size_t start = i_;
    unsigned char high = 0;  // any byte above 0x7F
    for (; i_ < s_.size(); ++i_) {
      const auto c = static_cast<unsigned char>(s_[i_]);
      if (ends_[c]) break;
      high |= c;
    }
    const std::string_view text = s_.substr(start, i_ - start);
    if ((high & 0x80) == 0) {
      column_ += static_cast<std::int64_t>(text.size());  // ASCII: a character a byte
    } else {
      for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column_;  // not a UTF-8 continuation byte
    }
    return text;
  }
  char take() {
    const char c = s_[i_++];
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column_;  // not a UTF-8 continuation byte
    return c;
  }
  // A character passed over inside a quoted cell, where line ends are the cell's own (kept as
  // written: the cell's text is its bytes).
  void pass_quoted() {
    if (!line_end()) take();
  }

 private:
  std::string_view s_;
  std::array<bool, 256> ends_{};  // the bytes that end an unquoted cell
  std::size_t i_ = 0;
  std::int64_t line_ = 1;
  std::int64_t column_ = 1;
};

}  // namespace

Cells split_cells(std::string_view bytes, const DialectChoice& choice) {
  Cells out;
  // A table saved as UTF-16 (a spreadsheet's "Unicode text") has a NUL byte beside every character of
  // the header, so that no column name would be found: say what it is instead. Its byte-order mark is
  // FF FE (little-endian) or FE FF (big-endian); without one the NUL bytes tell. A NUL byte is in no
  // CSV or text file a spreadsheet writes as UTF-8 or ANSI text.
  const bool utf16_mark = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
  if (const std::size_t nul = bytes.find('\0'); utf16_mark || nul != std::string_view::npos) {
    const std::string_view before = bytes.substr(0, utf16_mark ? 0 : nul);
    const std::size_t line_start = before.rfind('\n');
    const std::string_view on_line =
        line_start == std::string_view::npos ? before : before.substr(line_start + 1);
    // Columns count characters: every byte but a UTF-8 continuation byte (10xxxxxx) begins one.
    const auto is_lead = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    out.error = TableError{
        1 + static_cast<std::int64_t>(std::count(before.begin(), before.end(), '\n')),
        1 + static_cast<std::int64_t>(std::count_if(on_line.begin(), on_line.end(), is_lead) -
                                      (line_start == std::string_view::npos && on_line.starts_with(kBom))),
        utf16_mark ? "the table is saved as UTF-16 (a spreadsheet's \"Unicode text\"): every other byte is "
                     "\\x00; save it as CSV (UTF-8 or ANSI) or as tab-separated text"
                   : "a NUL byte (\\x00): the table is no text file, or it is saved as UTF-16; save it as "
                     "CSV (UTF-8 or ANSI) or as tab-separated text"};
    return out;
  }
  if (bytes.starts_with(kBom)) {
    bytes.remove_prefix(kBom.size());
    out.dialect.bom = true;
  }
  const char delim = choice.delimiter.value_or(detect_delimiter(bytes));
  out.dialect.delimiter = delim;
  // Room for the rows up to a model's (9999 layers, the header and the halfspace), at most a row for
  // every two bytes: what is not filled is never touched.
  out.rows.reserve(std::min<std::size_t>(bytes.size() / 2 + 1, 10001));
  // Room for the cells at once: as many a line as the header's first line has (its delimiters and
  // one), for every line (LF). A table of other rows only grows the block (the rows view it once it
  // is whole).
  out.store = std::make_shared<std::vector<Cell>>();
  std::vector<Cell>& all = *out.store;
  {
    const std::string_view first = bytes.substr(0, bytes.find_first_of("\r\n"));
    const auto per_line = static_cast<std::size_t>(std::count(first.begin(), first.end(), delim)) + 1;
    std::size_t lines = 1;
    for (const char *at = bytes.data(), *end = at + bytes.size();
         (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) !=
         nullptr;
         ++at)
      ++lines;
    all.reserve(std::min(lines * per_line, kMaxCells + 2));
  }
  // A cell into `all`; where `all` is full (a table of longer rows than its header's, or of lone CR
  // line ends), the rows so far view its new place.
  auto add = [&](Cell&& c) {
    if (all.size() == all.capacity()) {
      std::vector<std::size_t> firsts(out.rows.size());
      for (std::size_t r = 0; r < out.rows.size(); ++r)
        firsts[r] = static_cast<std::size_t>(out.rows[r].cells.data() - all.data());
      all.reserve(2 * all.capacity() + 16);
      for (std::size_t r = 0; r < out.rows.size(); ++r)
        out.rows[r].cells = std::span<const Cell>(all).subspan(firsts[r], out.rows[r].cells.size());
    }
    all.push_back(std::move(c));
  };
  Scanner sc(bytes, delim);
  std::int64_t row_line = 1;
  std::size_t row_from = 0;  // the row's first cell in `all`
  std::size_t cells = 0;     // kMaxCells at most
  auto end_row = [&] {
    bool blank = true;
    for (std::size_t i = row_from; i < all.size(); ++i)
      blank = blank && all[i].text.empty() && !all[i].quoted;
    if (!blank) {
      out.rows.push_back(Row{row_line, std::span<const Cell>(all).subspan(row_from)});
    } else {
      all.resize(row_from);
    }
    row_from = all.size();
    row_line = sc.line();
  };
  while (!sc.done()) {
    // One cell: blanks before it, then a quoted or an unquoted text, then a delimiter or a line end.
    while (!sc.done() && is_blank(sc.peek()) && delim != ' ') sc.take();
    Cell cell;
    cell.line = sc.line();
    cell.column = sc.column();
    bool row_ends = false;
    if (!sc.done() && sc.peek() == '"') {
      cell.quoted = true;
      sc.take();
      // The text is the bytes up to the closing quote, unless a doubled quote is met: from there on,
      // a copy with one quote for two.
      std::size_t from = sc.at();
      std::string copy;
      bool copied = false;
      for (;;) {
        if (sc.done()) {
          out.error = TableError{cell.line, cell.column,
                                 "the quoted cell that starts here has no closing quote (\")"};
          return out;
        }
        if (sc.peek() == '"') {
          const std::size_t quote = sc.at();
          sc.take();
          if (!sc.done() && sc.peek() == '"') {
            copy += sc.bytes(from, quote + 1);
            copied = true;
            sc.take();
            from = sc.at();
            continue;
          }
          if (!copied) {
            cell.text = sc.bytes(from, quote);
          } else {
            copy += sc.bytes(from, quote);
            if (!out.unquoted) out.unquoted = std::make_shared<std::deque<std::string>>();
            cell.text = out.unquoted->emplace_back(std::move(copy));
          }
          break;
        }
        sc.pass_quoted();
      }
      while (!sc.done() && is_blank(sc.peek())) sc.take();
      if (!sc.done() && sc.peek() != delim && sc.peek() != '\n' && sc.peek() != '\r') {
        out.error = TableError{sc.line(), sc.column(),
                               "text after the closing quote of a cell; a quote inside a quoted cell "
                               "is written twice (\"\")"};
        return out;
      }
    } else {
      cell.text = sc.take_unquoted();
      while (!cell.text.empty() && is_blank(cell.text.back())) cell.text.remove_suffix(1);
    }
    if (sc.done()) {
      row_ends = true;
    } else if (sc.peek() == delim) {
      sc.take();
      // A delimiter at the very end of the input or of a line leaves an empty cell after it.
      if (sc.done() || sc.peek() == '\n' || sc.peek() == '\r') {
        add(std::move(cell));
        ++cells;
        cell = Cell{};
        cell.line = sc.line();
        cell.column = sc.column();
        row_ends = true;
        sc.line_end();
      }
    } else {
      sc.line_end();
      row_ends = true;
    }
    if (++cells > kMaxCells) {
      out.error = TableError{cell.line, cell.column,
                             "the table has more than " + std::to_string(kMaxCells) +
                                 " cells, far more than a model's (at most 9999 layers); this is the first "
                                 "beyond"};
      out.rows.clear();
      return out;
    }
    add(std::move(cell));
    if (row_ends) end_row();
  }
  if (all.size() > row_from) end_row();

  if (choice.decimal) {
    out.dialect.decimal = *choice.decimal;
    out.dialect.decimal_given = true;
  } else if (delim != ',') {
    for (std::size_t r = 1; r < out.rows.size() && out.dialect.decimal == '.'; ++r)
      for (const Cell& c : out.rows[r].cells)
        if (has_decimal(c.text, ',')) {
          out.dialect.decimal = ',';
          out.dialect.decimal_evidence = c;
          break;
        }
  }
  return out;
}

std::string dialect_name(const Dialect& d) {
  std::string s = d.delimiter == ','    ? "comma-separated"
                  : d.delimiter == ';'  ? "semicolon-separated"
                  : d.delimiter == '\t' ? "tab-separated"
                                        : std::string("separated by '") + d.delimiter + "'";
  if (d.decimal == ',') s += ", decimal comma";
  return s;
}

namespace {

// The characters of code page 1252 at 80-9F (0: none there); A0-FF are U+00A0-U+00FF.
constexpr char32_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string hex_byte(unsigned char b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("\\x") + kDigits[b >> 4] + kDigits[b & 0xF];
}

// Calls `bad_byte` for every byte of `text` that is not part of a well-formed UTF-8 sequence and
// `good` for every sequence that is.
template <class Good, class Bad>
void scan_utf8(std::string_view text, Good good, Bad bad_byte) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    std::size_t bad = 0;
    const std::size_t n = stackgen::sitecalc::utf8_sequence(text, i, cp, bad);
    if (n == 0) {
      for (std::size_t k = 0; k < bad; ++k) bad_byte(static_cast<unsigned char>(text[i + k]));
      i += bad;
    } else {
      good(text.substr(i, n));
      i += n;
    }
  }
}

}  // namespace

std::string escaped(std::string_view text) {
  std::string out;
  // A control character (C0, DEL, C1: U+0080 to U+009F) is shown by its bytes too: a line break or
  // an escape sequence of a cell never reaches the terminal as such.
  auto control = [](std::string_view seq) {
    const auto b0 = static_cast<unsigned char>(seq[0]);
    return (seq.size() == 1 && (b0 < 0x20 || b0 == 0x7F)) ||
           (seq.size() == 2 && b0 == 0xC2 && static_cast<unsigned char>(seq[1]) < 0xA0);
  };
  scan_utf8(
      text,
      [&](std::string_view seq) {
        if (!control(seq)) return void(out += seq);
        for (char c : seq) out += hex_byte(static_cast<unsigned char>(c));
      },
      [&](unsigned char b) { out += hex_byte(b); });
  return out;
}

std::string encoding_note(std::string_view text) {
  std::vector<unsigned char> bytes;  // each byte once, in the order met
  scan_utf8(
      text, [](std::string_view) {},
      [&](unsigned char b) {
        if (std::find(bytes.begin(), bytes.end(), b) == bytes.end()) bytes.push_back(b);
      });
  if (bytes.empty()) return "";
  std::string named;
  bool all_1252 = true;
  for (std::size_t i = 0; i < bytes.size() && all_1252; ++i) {
    const unsigned char b = bytes[i];
    const char32_t cp = b >= 0xA0 ? char32_t{b} : b >= 0x80 ? kCp1252High[b - 0x80] : 0;
    if (cp == 0) {
      all_1252 = false;
      break;
    }
    if (i > 0) named += i + 1 == bytes.size() ? " and " : ", ";
    named += hex_byte(b) + " is ";
    if (cp == 0xA0) {
      named += "a no-break space";
    } else if (cp == 0xAD) {
      named += "a soft hyphen";
    } else {
      named += "'";
      stackgen::sitecalc::append_utf8(named, cp);
      named += "'";
    }
  }
  return std::string("; the table is not UTF-8") + (all_1252 ? " (" + named + " in code page 1252)" : "") +
         ": save it as \"CSV UTF-8\"";
}

}  // namespace table

namespace table {

namespace {

// 10^0 to 10^22, each a double exactly (5^22 < 2^53), as sitecalc::pow10 gives them; a table at
// namespace scope, not rebuilt on each call.
constexpr auto kExactTens = [] {
  std::array<double, stackgen::sitecalc::kExactPow10 + 1> t{};
  for (int k = 0; k <= stackgen::sitecalc::kExactPow10; ++k)
    t[static_cast<std::size_t>(k)] = stackgen::sitecalc::pow10(k);
  return t;
}();

// 10^0 to 10^-22 as sitecalc::pow10 gives them: 1.0 / 10^k, rounded once (at compile time, as at
// run time).
constexpr auto kExactTenths = [] {
  std::array<double, stackgen::sitecalc::kExactPow10 + 1> t{};
  for (std::size_t k = 0; k < t.size(); ++k) t[k] = 1.0 / kExactTens[k];
  return t;
}();

static_assert(
    [] {
      for (long k = 0; k <= stackgen::sitecalc::kExactPow10; ++k)
        if (kExactTens[static_cast<std::size_t>(k)] != stackgen::sitecalc::pow10(k) ||
            kExactTenths[static_cast<std::size_t>(k)] != stackgen::sitecalc::pow10(-k))
          return false;
      return true;
    }(),
    "the tables are sitecalc::pow10's values");

// sitecalc::pow10(k), from the tables where |k| <= 22.
double ten_to(long k) {
  if (k >= 0 && k <= stackgen::sitecalc::kExactPow10) return kExactTens[static_cast<std::size_t>(k)];
  if (k < 0 && k >= -stackgen::sitecalc::kExactPow10) return kExactTenths[static_cast<std::size_t>(-k)];
  return stackgen::sitecalc::pow10(k);
}

}  // namespace

std::optional<Number> parse_number(std::string_view s, char decimal) {
  std::size_t i = 0;
  const bool plus = i < s.size() && s[i] == '+';
  const bool negative = i < s.size() && s[i] == '-';
  if (plus || negative) ++i;
  // The digits as an integer m (up to 19 of them after leading zeros: below 2^64), to form the value
  // without from_chars where that is exact (below).
  constexpr int kMostDigits = 19;
  std::uint64_t m = 0;
  int significant = 0;
  const auto digit = [&](char c) {
    if (significant == 0 && c == '0') return;
    if (++significant <= kMostDigits) m = m * 10 + static_cast<std::uint64_t>(c - '0');
  };
  int digits = 0, decimals = 0;
  bool point = false, with_exponent = false;
  // Every digit into m as it is passed (leading zeros add nothing to it); where there are more than
  // kMostDigits of them, m has wrapped and is formed again by `digit` below.
  const auto is_digit = [&](std::size_t at) {
    return at < s.size() && static_cast<unsigned char>(s[at] - '0') < 10;
  };
  const std::size_t integer_from = i;
  for (; is_digit(i); ++i) m = m * 10 + static_cast<std::uint64_t>(s[i] - '0');
  digits = static_cast<int>(i - integer_from);
  std::size_t fraction_from = i;
  if (i < s.size() && s[i] == decimal) {
    point = true;
    fraction_from = ++i;
    for (; is_digit(i); ++i) m = m * 10 + static_cast<std::uint64_t>(s[i] - '0');
    decimals = static_cast<int>(i - fraction_from);
  }
  if (digits + decimals <= kMostDigits) {
    // The significant digits are those after the leading zeros (across the point).
    int zeros = 0;
    for (std::size_t at = integer_from; at < integer_from + static_cast<std::size_t>(digits) && s[at] == '0';
         ++at)
      ++zeros;
    if (zeros == digits)
      for (std::size_t at = fraction_from;
           at < fraction_from + static_cast<std::size_t>(decimals) && s[at] == '0'; ++at)
        ++zeros;
    significant = digits + decimals - zeros;
  } else {
    m = 0;
    for (std::size_t at = integer_from; at < integer_from + static_cast<std::size_t>(digits); ++at)
      digit(s[at]);
    for (std::size_t at = fraction_from; at < fraction_from + static_cast<std::size_t>(decimals); ++at)
      digit(s[at]);
  }
  if (digits + decimals == 0) return std::nullopt;
  long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    with_exponent = true;
    ++i;
    bool minus = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) minus = s[i++] == '-';
    int exp_digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && exp_digits < 6) {
      exponent = exponent * 10 + (s[i] - '0');
      ++i;
      ++exp_digits;
    }
    if (exp_digits == 0) return std::nullopt;
    if (minus) exponent = -exponent;
  }
  if (i != s.size()) return std::nullopt;
  Number n;
  // m x 10^k: with m (up to 2^53) and 10^k (|k| <= 22) both doubles exactly, one product or
  // quotient, rounded once, is the double nearest to the decimal, as from_chars gives it.
  const long k = exponent - decimals;
  constexpr std::uint64_t kExactInteger = std::uint64_t{1} << 53;
  if (significant <= kMostDigits && m <= kExactInteger && k >= -stackgen::sitecalc::kExactPow10 &&
      k <= stackgen::sitecalc::kExactPow10) {
    const double md = static_cast<double>(m);
    n.value =
        k >= 0 ? md * kExactTens[static_cast<std::size_t>(k)] : md / kExactTens[static_cast<std::size_t>(-k)];
    if (negative) n.value = -n.value;
    // m has `significant` digits: without its trailing zeros, where there are at most 15 (DBL_DIG),
    // the value's shortest digits.
    std::uint64_t digits_of_m = m;
    int count = significant, place = static_cast<int>(k);
    if (m == 0) {
      count = 1, place = 0;
    } else {
      while (digits_of_m % 10 == 0) digits_of_m /= 10, --count, ++place;
    }
    if (significant <= 15) {
      n.significand = digits_of_m;
      n.count = count;
      n.exponent = place + count - 1;
    }
  } else {
    // The number as from_chars takes it: the cell itself, or a copy without a leading '+' and with a
    // point for a decimal comma.
    std::string copy;
    std::string_view plain = s;
    if (plus || (point && decimal != '.')) {
      copy.assign(s.substr(plus ? 1 : 0));
      if (point) std::replace(copy.begin(), copy.end(), decimal, '.');
      plain = copy;
    }
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), n.value);
    if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(n.value))
      return std::nullopt;
  }
  // An integer is exact ("2500", "12"); "12." and "1.5E3" give their last digit's place.
  const bool integer = !point && !with_exponent;
  n.half_unit = integer ? 0 : 0.5 * ten_to(exponent - decimals);
  return n;
}

std::optional<std::string> without_thousands(std::string_view s, char mark, char decimal) {
  std::string out;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) out += s[i++];
  const auto digits_from = [&](std::size_t at) {
    std::size_t n = 0;
    while (at + n < s.size() && s[at + n] >= '0' && s[at + n] <= '9') ++n;
    return n;
  };
  const std::size_t lead = digits_from(i);
  if (lead == 0 || lead > 3 || s[i] == '0') return std::nullopt;  // "0.001" is no 1 with a separator
  out += s.substr(i, lead);
  i += lead;
  int groups = 0;
  while (i < s.size() && s[i] == mark) {
    if (digits_from(i + 1) != 3) return std::nullopt;
    out += s.substr(i + 1, 3);
    i += 4;
    ++groups;
  }
  if (groups == 0) return std::nullopt;
  if (i < s.size() && s[i] == decimal && mark != decimal) {
    const std::size_t after = digits_from(i + 1);
    if (after == 0) return std::nullopt;
    out += s.substr(i, after + 1);
    i += after + 1;
  }
  if (i != s.size()) return std::nullopt;
  return out;
}

}  // namespace table
