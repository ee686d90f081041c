#include "table/model_writer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/text.h"
#include "recio/input_edit.h"
#include "site/powers_of_ten.h"
#include "table/model_columns.h"

namespace table {
namespace {

// A decimal of `count` significant digits: significand × 10^(exponent - count + 1), its first digit
// not 0 unless the value is 0 ("1.25E-05": significand 125, count 3, exponent -5).
struct Digits {
  std::uint64_t significand = 0;
  int count = 0;
  int exponent = 0;
  bool negative = false;
};

// 10^0 to 10^19, exact in 64 bits.
constexpr std::uint64_t kTen[20] = {1,
                                    10,
                                    100,
                                    1000,
                                    10000,
                                    100000,
                                    1000000,
                                    10000000,
                                    100000000,
                                    1000000000,
                                    10000000000,
                                    100000000000,
                                    1000000000000,
                                    10000000000000,
                                    100000000000000,
                                    1000000000000000,
                                    10000000000000000,
                                    100000000000000000,
                                    1000000000000000000,
                                    10000000000000000000u};

// The digits of a text std::to_chars writes in scientific form ("-1.25e-05", "3e+12").
Digits digits_of(const char* at, const char* end) {
  Digits x;
  if (*at == '-') x.negative = true, ++at;
  for (; at < end && *at != 'e'; ++at)
    if (*at != '.') x.significand = x.significand * 10 + static_cast<std::uint64_t>(*at - '0'), ++x.count;
  ++at;  // 'e'
  const bool minus = *at == '-';
  int e = 0;
  for (++at; at < end; ++at) e = e * 10 + (*at - '0');
  x.exponent = minus ? -e : e;
  return x;
}

// The value rounded to `count` significant digits, exactly (to nearest, ties to even, as
// std::to_chars rounds the exact binary value): 1 to 17 digits.
Digits exact_digits(double v, int count) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, count - 1);
  return digits_of(buf, r.ptr);
}

// The shortest digits that read back as the double (std::to_chars without a precision): of all
// texts of that many digits that do, the nearest to it.
Digits shortest_digits(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  return digits_of(buf, r.ptr);
}

// Whether a double is ± a power of two (its significand bits all 0; 0 too): the one kind of value
// whose round-trip interval is not symmetric about it.
bool power_of_two(double v) {
  return (std::bit_cast<std::uint64_t>(v) & ((std::uint64_t{1} << 52) - 1)) == 0;
}

// The value rounded to `count` digits, from its shortest digits P where that gives the exact
// rounding: with fewer digits than P, P rounds as the value does unless P lies on the midpoint
// itself (a midpoint strictly between P and the value would be a shorter, or an as short and nearer,
// text that reads back as the value); with P's own count, P is the exact rounding unless the value
// is a power of two. Otherwise exact_digits.
Digits digits_at(double v, const Digits& p, int count) {
  if (count == p.count && !power_of_two(v)) return p;
  if (count >= p.count) return exact_digits(v, count);
  const std::uint64_t unit = kTen[p.count - count], half = unit / 2;
  const std::uint64_t rest = p.significand % unit;
  if (rest == half) return exact_digits(v, count);
  Digits x = p;
  x.count = count;
  x.significand = p.significand / unit + (rest > half ? 1 : 0);
  if (x.significand == kTen[count]) x.significand = kTen[count - 1], ++x.exponent;  // 9.96 -> 1.0E+01
  return x;
}

// The length of the text of `x` (below): fixed while it fits `width`, else with an exponent.
int fixed_length(const Digits& x, int width) {
  const int sign = x.negative ? 1 : 0, e = x.exponent, n = x.count;
  if (e >= 0) {
    const int fraction = n > e + 1 ? n - e - 1 : 0;
    const int len = sign + e + 2 + (fraction == 0 ? 1 : fraction);
    return fraction == 0 && len > width ? len - 1 : len;  // "12345678.0" -> "12345678."
  }
  const int len = sign + 1 - e + n;                   // "0." and -e-1 zeros and the digits
  return len > width && !x.negative ? len - 1 : len;  // ".000125"
}
int exponent_length(const Digits& x) {
  const int a = std::abs(x.exponent);
  return (x.negative ? 1 : 0) + x.count + 3 + (a >= 100 ? 3 : 2);  // "1.25E-05": digits, '.', 'E', sign
}
int text_length(const Digits& x, int width) {
  const int f = fixed_length(x, width);
  return f <= width ? f : exponent_length(x);
}

