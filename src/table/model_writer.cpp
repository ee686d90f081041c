#include "table/model_writer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/text.h"
#include "recio/input_edit.h"
#include "table/model_columns.h"

namespace table {
namespace {

// The text of `v` with `digits` significant digits, fixed ("0.18", "4.0", "1234567.9") or, when
// that is longer than `width`, with an exponent ("1.25E-05", "3.5E+12"). Always a decimal point.
std::string decimal_text(double v, int digits, int width) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, digits - 1);
  if (ec != std::errc()) return std::string(static_cast<std::size_t>(width) + 1, '*');
  const std::string sci(buf, end);
  const bool negative = sci[0] == '-';
  const std::size_t e_at = sci.find('e');
  std::string mantissa;  // the significant digits
  for (std::size_t i = negative ? 1 : 0; i < e_at; ++i)
    if (sci[i] != '.') mantissa += sci[i];
  const int exponent = std::atoi(sci.c_str() + e_at + 1);
  std::string fixed = negative ? "-" : "";
  if (exponent >= 0) {
    std::string whole = mantissa.substr(0, std::min<std::size_t>(mantissa.size(), exponent + 1));
    whole.append(static_cast<std::size_t>(exponent + 1) - whole.size(), '0');
    std::string fraction =
        static_cast<std::size_t>(exponent + 1) < mantissa.size() ? mantissa.substr(exponent + 1) : "";
    fixed += whole + "." + (fraction.empty() ? "0" : fraction);
    // "12345678.0" does not fit 9 columns, "12345678." does.
    if (fraction.empty() && static_cast<int>(fixed.size()) > width) fixed.pop_back();
  } else {
    fixed += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + mantissa;
    if (static_cast<int>(fixed.size()) > width && negative == false) fixed.erase(0, 1);  // ".000125"
  }
  if (static_cast<int>(fixed.size()) <= width) return fixed;
  std::string e = (negative ? "-" : "") + mantissa.substr(0, 1) + "." + mantissa.substr(1) + "E";
  e += exponent < 0 ? "-" : "+";
  const int a = std::abs(exponent);
  if (a < 10) e += '0';
  e += std::to_string(a);
  return e;
}

// The columns the model file fills that the program passes over (its own layout, from 1): the
// layer's number 1-5, its name 8-56, its top depth 58-66, before the first field the program reads.
constexpr int kNameWidth = 49, kDepthFirst = 58, kDepthWidth = 9;
static_assert(kDepthFirst + kDepthWidth < kLayerFields[0].first, "the depth label before the thickness");

// A text right-justified in its field.
std::string justified(const std::string& s, int width) {
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

std::string padded(std::string s, std::size_t to) {
  if (s.size() < to) s.append(to - s.size(), ' ');
  return s;
}

// A label of at most `width` characters for the passed-over columns: the depth.
std::string label(double v, int width) {
  for (int digits = 17; digits >= 1; --digits) {
    std::string s = decimal_text(v, digits, width);
    // The shortest exact text first: fewer digits when they give the same double.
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

std::optional<std::string> field_text(double value, double tolerance, int width, int decimals) {
  if (!std::isfinite(value) || std::fabs(value) > 3.4028234663852886e38) return std::nullopt;
  const float target = static_cast<float>(value);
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

ModelText model_text(const Profile& p, const std::string& source, double third_value) {
  ModelText out;
  // A value in its field; a refusal names the value (in the model file's unit) and the columns.
  auto field = [&](const Value& v, const FieldColumns& f, const std::string& what,
                   const std::string& unit) -> std::string {
    std::optional<std::string> t = field_text(v.value, v.tolerance, f.width, f.decimals);
    if (!t) {
      if (!out.error)
        out.error = TableError{v.line, v.column,
                               "the " + what + " (" + stackgen::text::shortest(v.value) + unit +
                                   ") does not fit columns " + columns(f) +
                                   " with the digits the table gives it; the model file would hold a rounded "
                                   "or cut value"};
      return std::string(static_cast<std::size_t>(f.width), '*');
    }
    return *t;
  };
  std::string s;
  const std::string note = unit_note(p);
  s += "From " + source + (note.empty() ? "" : ": " + note) + " (stackgen --from-table)\n";
  const std::string hs_vs = field(p.halfspace_vs, kHalfspaceVs, "Vs of the halfspace", " km/s");
  const std::string hs_rho =
      field(p.halfspace_density, kHalfspaceDensity, "density of the halfspace", " g/cm3");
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

  for (std::size_t i = 0; i < p.layers.size(); ++i) {
    const ModelLayer& l = p.layers[i];
    const std::string n = std::to_string(i + 1);
    char number[24];
    std::snprintf(number, sizeof number, "%5zu", i + 1);
    // The name in columns 8-56, cut before a character that would not fit (never inside one).
    std::size_t cut = std::min<std::size_t>(l.name.size(), kNameWidth);
    while (cut < l.name.size() && cut > 0 && (static_cast<unsigned char>(l.name[cut]) & 0xC0) == 0x80) --cut;
    std::string line = std::string(number) + "  " + l.name.substr(0, cut);
    line = padded(line, kDepthFirst - 1) + label(l.top, kDepthWidth);
    line = padded(line, static_cast<std::size_t>(kLayerFields[0].first) - 1) +
           field(l.thickness, kLayerFields[0], "thickness of layer " + n, " m");
    line = padded(line, static_cast<std::size_t>(kLayerFields[1].first) - 1) +
           field(l.vs, kLayerFields[1], "Vs of layer " + n, " km/s");
    line = padded(line, static_cast<std::size_t>(kLayerFields[2].first) - 1) +
           field(l.density, kLayerFields[2], "density of layer " + n, " g/cm3");
    line = padded(line, static_cast<std::size_t>(kLayerFields[3].first) - 1) +
           field(l.damping, kLayerFields[3], "damping of layer " + n,
                 p.damping == Unit::Q        ? " as Q"
                 : p.damping == Unit::ModelQ ? ""
                                             : " as 1/Q");
    s += line + "\n";
  }
  out.text = std::move(s);
  return out;
}

}  // namespace table
