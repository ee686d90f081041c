#include "recio/real_scan.h"

#include <bit>
#include <cstring>

namespace recio {
namespace {

enum class State : std::uint8_t { Lead, Integer, FractionStart, Fraction, ExpLetter, ExpSign, ExpDigits };

constexpr bool is_exponent_letter(char c) {
  return c == 'D' || c == 'E' || c == 'Q' || c == 'd' || c == 'e' || c == 'q';
}

constexpr char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// INF or NAN (either case) at `at`, followed only by blanks up to the end of the field.
bool special_is(std::string_view field, std::size_t at, const char* word) {
  if (field.size() - at < 3) return false;
  for (int k = 0; k < 3; ++k)
    if (upper(field[at + k]) != word[k]) return false;
  for (std::size_t k = at + 3; k < field.size(); ++k)
    if (field[k] != ' ') return false;
  return true;
}

// The scan fills `r` in place: the caller's one object is returned without a copy of the digits.
void scan(std::string_view field, int d, RealScan& r) {
  State state = State::Lead;
  bool point = false;
  bool integer_digits = false;   // a significant digit stood before the point
  std::int64_t significant = 0;  // significant digits seen, kept or dropped
  bool exp_negative = false;
  int exponent = 0;

  auto stop = [&r](RealScan::Kind kind, std::size_t at) {
    r.kind = kind;
    r.offset = static_cast<int>(at);
  };
  // A significant digit: the first ten take part in the value, later ones are dropped unrounded.
  // (`significant` counts them all; r.count is set from it at the end.)
  auto digit = [&](char c) {
    if (significant < RealScan::kMaxDigits) r.digits[significant] = static_cast<std::uint8_t>(c - '0');
    ++significant;
  };

  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c == ' ') continue;  // blanks are ignored in every state
    const bool is_digit = c >= '0' && c <= '9';
    switch (state) {
      case State::Lead:
        if (c == '+' || c == '0') continue;
        if (c == '-') {
          r.negative = true;
          continue;
        }
        if (c == '.') {
          point = true;
          state = State::FractionStart;
          continue;
        }
        if (is_digit) {  // 1 to 9: the first significant digit, an integer digit
          digit(c);
          integer_digits = true;
          ++r.b;
          state = State::Integer;
          continue;
        }
        if (is_exponent_letter(c)) {
          state = State::ExpLetter;
          continue;
        }
        if (upper(c) == 'I' || upper(c) == 'N') {
          const bool inf = special_is(field, i, "INF");
          if (!inf && !special_is(field, i, "NAN")) return stop(RealScan::Invalid, i);
          r.kind = inf ? RealScan::Infinity : RealScan::NotANumber;
          return;
        }
        return stop(RealScan::Invalid, i);

      case State::Integer:
        if (is_digit) {
          digit(c);
          ++r.b;  // every integer digit moves the point, the dropped ones too
          continue;
        }
        if (c == '.') {
          point = true;
          state = State::FractionStart;
          continue;
        }
        break;  // exponent letter, exponent sign or invalid: shared below

      case State::FractionStart:
        if (c == '0' && !integer_digits) {
          --r.b;  // a leading zero after the point moves the point
          continue;
        }
        [[fallthrough]];
      case State::Fraction:
        if (is_digit) {
          digit(c);
          state = State::Fraction;
          continue;
        }
        break;

      case State::ExpLetter:
        if (c == '0') continue;
        if (c == '+' || c == '-') {
          exp_negative = c == '-';
          state = State::ExpSign;
          continue;
        }
        if (is_digit) {
          exponent = c - '0';
          state = State::ExpDigits;
          continue;
        }
        return stop(RealScan::Invalid, i);

      case State::ExpSign:
        if (c == '0') continue;
        if (is_digit) {
          exponent = c - '0';
          state = State::ExpDigits;
          continue;
        }
        return stop(RealScan::Invalid, i);

      case State::ExpDigits:
        if (is_digit) {
          exponent = exponent * 10 + (c - '0');  // at most 4968 * 10 + 9 before the check
          if (exponent > RealScan::kMaxExponent) return stop(RealScan::ExponentRange, i);
          continue;
        }
        return stop(RealScan::Invalid, i);
    }

    // Integer, Fraction-start and Fraction share the way into the exponent.
    if (c == '+' || c == '-') {
      exp_negative = c == '-';
      state = State::ExpSign;
    } else if (is_exponent_letter(c)) {
      state = State::ExpLetter;
    } else {
      return stop(RealScan::Invalid, i);
    }
  }

