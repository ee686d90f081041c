// The exactly rounded fields the output editors are measured against: the exact binary value of a
// float rounded half up in magnitude at the last digit shown, laid out under the same width, sign
// and asterisk rules as the editors. Everything here is integer arithmetic on the float's bits (no
// floating-point operation, no library conversion), so it is exact by construction.
//
//   Fw.d      F5.2  0.015 (0.014999999664...)  -> | 0.01|    (the editor writes | 0.02|)
//   1P Ew.d   E11.4 0.00175055 (0.0017505499999970...) -> | 1.7505E-03|  (the editor: 1.7506E-03)
//
// Shared by the exhaustive sweep (tools/sweep.cpp) and the sample test of the editors.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace exact_reference {

// The five real fields the program writes, each checked against the exact reference.
struct Field {
  const char* name;
  int w, d;
  bool e;  // 1P,Ew.d; otherwise Fw.d
};
// clang-format off
constexpr Field kFields[] = {
    {"F8.2", 8, 2, false},
    {"F7.2", 7, 2, false},
    {"F6.2", 6, 2, false},
    {"F5.2", 5, 2, false},
    {"1P,E11.4", 11, 4, true},
};
// clang-format on

// An unsigned integer of up to 384 bits, little-endian 32-bit limbs: enough for m x 5^t x 2^s with
// m < 2^24, t <= 60 (5^60 < 2^140) and the shifts the callers make (at most 2^24 x 5^60 x 2^200).
struct Big {
  static constexpr int kLimbs = 12;
  std::uint32_t limb[kLimbs] = {};

  static Big of(std::uint64_t v) {
    Big b;
    b.limb[0] = static_cast<std::uint32_t>(v);
    b.limb[1] = static_cast<std::uint32_t>(v >> 32);
    return b;
  }
  // Returns false when the product no longer fits.
  bool mul(std::uint32_t f) {
    std::uint64_t carry = 0;
    for (std::uint32_t& l : limb) {
      std::uint64_t p = static_cast<std::uint64_t>(l) * f + carry;
      l = static_cast<std::uint32_t>(p);
      carry = p >> 32;
    }
    return carry == 0;
  }
  bool shl(int s) {
    int words = s / 32, bits = s % 32;
    for (int i = kLimbs - words; i < kLimbs; ++i)
      if (limb[i] != 0) return false;
    if (bits != 0 && (limb[kLimbs - words - 1] >> (32 - bits)) != 0) return false;
    for (int i = kLimbs - 1; i >= 0; --i) {
      std::uint64_t hi = i - words >= 0 ? limb[i - words] : 0;
      std::uint64_t lo = i - words - 1 >= 0 ? limb[i - words - 1] : 0;
      limb[i] = static_cast<std::uint32_t>(((hi << 32 | lo) << bits) >> 32);
    }
    return true;
  }
  void shr(int s) {  // floor division by 2^s
    int words = s / 32, bits = s % 32;
    for (int i = 0; i < kLimbs; ++i) {
      std::uint64_t lo = i + words < kLimbs ? limb[i + words] : 0;
      std::uint64_t hi = i + words + 1 < kLimbs ? limb[i + words + 1] : 0;
      limb[i] = static_cast<std::uint32_t>((hi << 32 | lo) >> bits);
    }
  }
  bool fits64() const {
    for (int i = 2; i < kLimbs; ++i)
      if (limb[i] != 0) return false;
    return true;
  }
  std::uint64_t u64() const { return static_cast<std::uint64_t>(limb[1]) << 32 | limb[0]; }
};

// |x| = m x 2^q exactly, for finite x.
inline void decompose(float x, std::uint32_t& m, int& q) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  int field = static_cast<int>((bits >> 23) & 0xFF);
  m = bits & 0x7FFFFF;
  if (field == 0) {
    q = -149;  // subnormal: m x 2^-149
  } else {
    m |= 0x800000;
    q = field - 150;  // 150 = 127 bias + 23 fraction bits
  }
}

