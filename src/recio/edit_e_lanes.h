// The E editor of 1P,Ew.D fields through the digit procedure's four lanes (recio/digit_lanes.h),
// inline: the case of edit_e_many (output_edit.cpp) and of a statement whose format is a constant
// (recio/unrolled.h, where every field's place, w and D are known to the compiler), so that the
// layer line's four E11.4 fields are edited without a call. Internal to the editors: included by
// output_edit.cpp and recio/unrolled.h only.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "recio/digit_lanes.h"
#include "recio/digits.h"
#include "recio/output_edit.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace recio::edit_e_detail {

// The blanks before a field's characters, `count` of them at the start of its w positions, when every
// position after them is written afterwards: up to 8 blanks in a field of at least 8 positions are one
// store of 8 (the characters then written over the rest), fewer than 8 in a narrower field at most
// three stores (put_blanks), instead of a call of memset.
inline void lead_blanks(char* out, int count, int w) {
  if (count <= 8 && w >= 8) {
    std::memcpy(out, "        ", 8);
  } else {
    put_blanks(out, count);
  }
}

// The exponent part "E-99" to "E+99" of exponents -99 to 99 (index exponent + 99), as place_e writes it.
struct ExponentTexts {
  char c[199][4];
};
constexpr ExponentTexts make_exponent_texts() {
  ExponentTexts t{};
  for (int exponent = -99; exponent <= 99; ++exponent) {
    const int mag = exponent < 0 ? -exponent : exponent;
    char* c = t.c[exponent + 99];
    c[0] = 'E';
    c[1] = exponent < 0 ? '-' : '+';
    c[2] = static_cast<char>('0' + mag / 10);
    c[3] = static_cast<char>('0' + mag % 10);
  }
  return t;
}
inline constexpr ExponentTexts kExponentTexts = make_exponent_texts();

// Four values in a row that are all ordinary: not zero (magnitude above 0), not Inf or NaN (below the
// exponent field of all ones).
inline bool ordinary_four(const float* x) {
#if defined(__SSE2__)
  // The four magnitudes' bits at once, as signed integers (all below 2^31): above 0, below 0x7F800000.
  const __m128i magnitude = _mm_and_si128(_mm_castps_si128(_mm_loadu_ps(x)), _mm_set1_epi32(0x7FFFFFFF));
  const __m128i ordinary = _mm_and_si128(_mm_cmpgt_epi32(magnitude, _mm_setzero_si128()),
                                         _mm_cmpgt_epi32(_mm_set1_epi32(0x7F800000), magnitude));
  return _mm_movemask_ps(_mm_castsi128_ps(ordinary)) == 0xF;
#else
  std::uint32_t bits[4];
  std::memcpy(bits, x, sizeof bits);
  auto ordinary = [](std::uint32_t b) { return (b & 0x7FFFFFFFu) - 1 < 0x7F800000u - 1; };
  return ordinary(bits[0]) & ordinary(bits[1]) & ordinary(bits[2]) & ordinary(bits[3]);
#endif
}

// The loops over the four fields of a group unrolled.
#if defined(__GNUC__) && !defined(__clang__)
#define GCC_UNROLL_FOUR _Pragma("GCC unroll 4")
#else
#define GCC_UNROLL_FOUR
#endif

// The values of edit_e_many after its groups of four ordinary ones (output_edit.cpp).
void edit_e_gathered(char* const* out, int count, int w, int d, int k, const float* x);

