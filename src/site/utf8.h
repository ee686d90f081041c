// One UTF-8 sequence, well-formed as Unicode 15 Table 3-7 states it: the JSON report replaces what is
// not, and the check names it (a character by its code point, anything else byte by byte).
//
//   bytes at i         returns  cp        bad
//   "a"                1        U+0061
//   "\xC3\xA9"         2        U+00E9
//   "\xE2\x80\xA8"     3        U+2028
//   "\xC0\xAF"         0                  1   (C0 starts no sequence)
//   "\xE0\x80\x80"     0                  1   (an overlong form: E0 takes A0-BF next)
//   "\xED\xA0\x80"     0                  1   (a surrogate: ED takes 80-9F next)
//   "\xE2\x82" at end  0                  2   (the maximal subpart, replaced as one)
//
// And the other way, a code point appended as its sequence: U+00E9 -> "\xC3\xA9".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace stackgen::sitecalc {

// The length of the sequence at s[i] (i < s.size()) and its code point, or 0 with `bad` set to the
// length of the maximal subpart that is not well-formed (at least 1).
inline std::size_t utf8_sequence(std::string_view s, std::size_t i, char32_t& cp, std::size_t& bad) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = b(i);
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF)
    n = 2;
  else if (lead == 0xE0)
    n = 3, lo = 0xA0;
  else if (lead >= 0xE1 && lead <= 0xEF)
    n = 3, hi = lead == 0xED ? 0x9F : 0xBF;
  else if (lead == 0xF0)
    n = 4, lo = 0x90;
  else if (lead >= 0xF1 && lead <= 0xF3)
    n = 4;
  else if (lead == 0xF4)
    n = 4, hi = 0x8F;
  if (n == 0) {
    bad = 1;
    return 0;
  }
  char32_t c = lead & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    const bool in_range = i + k < s.size() &&
                          (k == 1 ? b(i + k) >= lo && b(i + k) <= hi : b(i + k) >= 0x80 && b(i + k) <= 0xBF);
    if (!in_range) {
      bad = k;
      return 0;
    }
    c = (c << 6) | (b(i + k) & 0x3F);
  }
  cp = c;
  return n;
}

// Appends the UTF-8 sequence of `c` (at most U+10FFFF; the caller keeps surrogates out).
inline void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace stackgen::sitecalc
