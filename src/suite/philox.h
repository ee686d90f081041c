// Philox4x32-10, the counter-based generator of Salmon, Moraes, Dror and Shaw, "Parallel random
// numbers: as easy as 1, 2, 3" (SC '11, 2011): a keyed bijection of 128-bit counters, so that the
// numbers of a counter depend on the key and that counter alone, never on how many came before.
//
//   philox4x32_10({0, 0, 0, 0}, {0, 0})
//       -> {0x6627e8d5, 0xe169c58d, 0xbc57ac4c, 0x9b00dbd8}  (the published known answer)
//   philox4x32_10({0xffffffff x 4}, {0xffffffff, 0xffffffff})
//       -> {0x408f276d, 0x41c83b0e, 0xa20bc7c6, 0x6d5451fd}
//
// One round: the products of the multipliers with counter words 0 and 2 (32 x 32 -> 64 bits, high
// and low halves), the halves crossed with words 1 and 3 and the key:
//   out = {hi(M1 c2) ^ c1 ^ k0, lo(M1 c2), hi(M0 c0) ^ c3 ^ k1, lo(M0 c0)}
// and between rounds the key grows by the Weyl constants W0 = floor(2^32 (golden ratio - 1)),
// W1 = floor(2^32 (sqrt(3) - 1)). Integer arithmetic only: the same on every platform.
#pragma once

#include <array>
#include <cstdint>

namespace stackgen::suite {

using PhiloxCounter = std::array<std::uint32_t, 4>;
using PhiloxKey = std::array<std::uint32_t, 2>;

// The multipliers and Weyl constants of the paper (section 4.1, Table 2 for Philox4x32).
inline constexpr std::uint32_t kPhiloxM0 = 0xD2511F53u, kPhiloxM1 = 0xCD9E8D57u;
inline constexpr std::uint32_t kPhiloxW0 = 0x9E3779B9u, kPhiloxW1 = 0xBB67AE85u;
inline constexpr int kPhiloxRounds = 10;

constexpr PhiloxCounter philox4x32_10(PhiloxCounter c, PhiloxKey k) {
  for (int round = 0; round < kPhiloxRounds; ++round) {
    if (round > 0) {
      k[0] += kPhiloxW0;
      k[1] += kPhiloxW1;
    }
    const std::uint64_t p0 = std::uint64_t{kPhiloxM0} * c[0];
    const std::uint64_t p1 = std::uint64_t{kPhiloxM1} * c[2];
    c = {static_cast<std::uint32_t>(p1 >> 32) ^ c[1] ^ k[0], static_cast<std::uint32_t>(p1),
         static_cast<std::uint32_t>(p0 >> 32) ^ c[3] ^ k[1], static_cast<std::uint32_t>(p0)};
  }
  return c;
}

}  // namespace stackgen::suite