// text_length of the value rounded to `count` digits (digits_at), without the exact rounding where P
// lies on the midpoint: rounded down or up, the digits have one length unless rounding up carries
// into a new digit.
int length_at(double v, const Digits& p, int count, int width) {
  if (count < p.count) {
    const std::uint64_t unit = kTen[p.count - count];
    if (p.significand % unit == unit / 2 && p.significand / unit + 1 != kTen[count]) {
      Digits x = p;
      x.count = count;
      x.significand = p.significand / unit;
      return text_length(x, width);
    }
  }
  return text_length(digits_at(v, p, count), width);
}

// The text of `x` with its digits, fixed ("0.18", "4.0", "1234567.9") or, when that is longer than
// `width`, with an exponent ("1.25E-05", "3.5E+12"); always a decimal point. Written into `out`
// only when it fits `width` (at most 40); its length either way.
int decimal_text(const Digits& x, int width, char* out) {
  const int length = text_length(x, width);
  if (length > width) return length;
  char d[20];  // the significant digits, from the last
  std::uint64_t rest = x.significand;
  for (int i = x.count - 1; i >= 0; --i, rest /= 10) d[i] = static_cast<char>('0' + rest % 10);
  char* o = out;
  if (x.negative) *o++ = '-';
  const int e = x.exponent, n = x.count;
  if (fixed_length(x, width) <= width) {
    if (e >= 0) {
      for (int i = 0; i <= e; ++i) *o++ = i < n ? d[i] : '0';
      *o++ = '.';
      if (n > e + 1) {
        for (int i = e + 1; i < n; ++i) *o++ = d[i];
      } else if ((x.negative ? 1 : 0) + e + 3 <= width) {
        *o++ = '0';  // "4.0", but "12345678." where the 0 does not fit
      }
    } else {
      if ((x.negative ? 1 : 0) + 1 - e + n <= width || x.negative) *o++ = '0';  // "0.000125", ".000125"
      *o++ = '.';
      for (int i = 0; i < -e - 1; ++i) *o++ = '0';
      for (int i = 0; i < n; ++i) *o++ = d[i];
    }
  } else {
    *o++ = d[0];
    *o++ = '.';
    for (int i = 1; i < n; ++i) *o++ = d[i];
    *o++ = 'E';
    *o++ = e < 0 ? '-' : '+';
    const int a = std::abs(e);
    if (a >= 100) *o++ = static_cast<char>('0' + a / 100);
    *o++ = static_cast<char>('0' + a / 10 % 10);
    *o++ = static_cast<char>('0' + a % 10);
  }
  return static_cast<int>(o - out);
}

// decimal_text of `v` with `digits` significant digits, as a string (longer than `width` when it
// does not fit: then only its length is meaningful).
std::string decimal_text(double v, int digits, int width) {
  char buf[48];
  const Digits x = exact_digits(v, digits);
  const int n = decimal_text(x, width, buf);
  return n <= width ? std::string(buf, static_cast<std::size_t>(n))
                    : std::string(static_cast<std::size_t>(n), '*');
}

// The columns the model file fills that the program passes over (table/model_columns.h: the layer's
// number 1-5, its name 8-56, its top depth 58-66, before the first field the program reads).
constexpr int kNameWidth = kLayerName.width, kDepthFirst = kLayerDepth.first, kDepthWidth = kLayerDepth.width;
static_assert(kLayerName.first == kLayerNumber.last() + 3, "the name after the number and two blanks");

