// Text helpers every folder may use (a leaf: it includes nothing of the project, does no I/O).
//
//   trim(" \t a b \t")     -> "a b"            blanks and tabs at either end
//   quoted("x.ctl")        -> "'x.ctl'"        a name or a value as a message quotes it
//   shortest(0.18)         -> "0.18"           the shortest text that reads back as the same double
//   shortest(1e300)        -> "1e+300"         (std::to_chars' general form)
//   shortest(0.18f)        -> "0.18"           ... as the same float
//   shortest_fixed(1e32f)  -> "100000000000000000000000000000000"   without an exponent, every finite
//   shortest_fixed(1e-45f) -> "0.000000000000000000000000000000000000000000001"   float (at most 48
//                                                                                 characters)
//   shortest_fixed(1e8)    -> "100000000"      the same for a double (a depth: every digit that reads back)
//
// A cell of a CSV file (RFC 4180: quoted when it holds a comma, a quote, CR or LF, quotes doubled). A
// text a spreadsheet would take for a formula, one that begins with '=', '+', '-', '@', TAB or CR and
// is no number, gets an apostrophe in front, which a spreadsheet shows as nothing ("the usual guard";
// so does one that begins with apostrophes before such a text, so that each reads back as it was):
//   csv_cell("silty sand") -> "silty sand"      csv_cell("=1+1")    -> "'=1+1"
//   csv_cell("a,b")        -> "\"a,b\""          csv_cell("@SUM(1)") -> "'@SUM(1)"
//   csv_cell("-1.5e3")     -> "-1.5e3"          csv_cell("=cmd|' /C calc'!A0") -> "'=cmd|' /C calc'!A0"
//   csv_cell("+1+1")       -> "'+1+1"           csv_cell("\tx")     -> "'\tx"
// and back, for a cell read: the apostrophe csv_cell added taken off, any other text as it is:
//   csv_cell_text("'=1+1") -> "=1+1"            csv_cell_text("'quoted'") -> "'quoted'"
//   csv_cell("'=1+1")      -> "''=1+1"          csv_cell_text("''=1+1")   -> "'=1+1"
//
// Text written as it is made (the reports of the check): an Out holds what is written in one buffer and,
// given a sink, hands it on in parts of about kOutPart bytes wherever its writer marks a part's end
// (part(), at a line's end); without one it keeps the whole text (str()). Numbers are formatted straight
// into it, each once:
//   Out o; o.put("H ").fixed(24.5, 2).put(" m, ").integer(9999).put(' ').shortest(0.18f)
//                                           -> "H 24.50 m, 9999 0.18"
//   o.fixed(v, d) writes the bytes of std::to_chars(v, fixed, d): the exact value of v rounded to d
//   decimals (half to even), fixed(0.125, 2) -> "0.12", fixed(-0.0, 1) -> "-0.0", fixed(1e300, 0) ->
//   the 301 digits of the double.
// Cells formats a table's cells once into one buffer, row by row, so that its columns can be measured
// before its lines are written.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace stackgen::text {

std::string_view trim(std::string_view s);
std::string quoted(std::string_view s);
std::string shortest(double v);
std::string shortest(float v);
std::string shortest_fixed(float v);
std::string shortest_fixed(double v);

// A text in XML (an element's text or an attribute's value): & < > " ' as references, and a tab or a
// line end as a character reference, which an attribute's reader would otherwise turn into a blank.
//   xml_text("a<b & 'c'") -> "a&lt;b &amp; &apos;c&apos;"
std::string xml_text(std::string_view s);

bool is_number_text(std::string_view s);  // [+-]digits[.digits][(e|E)[+-]digits], a digit at least
std::string csv_cell(std::string_view s);
std::string_view csv_cell_text(std::string_view cell);

// The size of the parts an Out hands on: large enough that a write per part costs nothing beside the
// formatting, small enough that a report of 9999 layers (some 2 MB of text, 12 MB of JSON) is never
// held whole.
inline constexpr std::size_t kOutPart = 64u << 10;

using Sink = std::function<void(std::string_view)>;

