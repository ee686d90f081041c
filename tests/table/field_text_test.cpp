// The model file's texts of a value found without a search (table/model_writer.cpp) against the
// search they replace, kept here as it stood as the reference: every digit count tried in turn, each
// text read back through the program's field input (field_text) or as a double (label_text). The
// two must choose the same text, byte for byte, on every float exponent, both signs, the edges of
// the float range, values near powers of ten and two, short decimals of every exponent and the
// conversions of a table's units.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "recio/input_edit.h"
#include "table/model_writer.h"

namespace {

namespace reference {

// The text of `v` with `digits` significant digits, fixed or, when that is longer than `width`, with
// an exponent. Always a decimal point.
std::string decimal_text(double v, int digits, int width) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, digits - 1);
  if (ec != std::errc()) return std::string(static_cast<std::size_t>(width) + 1, '*');
  const std::string sci(buf, end);
  const bool negative = sci[0] == '-';
  const std::size_t e_at = sci.find('e');
  std::string mantissa;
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
    if (fraction.empty() && static_cast<int>(fixed.size()) > width) fixed.pop_back();
  } else {
    fixed += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + mantissa;
    if (static_cast<int>(fixed.size()) > width && negative == false) fixed.erase(0, 1);
  }
  if (static_cast<int>(fixed.size()) <= width) return fixed;
  std::string e = (negative ? "-" : "") + mantissa.substr(0, 1) + "." + mantissa.substr(1) + "E";
  e += exponent < 0 ? "-" : "+";
  const int a = std::abs(exponent);
  if (a < 10) e += '0';
  e += std::to_string(a);
  return e;
}

std::string justified(const std::string& s, int width) {
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

std::string label(double v, int width) {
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
    const long long m = std::atoll(mantissa.c_str());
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

}  // namespace reference

// The values compared: each float exponent with its smallest, largest and random significands, as
// the float itself, one double step either side and the midpoints to its neighbours; short decimals
// of 1 to 9 digits at every decimal exponent of a float and their neighbours; the extremes; and
// values as a table's conversions give them.
std::vector<double> values() {
  std::mt19937_64 random(20260104);
  std::vector<double> v;
  auto near = [&](double x) {
    v.push_back(x);
    v.push_back(std::nextafter(x, 0.0));
    v.push_back(std::nextafter(x, 2 * x + 1));
  };
  for (std::uint32_t exponent = 0; exponent < 255; ++exponent)
    for (int k = 0; k < 4; ++k) {
      const std::uint32_t significand = k == 0   ? 0
                                        : k == 1 ? 1
                                        : k == 2 ? 0x7FFFFF
                                                 : static_cast<std::uint32_t>(random() & 0x7FFFFF);
      const float f = std::bit_cast<float>(exponent << 23 | significand);
      if (f == 0) continue;
      near(f);
      near(-f);
      const double up = std::nextafter(f, std::numeric_limits<float>::infinity());
      v.push_back((static_cast<double>(f) + up) / 2);  // a float midpoint
    }
  for (int exponent = -46; exponent <= 38; ++exponent)
    for (int digits = 1; digits <= 9; ++digits)
      for (int k = 0; k < 3; ++k) {
        std::uint64_t n = k == 0 ? 1 : k == 1 ? 9 : random();
        std::uint64_t top = 1;
        for (int i = 0; i < digits; ++i) top *= 10;
        n = k == 2 ? top - 1 : n % top;  // 9, 99, ... 999999999
        if (n == 0) n = 1;
        near(std::strtod((std::to_string(n) + "e" + std::to_string(exponent - digits + 1)).c_str(), nullptr));
      }
  for (double x : {0.0,
                   -0.0,
                   1.0,
                   10.0,
                   0.1,
                   9.5,
                   9.96,
                   99.95,
                   0.95,
                   1e-45,
                   1.4e-45,
                   1.401298464e-45,
                   3e-45,
                   1.17549435e-38,
                   3.4028234663852886e38,
                   3.4028235e38,
                   3.4e38,
                   1e38,
                   16777217.0,
                   33554433.0,
                   1234567.891,
                   12345.67,
                   123456789012.0,
                   0.066666666})
    near(x);
  // A table's cells of 1 to 6 digits in its units, converted as table/convert.cpp converts them.
  for (int k = 0; k < 700; ++k) {
    const double cell =
        static_cast<double>(random() % 1000000) / std::pow(10.0, static_cast<double>(random() % 7));
    for (double x :
         {cell, cell / 1000.0, cell * 0.3048, cell * 0.3048 / 1000.0, cell / 9.80665,
          cell * 0.45359237 / (0.3048 * 0.3048 * 0.3048) / 1000.0, cell / 50.0, 2.0 * cell, 1.0 / cell})
      v.push_back(x);
  }
  return v;
}

TEST(FieldText, TheShortCutChoosesTheSearchsText) {
  struct Field {
    int width, decimals;
  };
  // The model file's E10.3 and F6.1 fields, and the 9 columns of a depth.
  const Field fields[] = {{10, 3}, {6, 1}, {9, 3}};
  int compared = 0;
  const std::vector<double> all = values();
  for (std::size_t i = 0; i < all.size(); ++i)
    for (const Field f : fields)
      // The tolerances the callers give: none (an exact value), half a unit of a cell's 4th digit,
      // and one wide enough to accept a text the float does not read back as.
      for (const double tolerance :
           {0.0, std::fabs(all[i]) * 5e-4, std::fabs(all[i]) * (i % 4 == 0 ? 0.05 : 0)}) {
        const double x = all[i];
        ASSERT_EQ(table::field_text(x, tolerance, f.width, f.decimals),
                  reference::field_text(x, tolerance, f.width, f.decimals))
            << x << " (" << std::hexfloat << x << std::defaultfloat << ") in " << f.width << "." << f.decimals
            << ", tolerance " << tolerance;
        ++compared;
      }
  EXPECT_GT(compared, 100000);
}

TEST(FieldText, TheDepthLabelIsTheSearchsText) {
  std::mt19937_64 random(4);
  std::vector<double> depths = values();
  double sum = 0;  // tops as the conversion sums thicknesses: 502019.5439999998
  for (int k = 0; k < 2000; ++k) {
    sum += static_cast<double>(random() % 100000) / 1000.0;
    depths.push_back(sum);
  }
  for (const double x : {1e300, -1e300, 5e-324, 1e22, 1e23, 999999999.0, 99999999.95}) depths.push_back(x);
  for (const double x : depths) {
    if (!std::isfinite(x)) continue;  // the reference fails on those; label_text gives ""
    for (const int width : {9, 6})
      ASSERT_EQ(table::label_text(x, width), reference::label(x, width))
          << x << " (" << std::hexfloat << x << std::defaultfloat << ") in " << width;
  }
  EXPECT_EQ(table::label_text(std::numeric_limits<double>::infinity(), 9), "");
}

}  // namespace