// floor(|x| x 10^t) for finite x and -45 <= t <= 60; false when it is 2^64 or more.
inline bool scaled_floor(float x, int t, std::uint64_t& out) {
  std::uint32_t m;
  int q;
  decompose(x, m, q);
  if (t >= 0) {
    // |x| x 10^t = m x 5^t x 2^(q + t).
    Big b = Big::of(m);
    // 5^13 = 1220703125 is the largest power of 5 below 2^32. The product stays below
    // 2^24 x 5^60 < 2^164: it never overflows.
    int left = t;
    for (; left >= 13; left -= 13) b.mul(1220703125u);
    std::uint32_t rest = 1;
    for (; left > 0; --left) rest *= 5;
    b.mul(rest);
    int s = q + t;
    if (s >= 0) {
      if (!b.shl(s)) return false;
    } else {
      b.shr(-s);
    }
    if (!b.fits64()) return false;
    out = b.u64();
    return true;
  }
  // |x| / 10^-t: the integer part of |x| first (floor of a floor is the floor of the quotient).
  unsigned __int128 whole;
  if (q >= 0) {
    whole = static_cast<unsigned __int128>(m) << q;  // below 2^24 x 2^104 = 2^128
  } else {
    whole = -q >= 32 ? 0 : m >> -q;
  }
  unsigned __int128 p10 = 1;
  for (int i = 0; i < -t; ++i) p10 *= 10;  // 10^45 > 2^128: callers pass t >= -38
  unsigned __int128 quotient = whole / p10;
  if (quotient >> 64 != 0) return false;
  out = static_cast<std::uint64_t>(quotient);
  return true;
}

// The decimal exponent of a finite, nonzero x: 10^e <= |x| < 10^(e+1).
inline int decimal_exponent(float x) {
  std::uint32_t m;
  int q;
  decompose(x, m, q);
  int top = q + 31 - std::countl_zero(m);  // 2^top <= |x| < 2^(top+1)
  // floor(top x log10(2)) with 30103 / 100000 for log10(2): within 1 of e; the loop settles it.
  int e = top * 30103 / 100000 - (top < 0 ? 1 : 0);
  for (;;) {
    std::uint64_t t = 0;
    scaled_floor(x, -e, t);  // floor(|x| / 10^e): 1 to 9 when e is right
    if (t == 0) {
      --e;
    } else if (t >= 10) {
      ++e;
    } else {
      return e;
    }
  }
}

// Places `len` characters right-justified in w positions after blanks.
inline void place(char* out, int w, const char* s, int len) {
  std::memset(out, ' ', static_cast<std::size_t>(w - len));
  std::memcpy(out + w - len, s, static_cast<std::size_t>(len));
}

inline bool negative(float x) { return (std::bit_cast<std::uint32_t>(x) >> 31) != 0; }

// Fw.d of a finite x, rounded half up in magnitude from the exact value: d + 1 <= w <= 19, d <= 17.
inline void f_field(char* out, int w, int d, float x) {
  std::uint64_t t;  // floor(|x| x 10^(d+1))
  if (!scaled_floor(x, d + 1, t)) {
    // t >= 2^64 > 1.8e19: n below has 19 digits or more and needs at least 20 positions.
    std::memset(out, '*', static_cast<std::size_t>(w));
    return;
  }
  std::uint64_t n = t / 10 + (t % 10 >= 5);  // floor(|x| x 10^d + 1/2): the next digit decides
  char digits[24];
  int len = 0;
  for (std::uint64_t v = n; v != 0; v /= 10) digits[len++] = static_cast<char>('0' + v % 10);
  while (len < d) digits[len++] = '0';  // at least d digits: the fraction
  // digits[] holds the digits of n lowest first: the last d are the fraction, the rest the integer.
  bool minus = negative(x) && n != 0;
  int whole = len - d;
  char s[40];
  int k = 0;
  int need = minus + whole + 1 + d;
  if (need > w) {
    std::memset(out, '*', static_cast<std::size_t>(w));
    return;
  }
  if (minus) s[k++] = '-';
  if (whole == 0 && need < w) s[k++] = '0';
  for (int i = len - 1; i >= d; --i) s[k++] = digits[i];
  s[k++] = '.';
  for (int i = d - 1; i >= 0; --i) s[k++] = digits[i];
  place(out, w, s, k);
}

