// The statements with the format as a template parameter (recio/unrolled.h) against the ordinary
// ones: the same bytes written and the same values stored (bit for bit), the same diagnostic, for
// the shapes a record takes, the formats the unrolled form covers and those it leaves to the
// ordinary statement.
#include "recio/unrolled.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "program/formats.h"
#include "read_fixture.h"
#include "support/scratch_dir.h"

namespace recio {
namespace {

using read_fixture::kUnit;
using read_fixture::UnitOnFile;

constexpr Site kAt{&stackgen::kMain, 192};
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kMinSub = std::numeric_limits<float>::denorm_min();

// Formats of the tests' own: a mix the unrolled WRITE covers (I, F, E runs of two kinds, gaps), E
// under other scale factors and decimals (edit_e_many's other paths), one that goes back (T: not
// ordered, the ordinary statement) and a READ of fields the short path does not take (I).
constexpr Format kMixed{"(I3, 2X, F6.2, 1P, 2(1X, E10.3), 0P, 2E12.4, 2P, E12.6)"};
constexpr Format kWideE{"(1P, 3E16.8)"};
constexpr Format kBack{"(T5, I1, T1, I2)"};
constexpr Format kIntsIn{"(T2, I5, T8, E10.3)"};

// Which statements unroll (the rest go to the ordinary statement).
using F = float;
using I = std::int32_t;
static_assert(unrolled_detail::write_unrolls<stackgen::kLayerOut, I, F, F, F, F>());
static_assert(unrolled_detail::write_unrolls<stackgen::kLayerOut, I, F>());
static_assert(unrolled_detail::write_unrolls<kMixed, I, F, F, F, F, F, F>());
static_assert(unrolled_detail::write_unrolls<kWideE, F, F, F>());
static_assert(!unrolled_detail::write_unrolls<kBack, I, I>());
static_assert(!unrolled_detail::write_unrolls<stackgen::kLayerOut, I, F, I>());
static_assert(!unrolled_detail::write_unrolls<stackgen::kText, std::string_view>());
static_assert(unrolled_detail::read_unrolls<stackgen::kLayerIn, F, F, F, F>());
static_assert(!unrolled_detail::read_unrolls<kIntsIn, I, F>());

// The bytes a list of statements writes to unit 98, run either way.
std::string written(const std::function<void(Io&, bool)>& statements, bool unrolled) {
  testing_support::ScratchDir dir;
  Io io(Console{});
  io.open(98, dir.file("out"), "unknown", kAt);
  statements(io, unrolled);
  io.close(98, kAt);
  io.end_run();
  return testing_support::read_file(dir.file("out"));
}

TEST(Unrolled, WritesTheBytesOfTheOrdinaryWrite) {
  auto statements = [](Io& io, bool u) {
    auto layer = [&](std::int32_t n, float a, float b, float c, float d) {
      u ? write<stackgen::kLayerOut>(io, 98, kAt, n, a, b, c, d)
        : write(io, 98, stackgen::kLayerOut, kAt, n, a, b, c, d);
    };
    layer(1, 10.0f, 250.0f, 1.8f, 0.02f);
    layer(9999, -0.0f, kInf, kNaN, 1e-40f);  // a group the four lanes leave
    layer(12345, 1e38f, -9.99995f, 0.0f, kMinSub);
    layer(-7, 9.99995e-5f, 99999.5f, -1.0f, 3.4028235e38f);
    u ? write<stackgen::kLayerOut>(io, 98, kAt, 2, 1.5f) : write(io, 98, stackgen::kLayerOut, kAt, 2, 1.5f);
    u ? write<stackgen::kPair1Out>(io, 98, kAt, 25, 3.5f) : write(io, 98, stackgen::kPair1Out, kAt, 25, 3.5f);
    u ? write<stackgen::kHalfspaceOut>(io, 98, kAt, 100.0f, 2.8f)
      : write(io, 98, stackgen::kHalfspaceOut, kAt, 100.0f, 2.8f);
    u ? write<kMixed>(io, 98, kAt, 42, -3.14159f, 0.5f, 7e-9f, 12.5f, -0.001f, 6.02e23f)
      : write(io, 98, kMixed, kAt, 42, -3.14159f, 0.5f, 7e-9f, 12.5f, -0.001f, 6.02e23f);
    u ? write<kWideE>(io, 98, kAt, 1.0f / 3, -2.0e-30f, 5.0f)
      : write(io, 98, kWideE, kAt, 1.0f / 3, -2.0e-30f, 5.0f);
    u ? write<kBack>(io, 98, kAt, 1, 2) : write(io, 98, kBack, kAt, 1, 2);
    u ? write<stackgen::kLayerOut>(io, 98, kAt, 3, 2.0f, 3)  // an integer under E: the ordinary statement
      : write(io, 98, stackgen::kLayerOut, kAt, 3, 2.0f, 3);
  };
  const std::string ordinary = written(statements, false);
  EXPECT_EQ(written(statements, true), ordinary);
  EXPECT_EQ(ordinary.substr(0, 55), "    1  1.0000E+01  2.5000E+02  1.8000E+00  2.0000E-02\r\n");
}

// The values a READ stores (their bits) and its diagnostic, run either way.
std::string read_layer(const std::string& record, bool unrolled, std::string& diagnostic) {
  UnitOnFile f(record + "\n");
  float v[4] = {-1, -1, -1, -1};
  diagnostic = f.diagnostic([&] {
    unrolled ? read<stackgen::kLayerIn>(f.io(), kUnit, f.site(), v[0], v[1], v[2], v[3])
             : read(f.io(), kUnit, stackgen::kLayerIn, f.site(), v[0], v[1], v[2], v[3]);
  });
  std::string bits;
  for (float x : v) bits += std::to_string(std::bit_cast<std::uint32_t>(x)) + " ";
  return bits + "| next " + f.next_record();
}

TEST(Unrolled, ReadsTheValuesOfTheOrdinaryRead) {
  const std::string layer(67, 'x');
  // clang-format off
  const std::string records[] = {
      layer + "    12.345     1.2345      2.345      45.67",
      layer + "    41.303     0.7855      2.055  1.346E-01",
      layer + "   -12.3459   -1.2345- 2.345E+00E     45.67",  // other characters in the 1X columns
      layer + " 1.234E-02    -0.0012 1.0E+05      -INF",     // INF: the state table
      layer + "     0.000 .5E3         +7.25  12345678901",  // zero, an eleventh digit
      layer + "  1 2 . 5     1.5D+02      nan          0",    // blanks inside, D, NaN
      layer + "      1234     1.2e-3     -.001E0      1E-45",  // implied decimals
      layer + "    12.345     1.2",                           // a short record
      layer + "    12.345",                                  // shorter
      "short",                                                // every field beyond the record
      layer + "    12.345    1.2x45",                        // 173 at the x
      layer + " 1.0E+39",                                    // 176
  };
  // clang-format on
  const std::size_t faults = 2;  // the last ones
  for (const std::string& record : records) {
    std::string unrolled_diagnostic, ordinary_diagnostic;
    EXPECT_EQ(read_layer(record, true, unrolled_diagnostic), read_layer(record, false, ordinary_diagnostic))
        << record;
    EXPECT_EQ(unrolled_diagnostic, ordinary_diagnostic) << record;
    EXPECT_EQ(unrolled_diagnostic.empty(), &record < &records[std::size(records) - faults]) << record;
  }
}

TEST(Unrolled, LeavesOtherReadsToTheOrdinaryRead) {
  // An integer item: no unrolled form; the statement is the ordinary one (the same values).
  for (const bool unrolled : {true, false}) {
    UnitOnFile f(" 12345 1.234E+01\n");
    std::int32_t n = 0;
    float x = 0;
    unrolled ? read<kIntsIn>(f.io(), kUnit, f.site(), n, x) : read(f.io(), kUnit, kIntsIn, f.site(), n, x);
    EXPECT_EQ(n, 12345);
    EXPECT_EQ(x, 12.34f);
  }
}

}  // namespace
}  // namespace recio
