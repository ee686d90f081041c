// The real fields of the system (F8.2, F7.2, F6.2, F5.2 and 1P,E11.4) against the exactly rounded
// fields, on a sample of the float bit patterns: every 4099th pattern, and the floats next to the
// rounding midpoints. The whole range is the sweep's (tools/sweep.cpp, not run here).
//
// The digit procedure is not correctly rounded. With two decimals it differs from exact rounding
// for the floats nearest to 0.015 and 0.055 (and their negatives) alone; with 1P,E11.4 only for
// values within a few parts in 10^12 of a midpoint.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "../tools/exact_reference.h"
#include "recio/output_edit.h"

namespace recio {
namespace {

using exact_reference::Field;
using exact_reference::kFields;

std::uint32_t bits_of(float x) { return std::bit_cast<std::uint32_t>(x); }

// The two-decimal exceptions: the floats nearest to 0.015 and 0.055 lie below their midpoints by
// 3.4e-10 and 3.0e-10, less than the carry fix's margin of 4.8e-8 of a unit (4.8e-10).
const std::set<std::uint32_t> kTwoDecimalExceptions = {bits_of(0.015f), bits_of(-0.015f), bits_of(0.055f),
                                                       bits_of(-0.055f)};

// Edits values under every field and keeps those whose field differs from the exact one.
class Comparison {
 public:
  void check(std::uint32_t bits) {
    float x = std::bit_cast<float>(bits);
    if (!std::isfinite(x)) return;
    for (int f = 0; f < 5; ++f) {
      const Field& fd = kFields[f];
      char sys[16], exact[16];
      if (fd.e) {
        edit_e(sys, fd.w, fd.d, 1, x);
        exact_reference::e1_field(exact, fd.w, fd.d, x);
      } else {
        edit_f(sys, fd.w, fd.d, 0, x);
        exact_reference::f_field(exact, fd.w, fd.d, x);
      }
      if (std::memcmp(sys, exact, static_cast<std::size_t>(fd.w)) == 0) continue;
      if (differ_[f].insert(bits).second && differ_[f].size() <= 5) {
        shown_[f] += "  |" + std::string(sys, fd.w) + "| exact |" + std::string(exact, fd.w) + "|\n";
      }
    }
  }

  // Two-decimal fields differ only at the known exceptions, and every one of them that was
  // sampled is found (`all_sampled`: the sample holds them).
  void expect_two_decimal_exceptions(bool all_sampled) const {
    for (int f = 0; f < 4; ++f) {
      for (std::uint32_t b : differ_[f]) {
        EXPECT_TRUE(kTwoDecimalExceptions.count(b)) << kFields[f].name << " differs at " << b << "\n"
                                                    << shown_[f];
      }
      if (all_sampled) {
        EXPECT_EQ(differ_[f], kTwoDecimalExceptions) << kFields[f].name;
      }
    }
  }

  // 1P,E11.4 differs only within 1e-7 of a unit of the fifth digit from a midpoint, that is within
  // 1e-11 of the value: the carry fix (below a midpoint by less than 4.8e-8 of a unit) and
  // double-precision error in the scaling.
  void expect_e_near_midpoints() const {
    for (std::uint32_t b : differ_[4]) {
      float x = std::bit_cast<float>(b);
      int t = 4 - exact_reference::decimal_exponent(x);
      EXPECT_LT(exact_reference::midpoint_offset(x, t), 1000000u)  // 10^6 x 10^-13 of a unit
          << "1P,E11.4 differs away from a midpoint at " << b << "\n"
          << shown_[4];
    }
  }

 private:
  std::set<std::uint32_t> differ_[5];
  std::string shown_[5];
};

TEST(OutputSample, EveryFewThousandthPattern) {
  // 4099 is odd and no power of two: about 2000 patterns of each exponent, spread over the fraction.
  Comparison c;
  for (std::uint64_t b = 0; b < (1ull << 32); b += 4099) c.check(static_cast<std::uint32_t>(b));
  c.expect_two_decimal_exceptions(false);
  c.expect_e_near_midpoints();
}

// The floats next to a midpoint m (found through a double; only the candidates, not the verdict,
// depend on it): the nearest float and one on each side, with both signs.
void around(Comparison& c, double m) {
  std::uint32_t b = bits_of(static_cast<float>(m));
  for (std::uint32_t near : {b - 1, b, b + 1}) {
    c.check(near & 0x7FFFFFFF);
    c.check(near | 0x80000000);
  }
}

TEST(OutputSample, NextToMidpoints) {
  Comparison c;
  // Two decimals: (j + 1/2) / 100 for every j below 20000, then every 101st up to 99999.995.
  for (int j = 0; j < 10000000; j += j < 20000 ? 1 : 101) around(c, (j + 0.5) / 100.0);
  // Five significant digits: (n + 1/2) x 10^(e-4) for every 37th n of each exponent e of a float.
  for (int e = -45; e <= 38; ++e) {
    double unit = std::pow(10.0, e - 4);
    for (int n = 10000; n < 100000; n += 37) around(c, (n + 0.5) * unit);
  }
  c.expect_two_decimal_exceptions(true);
  c.expect_e_near_midpoints();
}

}  // namespace
}  // namespace recio
