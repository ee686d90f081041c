#include "suite/draws.h"

#include <cmath>

#include "recio/fp_guard.h"
#include "suite/ieee_math.h"

namespace stackgen::suite {

Draws::Draws(std::uint64_t seed, std::uint64_t realisation, Stream stream)
    : key_{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)},
      counter_{static_cast<std::uint32_t>(realisation), static_cast<std::uint32_t>(realisation >> 32), 0,
               static_cast<std::uint32_t>(stream)} {}

std::uint32_t Draws::word() {
  if (used_ == 4) {
    block_ = philox4x32_10(counter_, key_);
    ++counter_[2];  // 2^32 blocks of one realisation's stream: far beyond its 9999 layers' needs
    used_ = 0;
  }
  return block_[used_++];
}

double Draws::uniform() {
  // k: the high 26 bits of two words, 0 <= k < 2^52; u = (2k + 1) 2^-53, an odd integer below 2^53
  // times a power of two, exact: the 2^52 midpoints of a grid of (0, 1), symmetric about 1/2.
  const std::uint64_t hi = word() >> 6, lo = word() >> 6;
  const std::uint64_t k = (hi << 26) | lo;
  return static_cast<double>(2 * k + 1) * 0x1p-53;
}

double Draws::exponential() { return -ln(uniform()); }

double Draws::normal() {
  if (spare_) {
    const double z = *spare_;
    spare_.reset();
    return z;
  }
  // Marsaglia and Bray, "A convenient method for generating normal variables" (SIAM Review 6, 1964):
  // v1, v2 uniform in (-1, 1), taken while s = v1^2 + v2^2 lies in (0, 1); then v1 f and v2 f with
  // f = sqrt(-2 ln s / s) are two independent standard normals. sqrt is an IEEE basic operation,
  // correctly rounded everywhere.
  for (;;) {
    const double v1 = 2 * uniform() - 1, v2 = 2 * uniform() - 1;
    const double s = v1 * v1 + v2 * v2;
    if (s >= 1 || s == 0) continue;
    const double f = std::sqrt(-2 * ln(s) / s);
    spare_ = v2 * f;
    return v1 * f;
  }
}

double Draws::normal(std::optional<double> limit) {
  for (;;) {
    const double z = normal();
    if (!limit || std::fabs(z) <= *limit) return z;
  }
}

}  // namespace stackgen::suite
