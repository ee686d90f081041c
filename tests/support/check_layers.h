// A layer of the check's model with its values only, for tests that compare the model the check
// reads or draw a picture of a hand-made one.
#pragma once

#include <cstdint>

#include "check/check.h"

namespace testing_support {

inline stackgen::check::Layer layer_of(int number, std::int64_t line, float thickness, float vs,
                                       float density, float damping) {
  stackgen::check::Layer l;
  l.number = number;
  l.line = line;
  l.thickness = thickness;
  l.vs = vs;
  l.density = density;
  l.damping = damping;
  return l;
}

}  // namespace testing_support
