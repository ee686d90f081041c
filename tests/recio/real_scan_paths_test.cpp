// The short path of the real-field scan against the state table (scan_real against
// scan_real_by_states): the same scan, field for field, so that the unchanged conversion gets the same
// input. Every field up to 16 characters is also scanned where a record would hold it, after bytes of
// another field (scan_short reads the 32 bytes before the field's end), and must give what it gives
// alone. Sources of fields:
//
//   a table of fields for each test of the short path       the same value; a shape it is not made
//                                                             for left to the state table
//   every string of 0 to 6 characters over " 079.-+EeD"      all shapes, valid or not, near the path's
//                                                             edges (signs, zeros, letters, blanks)
//   2,000,000 random fields of the common shapes and their    up to 14 significant digits (past the
//   near misses                                               ten kept), 0 to 4 exponent digits
//   every piece of 1 to 14 bytes of the kept fuzz inputs      fuzz/corpus/read and fuzz/corpus/conversion
//
// each with d = 0 and d = 3 implied decimals. And the conversion: read_real (the short path and N as
// one integer) stores the same bits as the conversion did when it formed N from the state table's
// digit array in double arithmetic (kept below as it was), on the random fields.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "recio/input_edit.h"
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

// Characters a record may hold before a field: digits, signs, points, letters, blanks.
constexpr std::string_view kBefore = "0123456789.-+Ee 9-.E";

// The short path on `field` where a record would hold it: at the end of 32 bytes, the bytes before it
// taken from kBefore from `seed` on, so that they look like the end of another field.
bool scan_in_place(std::string_view field, int d, std::uint64_t seed, ShortScan& s) {
  char record[32];
  for (std::size_t k = 0; k < sizeof record; ++k) record[k] = kBefore[(seed + k * 7) % kBefore.size()];
  std::memcpy(record + sizeof record - field.size(), field.data(), field.size());
  return scan_short(record + sizeof record, static_cast<int>(field.size()), d, s);
}

bool same_short(const ShortScan& a, const ShortScan& b) {
  return a.negative == b.negative && a.count == b.count && a.kept == b.kept && a.n == b.n && a.b == b.b;
}

// Compares the two scans of `field` for both d, and the short path in place with it alone; returns
// false (after one failure message) on the first difference, so that a fault does not flood the log.
bool check(std::string_view field) {
  for (int d : {0, 3}) {
    const RealScan fast = scan_real(field, d);
    const RealScan table = scan_real_by_states(field, d);
    if (!same(fast, table)) {
      ADD_FAILURE() << "|" << field << "| d " << d << "\n  scan_real:           " << show(fast)
                    << "\n  scan_real_by_states: " << show(table);
      return false;
    }
    if (field.empty() || field.size() > 16) continue;
    ShortScan alone, in_place;
    const bool took = scan_short(field, d, alone);
    const std::uint64_t seed = std::hash<std::string_view>{}(field);
    if (scan_in_place(field, d, seed, in_place) != took || (took && !same_short(alone, in_place))) {
      ADD_FAILURE() << "|" << field << "| d " << d << ": in place after other bytes, the short path "
                    << (took ? "gives another scan" : "takes the field") << " (seed " << seed << ")";
      return false;
    }
  }
  return true;
}

// One field for each test of the short path: whether it takes the field (d = 3), and what the state
// table gives it either way (checked by check()).
struct PathCase {
  std::string_view field;
  bool short_path;
  const char* why;
};