// A text right-justified in its field.
std::string justified(const std::string& s, int width) {
  // `s` must not be longer than `width`, or the unsigned subtraction wraps round; field_text
  // checks the length before it calls.
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

std::string padded(std::string s, std::size_t to) {
  if (s.size() < to) s.append(to - s.size(), ' ');
  return s;
}

// A label of at most `width` characters for the passed-over columns (the depth), by search: of the
// most digits (up to 17) whose text fits, the text; or, where fewer digits give the same double
// (read back as a double), the one of the fewest digits.
std::string label_by_search(double v, int width) {
  for (int digits = 17; digits >= 1; --digits) {
    std::string s = decimal_text(v, digits, width);
    if (static_cast<int>(s.size()) <= width) {
      for (int fewer = 1; fewer < digits; ++fewer) {
        const std::string t = decimal_text(v, fewer, width);
        if (std::strtod(t.c_str(), nullptr) == v && static_cast<int>(t.size()) <= width) return t;
      }
      return s;
    }
  }
  return "";
}

}  // namespace

// The same text without the search, where the shortest digits P of the value (std::to_chars) decide
// it (P no power of ten, the value no power of two). The most digits that fit follow from the
// lengths of the value's roundings: with fewer digits than P's, P's rounding (length_at); with more,
// P's exponent when P's first digit is 1 to 8 (no rounding of the value then reaches the next power
// of ten, so each has P's exponent), else the exact rounding. No text of fewer digits than P reads
// back as the value (P is the shortest), and P's is the value rounded to P's digits: so the search
// ends at P where P has fewer digits than the most that fit and fits itself, else at the most that
// fit.
std::string label_text(double v, int width) {
  // A top below thicknesses beyond any float's (refused in their fields) may be infinite: no label.
  if (!std::isfinite(v)) return "";
  if (width <= 40 && !power_of_two(v)) {
    const Digits p = shortest_digits(v);
    const bool first_nine = p.significand / kTen[p.count - 1] == 9;
    if (p.significand != kTen[p.count - 1]) {
      // A text of `fit` digits is at least fit + 1 characters (every digit and the point): the
      // search starts at the most digits that can fit.
      int fit = std::min(17, width - 1);
      for (; fit >= 1; --fit) {
        Digits x = p;
        x.count = fit;
        const int length = fit <= p.count ? length_at(v, p, fit, width)
                           : first_nine   ? text_length(exact_digits(v, fit), width)
                                          : text_length(x, width);
        if (length <= width) break;
      }
      if (fit == 0) return "";
      if (p.count >= fit || text_length(p, width) <= width) {
        const Digits x = p.count < fit ? p : digits_at(v, p, fit);
        char buf[48];
        return std::string(buf, static_cast<std::size_t>(decimal_text(x, width, buf)));
      }
    }
  }
  return label_by_search(v, width);
}

namespace {

std::string unit_note(const Profile& p) {
  std::string s;
  auto add = [&](const std::string& t) { s += (s.empty() ? "" : ", ") + t; };
  const std::string feet = p.length == Unit::Foot ? " in ft (x 0.3048)" : "";
  if (p.from_depths)
    add("thickness from depths" + feet);
  else if (!feet.empty())
    add("thickness" + feet);
  if (p.vs == Unit::MPerS) add("Vs from m/s (/ 1000)");
  if (p.vs == Unit::FtPerS) add("Vs from ft/s (x 0.3048 / 1000)");
  if (p.density == Unit::KgPerM3) add("density from kg/m3 (/ 1000)");
  if (p.density == Unit::KNPerM3) add("density from unit weight in kN/m3 (/ g = 9.80665 m/s2)");
  if (p.density == Unit::PoundPerFt3) add("density from pcf (x 0.0160184634)");
  if (p.damping == Unit::Percent) add("1/Q from damping ratio in % (1/Q = 2 xi)");
  if (p.damping == Unit::Fraction) add("1/Q from damping ratio (1/Q = 2 xi)");
  return s;
}

// The records of a text as a unit delimits them: up to CR LF, LF, or a lone CR and whatever follows
// it up to the LF.
std::vector<std::string_view> records_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t e = text.find_first_of("\r\n", i);
    if (e == std::string_view::npos) e = text.size();
    lines.push_back(text.substr(i, e - i));
    const std::size_t lf = text.find('\n', e);
    i = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  return lines;
}