// The bytes of std::to_chars(v, fixed, decimals) written at `out`, which has room for kFixedLongest
// (1e308 has 309 digits; decimals are taken up to kFixedMost); the end returned.
inline constexpr int kFixedMost = 400;
inline constexpr std::size_t kFixedLongest = 312 + kFixedMost + 2;
char* to_fixed(char* out, double v, int decimals);
// The integer n with the point `decimals` digits from its end, at `out` (room for 48 characters):
//   to_decimal(out, -1234, 2) -> "-12.34";  to_decimal(out, 5, 2) -> "0.05";  to_decimal(out, 7, 0) -> "7"
char* to_decimal(char* out, std::int64_t n, int decimals);

class Out {
 public:
  Out() = default;
  explicit Out(Sink sink) : sink_(std::move(sink)) {}
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  // At least `n` bytes to write at the end of the text; wrote() then says where the writing ended.
  char* room(std::size_t n) {
    if (cap_ - size_ < n) grow(n);
    return data_.get() + size_;
  }
  void wrote(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }

  Out& put(std::string_view s) {
    if (!s.empty()) {
      std::memcpy(room(s.size()), s.data(), s.size());
      size_ += s.size();
    }
    return *this;
  }
  Out& put(char c) {
    *room(1) = c;
    ++size_;
    return *this;
  }
  Out& fill(std::size_t n, char c = ' ') {
    if (n > 0) {
      std::memset(room(n), c, n);
      size_ += n;
    }
    return *this;
  }
  Out& integer(std::int64_t v) {
    char* p = room(24);  // -9223372036854775808: 20 characters
    wrote(std::to_chars(p, p + 24, v).ptr);
    return *this;
  }
  Out& shortest(float v);         // the bytes of text::shortest(v)
  Out& shortest(double v);        // the bytes of text::shortest(v)
  Out& shortest_fixed(float v);   // the bytes of text::shortest_fixed(v)
  Out& shortest_fixed(double v);  // the bytes of text::shortest_fixed(v)
  Out& fixed(double v, int decimals);

  std::size_t size() const { return size_; }  // of the text not yet handed on
  std::string_view view() const { return {data_.get(), size_}; }
  std::string_view view(std::size_t from) const { return view().substr(from); }
  // Blanks at the end of the text dropped, none before `from` (a line's start).
  void trim_blanks(std::size_t from) {
    while (size_ > from && data_[size_ - 1] == ' ') --size_;
  }
  void clear() { size_ = 0; }

  // The end of a part: what is written is handed to the sink when it has grown to kOutPart.
  void part() {
    if (sink_ && size_ >= kOutPart) flush();
  }
  // What is written handed to the sink (without one: kept).
  void flush() {
    if (!sink_) return;
    sink_(view());
    size_ = 0;
  }
  std::string str() const { return std::string(view()); }

 private:
  void grow(std::size_t n);
  Sink sink_;
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0, cap_ = 0;
};

// A table's cells, formatted once into one buffer: each cell written to out() and closed by
// end_cell() (or given whole to cell()), each row closed by end_row(); then measured and read back.
class Cells {
 public:
  Out& out() { return text_; }
  void end_cell() { ends_.push_back(text_.size()); }
  void cell(std::string_view s) {
    text_.put(s);
    end_cell();
  }
  void end_row() { rows_.push_back(ends_.size()); }
  // The cell just closed (valid until the next write).
  std::string_view last() const {
    const std::size_t n = ends_.size();
    return text_.view().substr(n > 1 ? ends_[n - 2] : 0, ends_[n - 1] - (n > 1 ? ends_[n - 2] : 0));
  }

  std::size_t rows() const { return rows_.size(); }
  std::size_t size(std::size_t row) const { return rows_[row] - first(row); }
  std::string_view at(std::size_t row, std::size_t k) const {
    const std::size_t i = first(row) + k;
    const std::size_t a = i > 0 ? ends_[i - 1] : 0;
    return text_.view().substr(a, ends_[i] - a);
  }
  // The width of each column: its widest cell.
  std::vector<std::size_t> widths() const;
  void reserve(std::size_t rows, std::size_t cells_per_row);

 private:
  std::size_t first(std::size_t row) const { return row > 0 ? rows_[row - 1] : 0; }
  Out text_;
  std::vector<std::size_t> ends_;  // the end of each cell in text_
  std::vector<std::size_t> rows_;  // the end of each row in ends_
};

}  // namespace stackgen::text
