// The short path of the real-field scan against the state table (scan_real against
// scan_real_by_states): the same scan, field for field, so that the unchanged conversion gets the same
// input. Three sources of fields:
//
//   every string of 0 to 6 characters over " 079.-+EeD"      all shapes, valid or not, near the path's
//                                                             edges (signs, zeros, letters, blanks)
//   random fields of the common shapes and their near misses  up to 14 significant digits (past the
//                                                             ten kept), 0 to 4 exponent digits
//   every piece of 1 to 14 bytes of the kept fuzz inputs      fuzz/corpus/read and fuzz/corpus/conversion
//
// each with d = 0 and d = 3 implied decimals.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "recio/real_scan.h"
#include "support/scratch_dir.h"

namespace recio {
namespace {

std::string show(const RealScan& r) {
  std::string s = "kind " + std::to_string(r.kind) + " neg " + std::to_string(r.negative) + " count " +
                  std::to_string(r.count) + " digits ";
  for (std::uint8_t d : r.digits) s += static_cast<char>('0' + d);
  return s + " b " + std::to_string(r.b) + " offset " + std::to_string(r.offset);
}

bool same(const RealScan& a, const RealScan& b) {
  if (a.kind != b.kind || a.negative != b.negative || a.count != b.count || a.b != b.b ||
      a.offset != b.offset)
    return false;
  for (int k = 0; k < RealScan::kMaxDigits; ++k)
    if (a.digits[k] != b.digits[k]) return false;
  return true;
}

// Compares the two scans of `field` for both d; returns false (after one failure message) on the first
// difference, so that a fault does not flood the log.
bool check(std::string_view field) {
  for (int d : {0, 3}) {
    const RealScan fast = scan_real(field, d);
    const RealScan table = scan_real_by_states(field, d);
    if (!same(fast, table)) {
      ADD_FAILURE() << "|" << field << "| d " << d << "\n  scan_real:           " << show(fast)
                    << "\n  scan_real_by_states: " << show(table);
      return false;
    }
  }
  return true;
}

TEST(RealScanPaths, EveryShortStringScansAsTheStateTable) {
  constexpr std::string_view kAlphabet = " 079.-+EeD";
  std::string s;
  long checked = 0;
  for (std::size_t len = 0; len <= 6; ++len) {
    std::size_t total = 1;
    for (std::size_t i = 0; i < len; ++i) total *= kAlphabet.size();
    s.assign(len, ' ');
    for (std::size_t code = 0; code < total; ++code) {
      std::size_t c = code;
      for (std::size_t i = 0; i < len; ++i, c /= kAlphabet.size()) s[i] = kAlphabet[c % kAlphabet.size()];
      if (!check(s)) return;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 1111111);  // 10^0 + 10^1 + ... + 10^6
}

// A field of the shapes the model file holds, `[-]ddd.ddd` and `[-]d.dddE-dd` right-justified in
// blanks, with now and then a change the short path must refuse or handle: a plus sign, a blank
// inside, leading zeros, zeros after the point, no point, a lower-case or other exponent letter, no
// exponent sign, 0 or 4 exponent digits, a trailing character.
std::string random_field(std::mt19937_64& g) {
  auto pick = [&](int n) { return static_cast<int>(g() % static_cast<std::uint64_t>(n)); };
  auto digits = [&](int n, bool nonzero_first) {
    std::string d;
    for (int i = 0; i < n; ++i)
      d += static_cast<char>('0' + (i == 0 && nonzero_first ? 1 + pick(9) : pick(10)));
    return d;
  };
  std::string f;
  const int sign = pick(8);
  if (sign == 0) f += '+';
  if (sign >= 5) f += '-';
  if (pick(6) == 0) f += std::string(static_cast<std::size_t>(1 + pick(3)), '0');
  f += digits(pick(8), pick(2) == 0);
  if (pick(8) != 0) {
    f += '.';
    if (pick(4) == 0) f += std::string(static_cast<std::size_t>(1 + pick(4)), '0');
    f += digits(pick(10), false);
  }
  if (pick(2) == 0) {
    static constexpr char kLetters[] = "EEEEEEeDQ";
    f += kLetters[pick(9)];
    const int s = pick(10);
    if (s < 5)
      f += '-';
    else if (s < 9)
      f += '+';
    f += digits(pick(10) == 0 ? 4 * pick(2) : 1 + pick(3), false);
  }
  if (pick(20) == 0) f.insert(static_cast<std::size_t>(pick(static_cast<int>(f.size()) + 1)), 1, ' ');
  if (pick(30) == 0) f += "x.-"[pick(3)];
  const int width = static_cast<int>(f.size()) + pick(5);
  f.insert(0, static_cast<std::size_t>(width) - f.size(), ' ');
  if (pick(5) == 0) f += std::string(static_cast<std::size_t>(pick(4)), ' ');
  return f;
}

TEST(RealScanPaths, RandomFieldsOfTheCommonShapesScanAsTheStateTable) {
  std::mt19937_64 g(20261220);
  for (int i = 0; i < 300000; ++i)
    if (!check(random_field(g))) return;
}

TEST(RealScanPaths, EveryPieceOfTheKeptFuzzInputsScansAsTheStateTable) {
  int files = 0;
  for (const char* corpus : {"read", "conversion"}) {
    const std::filesystem::path dir = std::filesystem::path(STACKGEN_SOURCE_DIR) / "fuzz" / "corpus" / corpus;
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      const std::string bytes = testing_support::read_file(entry.path().string());
      const std::string_view all(bytes);
      for (std::size_t at = 0; at < all.size(); ++at)
        for (std::size_t n = 1; n <= 14 && at + n <= all.size(); ++n)
          if (!check(all.substr(at, n))) return;
      ++files;
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace recio
