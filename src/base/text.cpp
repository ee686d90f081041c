#include "base/text.h"

#include <charconv>

namespace stackgen::text {
namespace {

// The longest texts: a double's shortest round-trip form is at most 24 characters
// ("-2.2250738585072014e-308"); a float's without an exponent at most 48: a sign, "0." and the 45
// decimals of the smallest subnormal (1.4e-45 = 2^-149, whose shortest digits end at the 45th
// decimal), or a sign and the 39 digits of the largest float (3.4028235e38).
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

std::string shortest(double v) { return to_text(v); }
std::string shortest(float v) { return to_text(v); }
std::string shortest_fixed(float v) { return to_text(v, std::chars_format::fixed); }

}  // namespace stackgen::text
