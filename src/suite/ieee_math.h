// The natural logarithm, the exponential and the power of a suite's draws, from the basic IEEE
// double operations alone (+, -, *, / and the bits of a double), so that a realisation has the same
// bits on every platform: the C libraries' log, exp and pow differ in the last places. Each step is
// numbered as in docs/numerics.md ("The draws of a suite"); about 1 unit in the last place.
//
//   ln(1) = 0, ln(e) = 1 (within 1 ulp), ln(0.5) = -ln 2, ln(0) = -inf, ln(-1) = NaN
//   exp_of(0) = 1, exp_of(1) = e, exp_of(-745.2) = 0 (below the least subnormal), exp_of(710) = inf
//   power(2, 10) = 1024, power(10.86, 0.11) = 1.300 (x^y = exp(y ln x), x > 0)
#pragma once

namespace stackgen::suite {

double ln(double x);
double exp_of(double x);
double power(double x, double y);  // x > 0

}  // namespace stackgen::suite