// 1P Ew.d of a finite x, rounded half up in magnitude from the exact value: d <= 12, w <= 30.
inline void e1_field(char* out, int w, int d, float x) {
  int room = w - 4;
  char s[40];
  int k = 0;
  if ((std::bit_cast<std::uint32_t>(x) & 0x7FFFFFFF) == 0) {
    if (room < d + 1) {
      std::memset(out, '*', static_cast<std::size_t>(w));
      return;
    }
    if (room >= d + 2) s[k++] = '0';
    s[k++] = '.';
    for (int i = 0; i < d; ++i) s[k++] = '0';
    place(out, room, s, k);
    std::memcpy(out + room, "E+00", 4);
    return;
  }
  std::uint64_t lo = 1;  // 10^(d+1): n has d + 1 digits unless the rounding carries out of them
  for (int i = 0; i < d + 1; ++i) lo *= 10;
  int e = decimal_exponent(x);
  std::uint64_t t = 0;
  scaled_floor(x, d + 1 - e, t);             // floor(|x| x 10^(d+1-e)): d + 2 digits
  std::uint64_t n = t / 10 + (t % 10 >= 5);  // d + 1 digits, rounded half up
  if (n == lo) {                             // 9.99995 -> 10.0000: one place of exponent up
    n = lo / 10;
    ++e;
  }
  bool minus = negative(x);
  int need = minus + d + 2;
  int mag = e < 0 ? -e : e;
  if (need > room || mag > 99) {
    std::memset(out, '*', static_cast<std::size_t>(w));
    return;
  }
  char digits[24];
  int len = 0;
  for (std::uint64_t v = n; v != 0; v /= 10) digits[len++] = static_cast<char>('0' + v % 10);
  if (minus) s[k++] = '-';
  s[k++] = digits[len - 1];
  s[k++] = '.';
  for (int i = len - 2; i >= 0; --i) s[k++] = digits[i];
  place(out, room, s, k);
  char* p = out + room;
  p[0] = 'E';
  p[1] = e < 0 ? '-' : '+';
  p[2] = static_cast<char>('0' + mag / 10);
  p[3] = static_cast<char>('0' + mag % 10);
}

// How far x lies from the nearest midpoint of rounding at the digit worth 10^-t, in units of
// 10^-13 of that digit: |frac(|x| x 10^t) - 1/2| x 10^13, truncated; 2^64 - 1 when out of reach.
inline std::uint64_t midpoint_offset(float x, int t) {
  constexpr std::uint64_t kUnit = 10000000000000ull;  // 10^13
  std::uint64_t v;
  if (t + 13 > 60 || !scaled_floor(x, t + 13, v)) return ~0ull;
  std::uint64_t rem = v % kUnit;
  return rem >= kUnit / 2 ? rem - kUnit / 2 : kUnit / 2 - rem;
}

// Whether x lies below the nearest midpoint of rounding at the digit worth 10^-t (in magnitude).
inline bool below_midpoint(float x, int t) {
  std::uint64_t v = 0;
  scaled_floor(x, t + 13, v);
  return v % 10000000000000ull < 5000000000000ull;
}

// The exact value of a finite, nonzero x to `sig` significant digits (at most 18), truncated, in
// the form 1.4999999664723873e-02, for listings. Returns the characters written.
inline int exact_text(char* out, float x, int sig) {
  int e = decimal_exponent(x);
  std::uint64_t t = 0;
  scaled_floor(x, sig - 1 - e, t);  // sig digits
  char digits[20];
  for (int i = sig - 1; i >= 0; --i, t /= 10) digits[i] = static_cast<char>('0' + t % 10);
  int k = 0;
  if (negative(x)) out[k++] = '-';
  out[k++] = digits[0];
  out[k++] = '.';
  for (int i = 1; i < sig; ++i) out[k++] = digits[i];
  out[k++] = 'e';
  out[k++] = e < 0 ? '-' : '+';
  int mag = e < 0 ? -e : e;
  out[k++] = static_cast<char>('0' + mag / 10);
  out[k++] = static_cast<char>('0' + mag % 10);
  return k;
}

// 64-bit FNV-1a.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;
inline std::uint64_t fnv1a(std::uint64_t h, const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * kFnvPrime;
  return h;
}

}  // namespace exact_reference
