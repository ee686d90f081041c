// The digit procedure's steps for four values side by side (digits.cpp is the procedure's home and
// its only user but for the E editor of four fields, recio/edit_e_lanes.h, which keeps the digits in
// registers): the constants of the steps, and the steps on two registers of two doubles each.
//
//   four_lanes_in_registers<5>({-41.303f, 2.5322f, 2.055f, 91.01f})
//     -> words01 "41303000" "25322000", words23 "20550000" "91010000", e 2 1 1 2, carry 0
//
// Every operation is one IEEE double operation per lane rounded to nearest before the next one
// starts: the build compiles with -ffp-contract=off, without fast-math, and with SSE2 arithmetic.
#pragma once

#include "recio/digits.h"
#include "recio/fp_guard.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace recio::digit_detail {

// The double nearest to 0.301029995664, the twelve-digit decimal the procedure names. It is not the
// double nearest to log10(2) = 0.30102999566398120; they differ by 1.9e-14, so b x 0.301029995664
// is off by at most 2.8e-12 for |b| <= 149, while the nearest approach of b log10(2) to an integer
// for such b is 0.0042 (b = -93): both constants give the same e for every float.
inline constexpr double kLog10Of2 = 0.301029995664;

// P = 10^(p - 14h) for p - 14h = 0 .. 13: every one is an integer below 2^53, hence exact.
inline constexpr double kPowers[14] = {1e0, 1e1, 1e2, 1e3,  1e4,  1e5,  1e6,
                                       1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13};

// Q = the double nearest to 10^(14h - 56) for h = p div 14. With e between -44 and 38 (b between -149
// and 127), p = 56 - e lies between 18 and 100, so h is 1 to 7; index 0 is never used.
inline constexpr double kScales[8] = {0.0, 1e-42, 1e-28, 1e-14, 1e0, 1e14, 1e28, 1e42};

// H = the double nearest to 0.5 x 10^-n, half a unit of the n-th digit, for n = 0 .. 9.
inline constexpr double kHalves[10] = {0.5, 0.05, 0.005, 0.0005, 0.00005, 5e-6, 5e-7, 5e-8, 5e-9, 5e-10};

// 2^25: a subnormal float times 2^25 is exact and normal (the smallest subnormal, 2^-149, becomes
// 2^-124 >= 2^-126).
inline constexpr float kTwoTo25 = 33554432.0f;

// Steps 1 to 8 for four values at a time. Step 3's table indices worked out once per e: for the e of
// every float (b from -149 to 127 gives e from -44 to 38) kStep.p[e + 44] is P = 10^(p - 14h) and
// kStep.q[e + 44] is Q = 10^(14h - 56), with p = 56 - e and h = p div 14, the same doubles as digits()
// looks up (P x Q is still one multiplication per value).
inline constexpr int kMinE = -44;  // trunc(-149 x 0.301029995664) = trunc(-44.85)
inline constexpr int kMaxE = 38;   // trunc(127 x 0.301029995664) = trunc(38.23)
inline constexpr int kEs = kMaxE - kMinE + 1;

struct StepTables {
  double p[kEs];
  double q[kEs];
};

constexpr StepTables make_step_tables() {
  StepTables t{};
  for (int e = kMinE; e <= kMaxE; ++e) {
    const int p = 56 - e;
    const int h = p / 14;
    t.p[e - kMinE] = kPowers[p - 14 * h];
    t.q[e - kMinE] = kScales[h];
  }
  return t;
}

inline constexpr StepTables kStep = make_step_tables();

#if defined(__SSE2__)

// The loops over the digits and the lanes unrolled, so that each shift and each store has its
// constant.
#if defined(__GNUC__) && !defined(__clang__)
#define RECIO_DIGITS_UNROLL _Pragma("GCC unroll 9")
#else
#define RECIO_DIGITS_UNROLL
#endif

// Step 8's fix for the values whose bit is set in `lanes` (digits.cpp).
void carry_fix_lanes(int lanes, DigitString* out);

// The four values' steps in two registers of two doubles each (values 0, 1 and values 2, 3), every
// packed operation being the scalar operation of the procedure on each lane, rounded the same (SSE2
// arithmetic is IEEE double per lane; MXCSR rounds to nearest). A step that applies to some values
// only ("if y >= 1") is computed for all four and kept by a mask where it applies: the value whose
// lane is not selected keeps its y, so each value sees exactly its own sequence of operations. The
// exponents e are four 32-bit lanes of one register.
struct Pair {
  __m128d lo;  // values 0 and 1
  __m128d hi;  // values 2 and 3
};

