// Shifted layer lines: a block of consecutive layer lines whose four values all stand the same few
// columns off their fields, one finding for the block, with the lines moved back as its edits.
#include <array>

#include "check/site_pass.h"

namespace stackgen::check::site_check::pass {
namespace {

// The columns (from 1) of a token that is a number as token_of takes one, [+-]digits[.digits]; its
// value is not needed here.
struct Span {
  std::size_t first = 0, last = 0;
};

// The last four tokens of the line as last_tokens finds them, when there are four and all are
// numbers as token_of takes one ([+-]digits[.digits]; the values are not needed): into `out`, in
// order. One pass from the line's end, no allocation: this runs for every layer line.
bool last_four_numbers(std::string_view s, std::array<Span, 4>& out) {
  std::size_t found = 0;
  for (std::size_t j = s.size(); j > 0 && found < 4;) {
    if (is_token_blank(s[j - 1])) {
      --j;
      continue;
    }
    std::size_t i = j;
    bool point = false, digit = false;
    for (; i > 0 && !is_token_blank(s[i - 1]); --i) {
      const char c = s[i - 1];
      if (c >= '0' && c <= '9') {
        digit = true;
      } else if (c == '.' && !point) {
        point = true;
      } else if (!((c == '+' || c == '-') && (i == 1 || is_token_blank(s[i - 2])))) {
        return false;  // a sign only as the token's first character
      }
    }
    if (!digit) return false;
    out[3 - found++] = Span{i + 1, j};
    j = i;
  }
  return found == 4;
}

}  // namespace

// The shift of a layer line's four values: the columns k (right: positive) by which all four stand
// off their fields, or 0.
int shift_of(std::string_view s, std::size_t& start) {
  // The last four tokens of the line, all numbers, the first ending where a thickness can.
  std::array<Span, 4> values;
  if (!last_four_numbers(s, values)) return 0;
  if (values[0].last < kLayerFirst[0]) return 0;
  const auto fits = [&](int k) {
    for (std::size_t j = 0; j < 4; ++j) {
      const long first = static_cast<long>(values[j].first) - k, last = static_cast<long>(values[j].last) - k;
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

namespace {

class Shifts final : public Pass {
 public:
  using Pass::Pass;

  void run() { shifted_blocks(); }

 private:
  // The line with its values moved k columns left (k negative: right), or "" when the columns in
  // front of them are not blank.
  static std::string unshifted(std::string_view s, std::size_t start, int k) {
    const std::size_t at = start - 1;
    if (k > 0) {
      const std::size_t n = static_cast<std::size_t>(k);
      if (at < n || s.substr(at - n, n).find_first_not_of(' ') != std::string::npos) return "";
      return std::string(s.substr(0, at - n)) + std::string(s.substr(at));
    }
    return std::string(s.substr(0, at)) + std::string(static_cast<std::size_t>(-k), ' ') +
           std::string(s.substr(at));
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
      const std::string_view s = first.line.text;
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
          f.edits.push_back(Edit{Edit::Kind::Columns, std::string(layers[m].line.file), layers[m].line.number,
                                 1, layers[m].line.text.size(), mended});
        f.supersedes.push_back(Supersedes{"", std::string(layers[m].line.file), layers[m].line.number, 0});
        shifted_.insert({layers[m].line.number, true});
      }
      i = j;
    }
  }
};

}  // namespace

std::vector<Finding> shift_pass(const Input& in, const std::vector<Finding>& so_far) {
  Shifts p(in, so_far);
  p.run();
  return p.take();
}

}  // namespace stackgen::check::site_check::pass