// The fields of 1P,Ew.D, 1 <= D <= 5, with a position for the sign (w >= D + 7), for groups of four
// ordinary values in a row: their digits together (recio/digit_lanes.h, inline), then each field as the
// blanks before its mantissa, one 8-byte word (the sign position, the first digit, the point and digits 1 to
// D; the bytes after them land on the exponent part) and the exponent part in one 4-byte store:
//
//   1P,E11.4  -41.303 -> word "-4.1303.." at 0, exponent "E+01" at 7: |-4.1303E+01|
//
// The same characters as place_e_scale_1. The exponent shown, e - 1, lies between -45 and 41 (e is
// -44 to 38 after step 2 of the digit procedure, and steps 4, 6 and 8 add at most 4): always two
// digits. From the first group that holds a value not ordinary, or fewer than four values, on, the
// values go to edit_e_gathered (edit_e_many hands on to this with nothing left to do after it).
template <int D>
[[gnu::always_inline]] inline void edit_e1_words(char* const* out, int count, int w, const float* x) {
  static_assert(D >= 1 && D <= 5);  // and a little-endian machine, which edit_e_many checks
#if !defined(__SSE2__)
  const DigitsFour four = kDigitsFour[D + 1];
#endif
  const int lead = w - (D + 7);  // blanks before the sign position
  int i = 0;
  for (; i + 4 <= count && ordinary_four(x + i); i += 4) {
    std::uint64_t words[4];
    alignas(16) int es[4];
#if defined(__SSE2__)
    // The digit procedure inline (recio/digit_lanes.h), its digits left in registers: byte i of a
    // value's word is its digit i ('0' beyond the digits produced). Where step 8 asks for the carry
    // fix (rarely), the digit strings are made and fixed, and the words read back from them.
    digit_detail::FourLanes lanes = digit_detail::four_lanes_in_registers<D + 1>(x + i);
    if (lanes.carry != 0) {
      DigitString ds[4];
      digit_detail::store_four<D + 1>(lanes, ds);
      lanes.words01 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(ds[0].digit)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ds[1].digit)));
      lanes.words23 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(ds[2].digit)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ds[3].digit)));
      lanes.e = _mm_set_epi32(ds[3].e, ds[2].e, ds[1].e, ds[0].e);
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(es), lanes.e);
    // The four words in two registers: the first digit goes to byte 1, the others two bytes up, over
    // the blank and the point at bytes 0 and 2; the blank becomes '-' (' ' + 13) for a negative value.
    const __m128i minus =
        _mm_and_si128(_mm_srai_epi32(_mm_castps_si128(_mm_loadu_ps(x + i)), 31), _mm_set1_epi32('-' - ' '));
    const __m128i base = _mm_set1_epi64x(' ' | '.' << 16);
    const __m128i first = _mm_set1_epi64x(0xFF);
    auto place = [&](__m128i digit, __m128i sign) {
      return _mm_or_si128(_mm_or_si128(base, sign),
                          _mm_or_si128(_mm_slli_epi64(_mm_and_si128(digit, first), 8),
                                       _mm_slli_epi64(_mm_srli_epi64(digit, 8), 24)));
    };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words),
                     place(lanes.words01, _mm_unpacklo_epi32(minus, _mm_setzero_si128())));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words + 2),
                     place(lanes.words23, _mm_unpackhi_epi32(minus, _mm_setzero_si128())));
#else
    DigitString ds[4];
    four(x + i, ds);
    for (int j = 0; j < 4; ++j) {
      std::uint64_t digit;  // byte i is digit i ('0' beyond the digits produced, recio/digits.h)
      std::memcpy(&digit, ds[j].digit, 8);
      const std::uint64_t sign = std::bit_cast<std::uint32_t>(x[i + j]) >> 31 != 0 ? '-' : ' ';
      words[j] = sign | (digit & 0xFF) << 8 | std::uint64_t{'.'} << 16 | (digit >> 8) << 24;
      es[j] = ds[j].e;
    }
#endif
    GCC_UNROLL_FOUR
    for (int j = 0; j < 4; ++j) {
      char* field = out[i + j];
      if (lead > 0) lead_blanks(field, lead, w);
      std::memcpy(field + lead, &words[j], 8);
      std::memcpy(field + w - 4, kExponentTexts.c[es[j] - 1 + 99], 4);
    }
  }
  if (i < count) edit_e_gathered(out + i, count - i, w, D, 1, x + i);
}

#undef GCC_UNROLL_FOUR

}  // namespace recio::edit_e_detail