  // End of field. Step 1: without a point, d implied decimals, applied before the exponent.
  if (!point) r.b -= d;
  // Step 2: the exponent with its sign (0 when a letter or sign had no digits).
  r.b += exp_negative ? -exponent : exponent;
  // Step 3: no significant digit is +0.0, even after a minus.
  r.count = static_cast<int>(significant < RealScan::kMaxDigits ? significant : RealScan::kMaxDigits);
  if (r.count == 0) {
    r.kind = RealScan::Zero;
    r.negative = false;
    return;
  }
  r.kind = RealScan::Number;
}

// The common shapes, `[-]ddd.ddd` and `[-]d.dddE+dd` after leading blanks and before trailing ones,
// in one tight pass that follows the state table's path for them step by step: leading zeros skipped,
// integer digits raising b, zeros between the point and the first significant digit lowering it, the
// first ten significant digits kept, an exponent of one to three digits after E or e and its sign.
// Anything else (a blank inside, a plus sign, another exponent letter, no digit, a fourth exponent
// digit, INF, an invalid character) returns false with `r` untouched, and the state table scans the
// field from its start.
bool scan_common(std::string_view field, int d, RealScan& r) {
  const char* p = field.data();
  const char* const end = p + field.size();
  // Leading blanks, eight at a time: the first byte that is not a blank is the lowest set byte of the
  // word exclusive-or eight blanks (on a little-endian machine; elsewhere byte by byte).
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      const std::uint64_t other = word ^ 0x2020202020202020u;
      if (other != 0) {
        p += std::countr_zero(other) / 8;
        break;
      }
      p += 8;
    }
  }
  while (p != end && *p == ' ') ++p;
  const bool negative = p != end && *p == '-';
  p += negative;

  // Significant digits: the first ten kept, later ones counted (index 10 takes what is dropped).
  std::uint8_t digits[RealScan::kMaxDigits + 1] = {};
  int significant = 0;  // at most the field's length, far below any overflow
  auto run_of_digits = [&] {
    for (; p != end; ++p) {
      const unsigned v = static_cast<unsigned char>(*p) - unsigned{'0'};
      if (v > 9) break;
      digits[significant < RealScan::kMaxDigits ? significant : RealScan::kMaxDigits] = static_cast<std::uint8_t>(v);
      ++significant;
    }
  };
  const char* const first = p;
  while (p != end && *p == '0') ++p;  // Lead: zeros before the first significant digit
  const char* const integer = p;
  run_of_digits();  // Integer: every digit raises b
  std::int64_t b = p - integer;
  bool point = false;
  if (p != end && *p == '.') {
    point = true;
    ++p;
    if (significant == 0) {  // Fraction-start: zeros before the first significant digit lower b
      const char* const zeros = p;
      while (p != end && *p == '0') ++p;
      b -= p - zeros;
    }
    run_of_digits();  // Fraction
  }
  if (p - first == point) return false;  // no digit at all (only a point, or nothing)

  int exponent = 0;
  bool exp_negative = false;
  if (p != end && (*p == 'E' || *p == 'e')) {
    ++p;
    if (p == end || (*p != '+' && *p != '-')) return false;
    exp_negative = *p == '-';
    ++p;
    const char* const exp_digits = p;
    for (; p != end; ++p) {
      const unsigned v = static_cast<unsigned char>(*p) - unsigned{'0'};
      if (v > 9) break;
      exponent = exponent * 10 + static_cast<int>(v);
      if (p - exp_digits == 3) return false;  // a fourth digit: the state table decides
    }
    if (p == exp_digits) return false;
  }
  while (p != end && *p == ' ') ++p;
  if (p != end) return false;

  // The end of the field, as in scan(): implied decimals, the exponent, no significant digit.
  if (!point) b -= d;
  b += exp_negative ? -exponent : exponent;
  r.b = b;
  if (significant == 0) {
    r.kind = RealScan::Zero;
    return true;
  }
  r.kind = RealScan::Number;
  r.negative = negative;
  r.count = significant < RealScan::kMaxDigits ? significant : RealScan::kMaxDigits;
  std::memcpy(r.digits, digits, RealScan::kMaxDigits);
  return true;
}

}  // namespace

RealScan scan_real(std::string_view field, int d) {
  RealScan r;
  if (!scan_common(field, d, r)) scan(field, d, r);
  return r;
}

RealScan scan_real_by_states(std::string_view field, int d) {
  RealScan r;
  scan(field, d, r);
  return r;
}

}  // namespace recio
