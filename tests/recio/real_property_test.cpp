// The real field editor against a correctly rounded conversion (strtof) of the same first ten
// significant digits, on random fields: digits, points, exponents in every form, implied decimals,
// blanks, and digit strings up to the ten-digit limit and beyond.
//
// The editor is not correctly rounded by design: its two double multiplications may put a value that
// lies within double-precision error of a single-precision rounding midpoint on the other side of it,
// and its own underflow bound (1.4012984591045735e-45) reports values that strtof rounds up to 2^-149.
// Every disagreement must be one of those two; each is counted and classified.
//
// The number of strings and the seed come from the environment:
//   STACKGEN_REAL_PROPERTY_COUNT=100000000 STACKGEN_REAL_PROPERTY_SEED=1 build/recio_tests
//     --gtest_filter='RealProperty.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "recio/input_edit.h"

namespace recio {
namespace {

std::uint64_t env_or(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return (v != nullptr && *v != '\0') ? std::strtoull(v, nullptr, 10) : fallback;
}

// splitmix64: small, fast and the same on every platform.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
  bool chance(int percent) { return below(100) < percent; }

 private:
  std::uint64_t s_;
};

// One random field and the value it stands for, worked out from how it was built (not by scanning
// it): digits G with `scale` digits after the point (the fraction's length, or d without a point),
// times 10^exponent.
struct Sample {
  std::string text;
  int d = 0;
  bool negative = false;
  std::string significant;  // G without its leading zeros
  long b = 0;               // the value is 0.significant x 10^b
};

void append_exponent(Rng& g, Sample& s, long exponent, bool sign_form_allowed) {
  static constexpr char kLetters[] = "EeDdQq";
  const bool sign_form = sign_form_allowed && g.chance(25);
  if (!sign_form) s.text += kLetters[g.below(6)];
  if (exponent < 0) {
    s.text += '-';
  } else if (sign_form || g.chance(50)) {
    s.text += '+';
  }
  const int zeros = g.chance(20) ? g.between(1, 2) : 0;
  s.text.append(static_cast<std::size_t>(zeros), '0');
  s.text += std::to_string(std::labs(exponent));
}

// Builds a field from its digits and the place of the point (`point` < 0: no point, d implied) and,
// with an exponent part, the exponent that gives the value the decimal exponent `target_b`.
void build(Rng& g, Sample& s, const std::string& digits, int point, bool exponent_part, long target_b) {
  s.text.clear();
  if (g.chance(30)) s.text.append(static_cast<std::size_t>(g.between(1, 3)), ' ');
  s.negative = g.chance(40);
  if (s.negative) {
    s.text += '-';
  } else if (g.chance(15)) {
    s.text += '+';
  }
  int scale;
  if (point >= 0) {
    s.text.append(digits, 0, static_cast<std::size_t>(point));
    s.text += '.';
    s.text.append(digits, static_cast<std::size_t>(point));
    scale = static_cast<int>(digits.size()) - point;
  } else {
    s.text += digits;
    scale = s.d;
  }
  const std::size_t lead = digits.find_first_not_of('0');
  s.significant = lead == std::string::npos ? std::string() : digits.substr(lead);
  const long length = static_cast<long>(s.significant.size());
  long exponent = 0;
  if (exponent_part) {
    exponent = target_b - length + scale;
    // A sign alone starts the exponent only after a significant digit or the point (before them a
    // sign is the value's, and leading zeros are skipped).
    append_exponent(g, s, exponent, length > 0 || point >= 0);
  }
  s.b = length + exponent - scale;
  // Blanks anywhere after the first character are ignored.
  for (int k = g.chance(10) && !s.text.empty() ? g.between(1, 3) : 0; k > 0; --k)
    s.text.insert(static_cast<std::size_t>(g.between(1, static_cast<int>(s.text.size()))), 1, ' ');
  if (g.chance(20)) s.text.append(static_cast<std::size_t>(g.between(1, 3)), ' ');
}

void random_sample(Rng& g, Sample& s) {
  s.d = g.between(0, 6);
  std::string digits(static_cast<std::size_t>(g.chance(20) ? g.between(1, 3) : 0), '0');
  const int r = g.below(100);
  const int count = r < 3 ? 0 : r < 75 ? g.between(1, 10) : r < 93 ? g.between(11, 16) : g.between(17, 30);
  for (int k = 0; k < count; ++k)
    digits += static_cast<char>('0' + (k == 0 ? g.between(1, 9) : g.between(0, 9)));
  if (count > 0 && g.chance(10)) digits.append(static_cast<std::size_t>(g.between(1, 5)), '0');
  const int point = g.chance(75) ? g.between(0, static_cast<int>(digits.size())) : -1;
  build(g, s, digits, point, g.chance(65), g.chance(90) ? g.between(-48, 42) : g.between(-99, 99));
}

// A single-precision rounding midpoint written exactly in ten digits or fewer: between a single in
// [2^21, 2^33) and the next one (the half ulp is 2^-3 to 2^8, so at most three decimals).
void midpoint_sample(Rng& g, Sample& s) {
  const int e = g.between(21, 32);
  const std::uint32_t mantissa = static_cast<std::uint32_t>(g.next()) & 0x7FFFFF;
  const double f = std::ldexp(1.0 + std::ldexp(static_cast<double>(mantissa), -23), e);
  const double m = f + std::ldexp(1.0, e - 24);
  const auto thousandths = static_cast<std::uint64_t>(m * 1000.0);  // exact: m is a multiple of 1/8
  std::string digits = std::to_string(thousandths);
  int point = static_cast<int>(digits.size()) - 3;
  while (digits.back() == '0' && static_cast<int>(digits.size()) > point) digits.pop_back();
  s.d = static_cast<int>(digits.size()) - point;
  if (g.chance(30)) {
    build(g, s, digits, -1, false, 0);  // no point: the decimals are implied
  } else {
    const int shift = g.between(-2, 2);
    const int at = std::clamp(point - shift, 0, static_cast<int>(digits.size()));
    const long target = point;  // the value's b stays that of the midpoint
    build(g, s, digits, at, at != point, target);
    if (at == point) s.d = g.between(0, 6);  // a point is written: d has no effect
  }
}

// The first ten significant digits, correctly rounded by strtof.
float reference(const Sample& s) {
  std::string text = s.negative ? "-0." : "0.";
  text.append(s.significant, 0, 10);
  text += 'e';
  text += std::to_string(s.b);
  return std::strtof(text.c_str(), nullptr);
}

// The exact value of the first ten significant digits, to far better than double precision: x87
// extended arithmetic keeps 64 bits, and the powers of ten up to 10^27 are exact in it.
long double exact(const Sample& s) {
  static_assert(std::numeric_limits<long double>::digits >= 64);
  long double n = 0;
  int i = 0;
  for (; i < static_cast<int>(s.significant.size()) && i < 10; ++i) n = n * 10 + (s.significant[i] - '0');
  long q = s.b - i;
  long double p = 1;
  for (long k = 0; k < std::labs(q); ++k) p *= 10;
  return q < 0 ? n / p : n * p;
}

// A disagreement is explained by a midpoint when the two results are neighbours and the exact value
// lies within four units in the last place of a double of the midpoint between them: the editor's
// three roundings (N x 10^j, the nearest double to 10^(14h-56), their product) stay within 3 x 2^-53.
// Within 2^-60 (the accuracy of the extended reference) the value is the midpoint itself: a tie.
enum class Near { No, Midpoint, Tie };
Near near_midpoint(std::uint32_t a, std::uint32_t b, long double v) {
  a &= 0x7FFFFFFF;
  b &= 0x7FFFFFFF;
  if (a + 1 != b && b + 1 != a) return Near::No;
  const std::uint32_t lo = std::min(a, b);
  const long double low = std::bit_cast<float>(lo);
  const long double high = lo + 1 == 0x7F800000u ? std::ldexp(1.0L, 128) : std::bit_cast<float>(lo + 1);
  const long double mid = (low + high) / 2;
  const long double off = std::fabs(std::fabs(v) - mid);
  if (off <= std::ldexp(mid, -60)) return Near::Tie;
  return off <= std::ldexp(mid, -51) ? Near::Midpoint : Near::No;
}

enum Outcome {
  kAgree,
  kZero,
  kBothOutOfRange,
  kTie,
  kNearMidpoint,
  kUnderflowBound,
  kUnexplained,
  kOutcomes
};
constexpr const char* kOutcomeName[kOutcomes] = {
    "agree",      "zero", "out of range for both", "tie", "near a midpoint", "at the underflow bound",
    "unexplained"};

std::string hex(std::uint32_t v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(8, '0');
  for (int k = 7; k >= 0; --k, v >>= 4) out[static_cast<std::size_t>(k)] = kDigits[v & 15];
  return out;
}

// Compares the editor with the reference on one field; `why` describes a disagreement.
Outcome check(const Sample& s, std::string& why) {
  float got = 0;
  const FieldResult r = read_real(s.text, s.d, got);
  const std::uint32_t gb = std::bit_cast<std::uint32_t>(got);
  if (r.code == kInvalidChar) {
    why = "invalid character at " + std::to_string(r.offset);
    return kUnexplained;
  }
  if (s.significant.empty()) {
    why = "not +0.0";
    return r.code == 0 && gb == 0 ? kZero : kUnexplained;
  }
  const std::uint32_t wb = std::bit_cast<std::uint32_t>(reference(s));
  const std::uint32_t wmag = wb & 0x7FFFFFFF;
  const long double v = exact(s);
  if (r.code == 0 && gb == wb) return kAgree;
  if (r.code == kRealRange && (wmag == 0 || wmag == 0x7F800000)) return kBothOutOfRange;
  // An out-of-range result stands for the infinity or the zero it avoided.
  const std::uint32_t eb =
      r.code == 0 ? gb : (s.negative ? 0x80000000u : 0) | (std::fabs(v) > 1 ? 0x7F800000u : 0);
  why = (r.code == 0 ? "editor " + hex(gb) : std::string("176")) + ", strtof " + hex(wb);
  switch (near_midpoint(eb, wb, v)) {
    case Near::Tie:
      return kTie;
    case Near::Midpoint:
      return kNearMidpoint;
    case Near::No:
      break;
  }
  if (r.code == kRealRange && wmag == 1 && std::fabs(v) > std::ldexp(1.0L, -150)) return kUnderflowBound;
  return kUnexplained;
}

TEST(RealProperty, AgreesWithCorrectRoundingExceptNearMidpointsAndAtTheUnderflowBound) {
  const std::uint64_t count = env_or("STACKGEN_REAL_PROPERTY_COUNT", 1000000);
  const std::uint64_t seed = env_or("STACKGEN_REAL_PROPERTY_SEED", 20240501);
  Rng g(seed);
  Sample s;
  s.text.reserve(96);
  // Outcomes of the random fields and of the fields written as an exact midpoint, apart.
  std::uint64_t tally[2][kOutcomes] = {};
  std::vector<std::string> examples[2][kOutcomes];
  std::string why;
  for (std::uint64_t n = 0; n < count; ++n) {
    const bool tie = g.below(64) == 0;
    if (tie) {
      midpoint_sample(g, s);
    } else {
      random_sample(g, s);
    }
    const Outcome k = check(s, why);
    ++tally[tie][k];
    if (k >= kTie && examples[tie][k].size() < 4)
      examples[tie][k].push_back("|" + s.text + "| d=" + std::to_string(s.d) + ": " + why);
  }
  std::printf("%llu fields (seed %llu)\n", static_cast<unsigned long long>(count),
              static_cast<unsigned long long>(seed));
  for (int tie = 0; tie < 2; ++tie) {
    std::printf("  %s:", tie ? "written as an exact midpoint" : "random");
    for (int k = 0; k < kOutcomes; ++k)
      std::printf(" %llu %s%s", static_cast<unsigned long long>(tally[tie][k]), kOutcomeName[k],
                  k + 1 < kOutcomes ? "," : "\n");
    for (int k = kTie; k < kUnexplained; ++k)
      for (const std::string& e : examples[tie][k]) std::printf("    %s: %s\n", kOutcomeName[k], e.c_str());
    for (const std::string& e : examples[tie][kUnexplained]) ADD_FAILURE() << e;
  }
  EXPECT_EQ(tally[0][kUnexplained] + tally[1][kUnexplained], 0u);
}

}  // namespace
}  // namespace recio