// A double constant in both lanes, loaded whole (one instruction, or an operand from memory).
struct alignas(16) Both {
  double v[2];
};
inline __m128d both(const Both& c) { return _mm_load_pd(c.v); }
inline constexpr Both kOne{{1.0, 1.0}};
inline constexpr Both kTenth{{0.1, 0.1}};  // the double nearest to 0.1, as in step 4 of digits()
inline constexpr Both kTen{{10.0, 10.0}};
inline constexpr Both kLog{{kLog10Of2, kLog10Of2}};
inline constexpr Both kHalf[10] = {{{kHalves[0], kHalves[0]}}, {{kHalves[1], kHalves[1]}},
                                   {{kHalves[2], kHalves[2]}}, {{kHalves[3], kHalves[3]}},
                                   {{kHalves[4], kHalves[4]}}, {{kHalves[5], kHalves[5]}},
                                   {{kHalves[6], kHalves[6]}}, {{kHalves[7], kHalves[7]}},
                                   {{kHalves[8], kHalves[8]}}, {{kHalves[9], kHalves[9]}}};

// y = y x 0.1 and e = e + 1 where y >= 1 (steps 4 and 6).
inline void lower_where_one_or_more(Pair& y, __m128i& e) {
  const __m128d one = both(kOne);
  const __m128d tenth = both(kTenth);
  const __m128d m_lo = _mm_cmpge_pd(y.lo, one);
  const __m128d m_hi = _mm_cmpge_pd(y.hi, one);
  y.lo = _mm_or_pd(_mm_and_pd(m_lo, _mm_mul_pd(y.lo, tenth)), _mm_andnot_pd(m_lo, y.lo));
  y.hi = _mm_or_pd(_mm_and_pd(m_hi, _mm_mul_pd(y.hi, tenth)), _mm_andnot_pd(m_hi, y.hi));
  // The two 64-bit masks as four 32-bit ones (all ones is -1): e - mask adds 1 where it is set.
  const __m128i m =
      _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(m_lo), _mm_castpd_ps(m_hi), _MM_SHUFFLE(2, 0, 2, 0)));
  e = _mm_sub_epi32(e, m);
}

// The four values' digits and exponents after step 8's test, in registers: `words01` holds the first
// eight digits of values 0 and 1 as characters (value 0 in the low 64 bits, digit 0 in its lowest
// byte, '0' in every byte beyond the N digits), `words23` those of values 2 and 3, `e` the four
// exponents, `ninth` the four ninth digits' values (N = 9), and bit l of `carry` is set when value l
// needs the carry fix, which is not yet made.
struct FourLanes {
  __m128i words01;
  __m128i words23;
  __m128i e;
  __m128i ninth;
  int carry;
};