constexpr PathCase kPathCases[] = {
    {"    41.303", true, "the layer file's F shape"},
    {" 1.346E-01", true, "the layer file's E shape"},
    {"    0.7855", true, "first significant digit after the point"},
    {"   -0.0500", true, "sign, zeros after the point, trailing zeros"},
    {"  +12.5   ", true, "plus sign, trailing blanks"},
    {"      1200", true, "no point: three implied decimals, trailing zeros dropped from N"},
    {"  1.5e+005", true, "lower-case letter, three exponent digits, plus sign"},
    {"    1.5E5 ", true, "exponent without a sign"},
    {"     5.E-2", true, "point right before the letter"},
    {"     .5E-2", true, "no integer digit"},
    {"0012345678", true, "leading zeros, the field's full width"},
    {"1234567890", true, "ten significant digits"},
    {"0000000.12345678", true, "16 characters, zeros before the point"},
    {"9", true, "one character"},
    {"1.000000000000", true, "trailing zeros past the tenth digit (count stops at ten)"},
    {"12345678901", false, "eleven significant digits"},
    {"1.234567891", true, "ten significant digits with the point inside"},
    {"12345.678901", false, "eleven digits around the point"},
    {"          ", false, "blank: zero"},
    {"    0.0000", false, "zeros only: zero"},
    {"   -0     ", false, "minus zero"},
    {"   1 2.5  ", false, "a blank inside"},
    {"   1.2.5  ", false, "two points"},
    {"  1.5E-0 1", false, "a blank in the exponent"},
    {"  1.5D-01 ", false, "exponent letter D"},
    {"  1.5Q-01 ", false, "exponent letter Q"},
    {"  1.5E-   ", false, "exponent sign without digits"},
    {"  1.5E    ", false, "letter without digits"},
    {" 1.5E-0001", false, "four exponent digits"},
    {"  1.5EE-01", false, "two letters"},
    {" 1.5E-01.5", false, "point after the letter"},
    {"   1.5E+-1", false, "two exponent signs"},
    {"     15-1 ", false, "sign after the digits (an exponent for the state table)"},
    {"   --1.5  ", false, "two signs"},
    {"   -+1.5  ", false, "two signs of either kind"},
    {"     -E5  ", false, "no mantissa digit"},
    {"     .E5  ", false, "only a point before the letter"},
    {"   E5     ", false, "letter first"},
    {"   1.5x   ", false, "invalid character"},
    {"    -INF  ", false, "infinity"},
    {"     NaN  ", false, "not a number"},
    {"   1.5-   ", false, "trailing sign"},
    {"1.2345678901234567", false, "wider than 16 characters"},
};

// What a user sees is the value scanned, not the path that scanned it: each field scans as the state
// table scans it. A shape the short path is not made for (short_path false) must be left to the state
// table; one it is made for may still take the general path (a slower build, a narrower short path).
TEST(RealScanPaths, EachFieldOfTheTableScansAsTheStateTable) {
  for (const PathCase& c : kPathCases) {
    ShortScan s;
    if (!c.short_path) {
      EXPECT_FALSE(scan_short(c.field, 3, s)) << "|" << c.field << "| " << c.why;
    }
    EXPECT_TRUE(check(c.field)) << c.why;
  }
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
  for (int i = 0; i < 2000000; ++i)
    if (!check(random_field(g))) return;
}

// The conversion as it was before N came as one integer: the first nine digits as an integer, then
// in double x 10 plus the tenth; steps 3 to 5 unchanged.
bool convert_from_digit_array(const RealScan& scan, float& out) {
  constexpr double kExact[14] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13};
  constexpr double kCoarse[7] = {1e-56, 1e-42, 1e-28, 1e-14, 1e0, 1e14, 1e28};
  int i = scan.count;
  while (i > 1 && scan.digits[i - 1] == 0) --i;
  if (scan.b < -45 || scan.b > 39) return false;
  std::int64_t first = 0;
  for (int k = 0; k < i && k < 9; ++k) first = first * 10 + scan.digits[k];
  double n = static_cast<double>(first);
  if (i == 10) n = n * 10.0 + scan.digits[9];
  const int q = static_cast<int>(scan.b) - i;
  const int h = (q + 56) / 14;
  double y = n * kExact[q + 56 - 14 * h];
  y = y * kCoarse[h];
  if (y > 3.4028235677973366e38) return false;
  if (y <= 1.4012984591045735e-45) return false;
  if (scan.negative) y = -y;
  out = static_cast<float>(y);
  return true;
}

TEST(RealScanPaths, RandomFieldsConvertAsFromTheStateTablesDigits) {
  std::mt19937_64 g(20261221);
  // Exponents over the whole range of a single and past it, so that steps 1 and 4 refuse some.
  std::uniform_int_distribution<int> exponent(-50, 42);
  int converted = 0;
  for (int i = 0; i < 1000000; ++i) {
    std::string field = random_field(g);
    if (i % 2 == 0) field = field.substr(0, field.find_first_of("EeDQ")) + "E" + std::to_string(exponent(g));
    for (int d : {0, 3}) {
      const RealScan table = scan_real_by_states(field, d);
      if (table.kind != RealScan::Number) continue;
      float before = 0, now = 0;
      const bool ok_before = convert_from_digit_array(table, before);
      const FieldResult r = read_real(field, d, now);
      if (r.code != (ok_before ? kStored : kRealRange) ||
          (ok_before && std::bit_cast<std::uint32_t>(now) != std::bit_cast<std::uint32_t>(before))) {
        ADD_FAILURE() << "|" << field << "| d " << d << ": read_real code " << r.code << " bits "
                      << std::bit_cast<std::uint32_t>(now) << ", from the digit array "
                      << (ok_before ? std::to_string(std::bit_cast<std::uint32_t>(before)) : "out of range");
        return;
      }
      converted += ok_before;
    }
  }
  EXPECT_GT(converted, 1000000);  // most fields are numbers in range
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