// A field of a record, blanks beyond the record's end.
std::string field_of(std::string_view record, const FieldColumns& f) {
  std::string out(static_cast<std::size_t>(f.width), ' ');
  for (std::size_t k = 0; k < out.size() && f.first - 1 + k < record.size(); ++k)
    out[k] = record[f.first - 1 + k];
  return out;
}

}  // namespace

bool is_model_file(std::string_view text) {
  const std::vector<std::string_view> lines = records_of(text);
  if (lines.size() < static_cast<std::size_t>(kFirstLayerLine) - 1) return false;
  const auto real = [](std::string_view rec, const FieldColumns& f) {
    float r = 0;
    return recio::read_real(field_of(rec, f), f.decimals, r).code == recio::kStored;
  };
  const std::string_view head = lines[kHeadLine - 1];
  if (!real(head, kHalfspaceVs) || !real(head, kHalfspaceDensity) || !real(head, kThirdValue)) return false;
  std::int32_t n = 0;
  if (recio::read_integer(field_of(lines[kCountLine - 1], kLayerCountField), n).code != recio::kStored ||
      n < 0)
    return false;
  const std::size_t first = static_cast<std::size_t>(kFirstLayerLine) - 1;
  if (lines.size() < first + static_cast<std::size_t>(n)) return false;
  for (std::size_t i = first; i < first + static_cast<std::size_t>(n); ++i)
    for (const FieldColumns& f : kLayerFields)
      if (!real(lines[i], f)) return false;
  return true;
}

namespace {

// The spacing of floats just above |f| (2^-149 below the smallest normal): no interval of doubles
// that round to one float is wider.
double float_spacing(float f) {
  const std::uint32_t biased = (std::bit_cast<std::uint32_t>(f) >> 23) & 0xFF;
  const int e = biased == 0 ? -149 : static_cast<int>(biased) - 150;         // -149 to 104
  return std::bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52);  // 2^e, a normal double
}

// field_text by search (see model_writer.h): the texts of 1, 2, ... 17 significant digits of the
// value in turn, each read back through the program's field input.
std::optional<std::string> field_by_search(double value, float target, double tolerance, int width,
                                           int decimals) {
  std::optional<std::string> widest;
  for (int digits = 1; digits <= 17; ++digits) {
    const std::string s = decimal_text(value, digits, width);
    if (static_cast<int>(s.size()) > width) break;
    const std::string field = justified(s, width);
    float back = 0;
    if (recio::read_real(field, decimals, back).code != recio::kStored) continue;
    if (back == target) return field;
    if (std::fabs(static_cast<double>(back) - value) <= tolerance)
      widest = field;
    else
      widest.reset();
  }
  if (widest) return widest;
  // No text of the value's own digits is read back by the program as its float, nor within the
  // table's precision: the field input's own rounding at the edge of the float range can differ from
  // the nearest float (it reads 1.E-45 and 1.4E-45 as out of range, but 1.4013E-45 and 2.E-45 as the
  // smallest float). A text one unit of its last digit away that reads back as exactly the float is
  // the same value as far as the model file can hold it.
  if (target == 0) return std::nullopt;
  for (int digits = 1; digits <= 9; ++digits) {
    char buf[64];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, digits - 1);
    if (ec != std::errc()) return std::nullopt;
    const std::string sci(buf, end);
    const std::size_t e_at = sci.find('e');
    std::string mantissa;
    for (std::size_t i = 0; i < e_at; ++i)
      if (sci[i] != '.') mantissa += sci[i];
    const long long m = std::atoll(mantissa.c_str());  // signed: at most 9 digits
    const int exponent = std::atoi(sci.c_str() + e_at + 1) - (digits - 1);
    for (const long long near : {m + 1, m - 1}) {
      if (near == 0) continue;
      const double v = std::strtod((std::to_string(near) + "e" + std::to_string(exponent)).c_str(), nullptr);
      const std::string t = decimal_text(v, digits, width);
      if (static_cast<int>(t.size()) > width) continue;
      const std::string field = justified(t, width);
      float back = 0;
      if (recio::read_real(field, decimals, back).code == recio::kStored && back == target) return field;
    }
  }
  return std::nullopt;
}