// Steps 1 to 8 but the carry fix, N (the digit count of step 5, 1 to 9) known to the compiler; inline,
// so that a caller that places the digits itself (output_edit.cpp) keeps them in registers.
template <int N>
[[gnu::always_inline]] inline FourLanes four_lanes_in_registers(const float* x) {
  const __m128 xs = _mm_loadu_ps(x);
  const __m128i bits = _mm_castps_si128(xs);
  const __m128i byte = _mm_set1_epi32(0xFF);

  // Step 1: b, from x x 2^25 for a subnormal (exponent field 0); 152 = 127 + 25.
  const __m128i field = _mm_and_si128(_mm_srli_epi32(bits, 23), byte);
  const __m128i scaled = _mm_castps_si128(_mm_mul_ps(xs, _mm_set1_ps(kTwoTo25)));
  const __m128i field_scaled = _mm_and_si128(_mm_srli_epi32(scaled, 23), byte);
  const __m128i subnormal = _mm_cmpeq_epi32(field, _mm_setzero_si128());
  const __m128i b = _mm_or_si128(_mm_andnot_si128(subnormal, _mm_sub_epi32(field, _mm_set1_epi32(127))),
                                 _mm_and_si128(subnormal, _mm_sub_epi32(field_scaled, _mm_set1_epi32(152))));

  // Step 2: e = b x 0.301029995664, truncated.
  const __m128d log2 = both(kLog);
  const __m128i e_lo = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(b), log2));
  const __m128i e_hi = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(b, b)), log2));
  __m128i e = _mm_unpacklo_epi64(e_lo, e_hi);

  // Step 3: y = (P x Q) x |x|.
  alignas(16) unsigned index[4];  // e - kMinE, 0 to 82
  _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_sub_epi32(e, _mm_set1_epi32(kMinE)));
  const unsigned i0 = index[0], i1 = index[1], i2 = index[2], i3 = index[3];
  const __m128d pq_lo =
      _mm_mul_pd(_mm_set_pd(kStep.p[i1], kStep.p[i0]), _mm_set_pd(kStep.q[i1], kStep.q[i0]));
  const __m128d pq_hi =
      _mm_mul_pd(_mm_set_pd(kStep.p[i3], kStep.p[i2]), _mm_set_pd(kStep.q[i3], kStep.q[i2]));
  const __m128 magnitude = _mm_and_ps(xs, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));  // exact
  Pair y{_mm_mul_pd(pq_lo, _mm_cvtps_pd(magnitude)),
         _mm_mul_pd(pq_hi, _mm_cvtps_pd(_mm_movehl_ps(magnitude, magnitude)))};

  // Step 4, at most twice.
  lower_where_one_or_more(y, e);
  lower_where_one_or_more(y, e);

  // Steps 5 and 6: N digits; half a unit of the N-th added, and a carry out of the first digit taken
  // by the exponent.
  const __m128d half = both(kHalf[N]);
  y.lo = _mm_add_pd(y.lo, half);
  y.hi = _mm_add_pd(y.hi, half);
  lower_where_one_or_more(y, e);

  // Step 7: the digits, the four values' i-th digits in the 32-bit lanes of one register; digit i of
  // a value goes to byte i mod 4 of its lane in `first` (digits 0 to 3) or `second` (4 to 7).
  const __m128d ten = both(kTen);
  __m128i first = _mm_setzero_si128();
  __m128i second = _mm_setzero_si128();
  __m128i ninth = _mm_setzero_si128();
  RECIO_DIGITS_UNROLL
  for (int i = 0; i < N; ++i) {
    y.lo = _mm_mul_pd(y.lo, ten);
    y.hi = _mm_mul_pd(y.hi, ten);
    const __m128i d_lo = _mm_cvttpd_epi32(y.lo);
    const __m128i d_hi = _mm_cvttpd_epi32(y.hi);
    y.lo = _mm_sub_pd(y.lo, _mm_cvtepi32_pd(d_lo));
    y.hi = _mm_sub_pd(y.hi, _mm_cvtepi32_pd(d_hi));
    const __m128i d = _mm_unpacklo_epi64(d_lo, d_hi);
    if (i < 4) {
      first = _mm_or_si128(first, _mm_slli_epi32(d, 8 * i));
    } else if (i < 8) {
      second = _mm_or_si128(second, _mm_slli_epi32(d, 8 * (i - 4)));
    } else {
      ninth = d;
    }
  }
  // As characters, '0' (0x30) in every byte beyond the N digits: each value's first eight one 64-bit
  // word (little-endian: digit 0 at the lowest address).
  const __m128i zeros = _mm_set1_epi32(0x30303030);
  first = _mm_or_si128(first, zeros);
  second = _mm_or_si128(second, zeros);

  // Step 8: z = y x 10 rounded to single precision (ties to even), truncated; 10 asks for the carry
  // fix, done value by value (it rarely applies).
  const __m128 z = _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(y.lo, ten)), _mm_cvtpd_ps(_mm_mul_pd(y.hi, ten)));
  const int carry =
      _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_cvttps_epi32(z), _mm_set1_epi32(10))));
  return FourLanes{_mm_unpacklo_epi32(first, second), _mm_unpackhi_epi32(first, second), e, ninth, carry};
}

// The four values' digit strings from the registers, each value's first eight digits in one 64-bit
// store, then step 8's carry fix where it applies.
template <int N>
[[gnu::always_inline]] inline void store_four(const FourLanes& r, DigitString* out) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out[0].digit), r.words01);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out[1].digit), _mm_unpackhi_epi64(r.words01, r.words01));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out[2].digit), r.words23);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out[3].digit), _mm_unpackhi_epi64(r.words23, r.words23));
  if constexpr (N == 9) {
    alignas(16) int ninth[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(ninth), r.ninth);
    for (int l = 0; l < 4; ++l) out[l].digit[8] = static_cast<char>('0' + ninth[l]);
  }
  alignas(16) int es[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(es), r.e);
  RECIO_DIGITS_UNROLL
  for (int l = 0; l < 4; ++l) {
    out[l].n = N;
    out[l].e = es[l];
  }
  if (r.carry != 0) carry_fix_lanes(r.carry, out);
}

#undef RECIO_DIGITS_UNROLL

#endif

}  // namespace recio::digit_detail
