// The conversion of scanned significant digits to single precision: N x 10^q formed with two
// double-precision multiplications, checked against the overflow and underflow bounds, then rounded
// to single precision (to nearest, ties to even). It is not correctly rounded by design: a value
// within double-precision error of a single-precision rounding midpoint may round either way.
//
//   D 1234, b 3            -> 123.4f
//   D 34028235, b 39       -> 3.40282347e38f (the largest single)
//   D 15, b -44            -> 1.4e-45f (the smallest subnormal)
//   D 1, b -45 (1.0E-46)   -> out of range         D 1, b 40 (1.0E39) -> out of range
#pragma once

#include <cstdint>

#include "recio/real_scan.h"

namespace recio {

// Converts a scan of kind Number. True with the value in `out`; false when it is out of range (out
// untouched).
bool convert_real(const RealScan& scan, float& out);

}  // namespace recio
