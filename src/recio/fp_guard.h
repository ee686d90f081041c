// Guards of the floating-point assumptions of the digit procedure (digits.cpp) and the input
// conversion (real_convert.cpp): each follows a stated sequence of IEEE double operations, every
// product and sum rounded to double before the next.
//
//   FLT_EVAL_METHOD 0   every double operation is evaluated in double (SSE2), never in the x87
//                       unit's extended precision
//   no __FAST_MATH__    no reassociation, no flush of subnormals, no assumed finiteness
//
// Contraction of a multiply and an add into one fused operation (-ffp-contract=fast on a machine with
// fused multiply-add) sets no macro. `multiply_add` is compiled with the numeric code's own flags,
// and the test FloatingPoint.MultiplyAddIsRoundedTwice fails when the build contracts:
//
//   a = b = 1 + 2^-30, c = -(1 + 2^-29):  a x b = 1 + 2^-29 + 2^-60, rounded to 1 + 2^-29,
//   so a x b + c is 0 when the product is rounded first, and 2^-60 when it is fused.
#pragma once

#include <cfloat>

#if defined(__FAST_MATH__)
#error "the numeric code needs IEEE arithmetic: build without -ffast-math"
#endif

static_assert(FLT_EVAL_METHOD == 0, "the numeric code needs double operations rounded to double (SSE2)");

namespace recio {

// a x b + c in the numeric code's arithmetic (defined in digits.cpp).
double multiply_add(double a, double b, double c);

}  // namespace recio