// The digit count of the float's shortest text (std::to_chars), without writing it where the value's
// shortest digits P have at most 6 digits and read, correctly rounded to single precision, as the
// float: then P's count, since no two decimals of at most 6 digits are one float (FLT_DIG; P lies
// between 10^-10 and 10^16, where the floats are normal). The rounding: P's significand and 10^k
// (k up to 10: 5^10 < 2^24) are floats exactly, so one single-precision product or quotient rounds
// the decimal once, to nearest.
int float_digits(float target, const Digits& p, bool& p_rounds_to_it) {
  p_rounds_to_it = false;
  constexpr float kTens[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  const int place = p.exponent - p.count + 1;
  if (p.count <= 6 && place >= -10 && place <= 10) {
    const float m = static_cast<float>(p.significand);  // below 10^6: exact
    float f = place >= 0 ? m * kTens[place] : m / kTens[-place];
    if (p.negative) f = -f;
    if (f == target) {
      p_rounds_to_it = true;
      return p.count;
    }
  }
  char buf[48];
  const auto r = std::to_chars(buf, buf + sizeof buf, target, std::chars_format::scientific);
  return digits_of(buf, r.ptr).count;
}

// The search's text found directly, or nullopt where that is not shown to be the search's. With S
// the digits of the float's shortest text (std::to_chars), the search ends at S digits, with the
// value rounded to S digits, when that fits, the field input reads it back as the float, and every
// text of fewer digits fits too (the search would stop at one that does not) but does not read back
// as the float. That last is shown without reading them: each lies farther from the value than the
// spacing of floats there (the widest interval of doubles that round to one float) and the input's
// own error (a few units of a double's last place: two products rounded, recio/real_convert.h), so
// what the input forms of it rounds to another float. The texts of fewer digits follow from the
// value's shortest digits P (digits_at); the rounding of P to d digits lies `rest` or `unit - rest`
// units of P's last digit from P, and P within half a unit of a double's last place of the value.
// Written right-justified into out[0, width) when found.
bool shortest_field(double value, const Digits& p, float target, int width, int decimals, char* out) {
  if (width > 40) return false;
  bool p_rounds_to_it = false;
  const int s = float_digits(target, p, p_rounds_to_it);
  if (s > 1) {
    if (s > p.count) return false;
    // 1e-15 of the value: P's half unit (2^-53) and the input's error on a text up to twice the
    // value (under 4 units of 2^-53 of it); 1e-9: the error of pow10 and of the product.
    const double spacing = float_spacing(target) + 1e-15 * std::fabs(value);
    const int place = p.exponent - p.count + 1;  // of P's last digit
    const double unit_value = place >= 0 && place < 20   ? static_cast<double>(kTen[place])
                              : place < 0 && place > -20 ? 1.0 / static_cast<double>(kTen[-place])
                                                         : stackgen::sitecalc::pow10(place);
    for (int d = 1; d < s; ++d) {
      const std::uint64_t unit = kTen[p.count - d], rest = p.significand % unit;
      const double away = static_cast<double>(std::min(rest, unit - rest)) * unit_value * (1 - 1e-9);
      if (!(away > spacing)) return false;
      if (length_at(value, p, d, width) > width) return false;
    }
  }
  const Digits x = digits_at(value, p, s);
  char text[48];
  const int n = decimal_text(x, width, text);
  if (n > width) return false;
  std::memset(out, ' ', static_cast<std::size_t>(width - n));
  std::memcpy(out + (width - n), text, static_cast<std::size_t>(n));
  const std::string_view field(out, static_cast<std::size_t>(width));
  // Read back, unless that is shown: the text is P, which rounds to the float, and the value lies
  // farther inside the interval of doubles that round to it (half the spacing of floats either side)
  // than the input's error and P's half unit (1e-15 of it, as above), so what the input forms of the
  // text rounds to the float as P does.
  const double a = std::fabs(value), t = std::fabs(static_cast<double>(target));
  const bool power = (std::bit_cast<std::uint32_t>(std::fabs(target)) & 0x7FFFFF) == 0;
  const double above = float_spacing(target), below = power ? above / 2 : above;
  if (p_rounds_to_it && s == p.count && !power_of_two(value) && a - (t - below / 2) > 1e-15 * a &&
      (t + above / 2) - a > 1e-15 * a)
    return true;
  float back = 0;
  return recio::read_real(field, decimals, back).code == recio::kStored && back == target;
}

// field_text, with the value's shortest digits where they are known (`p`), else from to_chars:
// written into out[0, width) when there is one.
bool field_text_of(double value, const Digits* p, double tolerance, int width, int decimals, char* out) {
  if (!std::isfinite(value) || std::fabs(value) > 3.4028234663852886e38) return false;
  const float target = static_cast<float>(value);
  if (shortest_field(value, p ? *p : shortest_digits(value), target, width, decimals, out)) return true;
  const std::optional<std::string> t = field_by_search(value, target, tolerance, width, decimals);
  if (t) std::memcpy(out, t->data(), t->size());  // `width` characters
  return t.has_value();
}

}  // namespace

