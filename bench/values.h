// The values the benchmarks edit, the same for every benchmark and every run (fixed seeds):
//
//   values()  4096 floats spread evenly in logarithm over 0.001 to 99999, both signs (the span of
//             layer thicknesses, velocities, densities and damping). Under F8.2 the negatives of
//             -10000 and beyond need 9 characters and turn to asterisks (6 % of them).
//   fields()  1024 E10.3 fields |-d.dddE+dd|, random digits, signs and exponents -37 to 37: text that
//             the editor and strtof read alike (strtof skips the leading blank of a positive value).
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace bench_values {

inline constexpr std::size_t kValues = 4096;  // a power of two: the index wraps with a mask

inline const std::vector<float>& values() {
  static const std::vector<float> v = [] {
    std::vector<float> out(kValues);
    std::uint64_t s = 0x9E3779B97F4A7C15ull;  // xorshift64 state, any nonzero seed
    for (float& x : out) {
      s ^= s << 13;
      s ^= s >> 7;
      s ^= s << 17;
      double u = static_cast<double>(s >> 11) / 9007199254740992.0;  // 2^53: uniform in [0, 1)
      x = static_cast<float>(std::pow(10.0, -3.0 + 8.0 * u));        // 10^-3 .. 10^5
      if (x >= 99999.0f) x = 99999.0f;
      if (s & 1) x = -x;
    }
    return out;
  }();
  return v;
}

// E10.3 fields |-d.dddE+dd| with random digits, signs and exponents from -37 to 37: text that the
// editor and strtof read alike (strtof skips the leading blank of a positive value).
inline std::vector<std::string> e10_3_fields(std::size_t n) {
  std::vector<std::string> out;
  std::uint64_t s = 12345;
  auto next = [&](int m) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((s >> 33) % static_cast<std::uint64_t>(m));
  };
  for (std::size_t i = 0; i < n; ++i) {
    std::string f;
    f += next(2) ? '-' : ' ';
    f += static_cast<char>('1' + next(9));
    f += '.';
    for (int k = 0; k < 3; ++k) f += static_cast<char>('0' + next(10));
    const int e = next(75) - 37;
    f += 'E';
    f += e < 0 ? '-' : '+';
    f += static_cast<char>('0' + (e < 0 ? -e : e) / 10);
    f += static_cast<char>('0' + (e < 0 ? -e : e) % 10);
    out.push_back(f);
  }
  return out;
}

inline constexpr std::size_t kFields = 1024;  // a power of two: the index wraps with a mask

inline const std::vector<std::string>& fields() {
  static const std::vector<std::string> f = e10_3_fields(kFields);
  return f;
}

}  // namespace bench_values
