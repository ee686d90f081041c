// Guards of the floating-point assumptions of the digit procedure (digits.cpp) and the input
// conversion (real_convert.cpp): each follows a stated sequence of IEEE double operations, every
// product and sum rounded to double before the next.
//
//   FLT_EVAL_METHOD 0   every double operation is evaluated in double (SSE2), never in the x87
//                       unit's extended precision
//   no __FAST_MATH__    no reassociation, no flush of subnormals, no assumed finiteness
//
// Contraction of a multiply and an add into one fused operation (-ffp-contract=fast) sets no macro;
// the test FusedMultiplyAdd.ChangesTheDigitProcedure (tests/recio/output_edit_test.cpp) fails when
// the build contracts.
#pragma once

#include <cfloat>

#if defined(__FAST_MATH__)
#error "the numeric code needs IEEE arithmetic: build without -ffast-math"
#endif

static_assert(FLT_EVAL_METHOD == 0, "the numeric code needs double operations rounded to double (SSE2)");