std::optional<std::string> field_text(double value, double tolerance, int width, int decimals) {
  std::string field(static_cast<std::size_t>(std::max(width, 0)), ' ');
  if (!field_text_of(value, nullptr, tolerance, width, decimals, field.data())) return std::nullopt;
  return field;
}

ModelText model_text(const Profile& p, const std::string& source, double third_value) {
  ModelText out;
  // A value in its field; a refusal names the value (in the model file's unit) and the columns.
  // `layer` 0: the halfspace.
  // Written in place at the end of `into`: the field's columns, or asterisks for a refusal.
  auto field_into = [&](std::string& into, const Value& v, const FieldColumns& f, const char* quantity,
                        std::size_t layer, const char* unit) {
    // The cell's digits, where it gave the value unconverted, are the value's shortest.
    const Digits given{v.significand, v.count, v.exponent, std::signbit(v.value)};
    const std::size_t at = into.size();
    into.resize(at + static_cast<std::size_t>(f.width));
    if (field_text_of(v.value, v.count > 0 ? &given : nullptr, v.tolerance, f.width, f.decimals,
                      into.data() + at))
      return;
    const std::string what =
        quantity + (layer == 0 ? std::string(" of the halfspace") : " of layer " + std::to_string(layer));
    if (!out.error)
      out.error = TableError{v.line, v.column,
                             "the " + what + " (" + stackgen::text::shortest(v.value) + unit +
                                 ") does not fit columns " + columns(f) +
                                 " with the digits the table gives it; the model file would hold a rounded "
                                 "or cut value"};
    std::fill(into.begin() + static_cast<std::ptrdiff_t>(at), into.end(), '*');
  };
  auto field = [&](const Value& v, const FieldColumns& f, const char* quantity, std::size_t layer,
                   const char* unit) {
    std::string t;
    field_into(t, v, f, quantity, layer, unit);
    return t;
  };
  std::string s;
  const std::string note = unit_note(p);
  s += "From " + source + (note.empty() ? "" : ": " + note) + " (stackgen --from-table)\n";
  const std::string hs_vs = field(p.halfspace_vs, kHalfspaceVs, "Vs", 0, " km/s");
  const std::string hs_rho = field(p.halfspace_density, kHalfspaceDensity, "density", 0, " g/cm3");
  std::optional<std::string> third = field_text(third_value, 0, kThirdValue.width, kThirdValue.decimals);
  if (!third && !out.error)
    out.error = TableError{0, 0,
                           "--third-value " + stackgen::text::shortest(third_value) +
                               " does not fit columns " + columns(kThirdValue)};
  // Line 2: each field at its column, the words between them.
  std::string head_line = padded("Halfspace Vs, density ", kHalfspaceVs.first - 1) + hs_vs;
  head_line = padded(head_line + " ", kHalfspaceDensity.first - 1) + hs_rho;
  head_line = padded(head_line + " third value (cols " + columns(kThirdValue) + "):", kThirdValue.first - 1);
  s += head_line + third.value_or(std::string(static_cast<std::size_t>(kThirdValue.width), '*')) + "\n";
  s += "\nLayers above the halfspace\n";
  char count[24];
  std::snprintf(count, sizeof count, "%*zu", kLayerCountField.width, p.layers.size());
  s += padded("Number of layers:", kLayerCountField.first - 1) + count + "\n";

  // Line 6, passed over: each field's heading right-justified above it, the depth's above its label.
  const char* damping_label = p.damping == Unit::Q ? "Q" : p.damping == Unit::ModelQ ? "1/Q or Q" : "1/Q";
  auto above = [](std::string line, const FieldColumns& f, const std::string& heading) {
    return padded(std::move(line), static_cast<std::size_t>(f.last()) - heading.size()) + heading;
  };
  std::string head = padded("layer  material", kDepthFirst - 1) + "depth(m)";
  head = above(head, kLayerFields[0], "thick(m)");
  head = above(head, kLayerFields[1], "Vs(km/s)");
  head = above(head, kLayerFields[2], "rho(g/cm3)");
  head = above(head, kLayerFields[3], damping_label);
  if (!note.empty()) head += "  (" + note + ")";
  s += head + "\n";

  // Each layer's line, written in place: the columns up to a field padded with blanks.
  s.reserve(s.size() + p.layers.size() * static_cast<std::size_t>(kLayerFields[3].last() + 1));
  const char* damping_unit = p.damping == Unit::Q ? " as Q" : p.damping == Unit::ModelQ ? "" : " as 1/Q";
  for (std::size_t i = 0; i < p.layers.size(); ++i) {
    const ModelLayer& l = p.layers[i];
    const std::size_t start = s.size();
    const auto pad_to = [&](int column) {  // the line's first `column` characters
      const std::size_t to = start + static_cast<std::size_t>(column);
      if (s.size() < to) s.append(to - s.size(), ' ');
    };
    char number[24];
    const auto written = std::to_chars(number, number + sizeof number, i + 1).ptr - number;
    if (written < kLayerNumber.width)  // "%5zu"
      s.append(static_cast<std::size_t>(kLayerNumber.width - written), ' ');
    s.append(number, static_cast<std::size_t>(written));
    s += "  ";
    // The name in columns 8-56, cut before a character that would not fit (never inside one).
    std::size_t cut = std::min<std::size_t>(l.name.size(), kNameWidth);
    while (cut < l.name.size() && cut > 0 && (static_cast<unsigned char>(l.name[cut]) & 0xC0) == 0x80) --cut;
    s.append(l.name, 0, cut);
    pad_to(kDepthFirst - 1);
    s += label_text(l.top, kDepthWidth);
    pad_to(kLayerFields[0].first - 1);
    field_into(s, l.thickness, kLayerFields[0], "thickness", i + 1, " m");
    pad_to(kLayerFields[1].first - 1);
    field_into(s, l.vs, kLayerFields[1], "Vs", i + 1, " km/s");
    pad_to(kLayerFields[2].first - 1);
    field_into(s, l.density, kLayerFields[2], "density", i + 1, " g/cm3");
    pad_to(kLayerFields[3].first - 1);
    field_into(s, l.damping, kLayerFields[3], "damping", i + 1, damping_unit);
    s += '\n';
  }
  out.text = std::move(s);
  return out;
}

}  // namespace table
