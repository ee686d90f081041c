#include "recio/real_scan.h"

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

}  // namespace

RealScan scan_real(std::string_view field, int d) {
  RealScan r;
  ShortScan s;
  if (!scan_short(field, d, s)) {
    scan(field, d, r);
    return r;
  }
  r.kind = RealScan::Number;
  r.negative = s.negative;
  r.count = s.count;
  r.b = s.b;
  std::int64_t n = s.n;  // the kept digits, then the trailing zeros (already 0 in r.digits)
  for (int k = s.kept - 1; k >= 0; --k, n /= 10) r.digits[k] = static_cast<std::uint8_t>(n % 10);
  return r;
}

RealScan scan_real_by_states(std::string_view field, int d) {
  RealScan r;
  scan(field, d, r);
  return r;
}

}  // namespace recio
