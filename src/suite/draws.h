// The draws of one realisation: a stream of Philox4x32-10 blocks keyed by the suite's seed and
// counted from the realisation's number, so that realisation i of seed S is a function of (S, i)
// alone, whatever else is drawn in the same run, the suite's size or the platform.
//
//   key     = {low 32 bits of S, high 32 bits of S}
//   counter = {low 32 bits of i, high 32 bits of i, block number, stream}
//
//   Draws d(7, 51, Stream::Velocity);  d.uniform()      -> (2k + 1) 2^-53, k the 52 high bits of the
//                                                          first two words of block 0: in (0, 1)
//   d.exponential()                                     -> -ln u (inversion)
//   d.normal()                                          -> Marsaglia's polar method, two at a time
//   d.normal(3.0)                                       -> a standard normal redrawn while |z| > 3
//
// Two streams per realisation (the layering's and the velocities'), so that --layering keep and
// toro draw the same velocities' normals in the same order and neither depends on the other.
#pragma once

#include <cstdint>
#include <optional>

#include "suite/philox.h"

namespace stackgen::suite {

enum class Stream : std::uint32_t { Layering = 1, Velocity = 2 };

class Draws {
 public:
  Draws(std::uint64_t seed, std::uint64_t realisation, Stream stream);

  std::uint32_t word();  // the next 32 bits
  double uniform();      // in (0, 1), never 0 or 1
  double exponential();  // unit rate
  double normal();       // standard
  // A standard normal redrawn while beyond +-limit (no limit when nullopt).
  double normal(std::optional<double> limit);

 private:
  PhiloxKey key_;
  PhiloxCounter counter_;
  PhiloxCounter block_{};
  int used_ = 4;  // words of block_ taken
  std::optional<double> spare_;
};

}  // namespace stackgen::suite
