// The output editors field by field (each field shown between bars, exactly), the digit procedure's
// digits and exponent, and WRITE statements through a real unit on a temporary file.
#include "recio/output_edit.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "program/formats.h"
#include "recio/digits.h"
#include "recio/observer.h"
#include "recio/statements.h"
#include "recio/units.h"
#include "support/scratch_dir.h"

namespace recio {
namespace {

// Runs one editor into a buffer with a guard byte on each side: the field between bars, or a note
// when the editor wrote outside its w positions.
std::string bars(int w, const std::function<void(char*)>& edit) {
  std::string buf(static_cast<std::size_t>(w) + 2, '#');
  edit(buf.data() + 1);
  if (buf.front() != '#' || buf.back() != '#') return "wrote outside the field";
  buf.front() = buf.back() = '|';
  return buf;
}
std::string F(int w, int d, float x) {
  return bars(w, [&](char* out) { edit_f(out, w, d, 0, x); });
}
std::string E(int w, int d, int k, float x) {
  return bars(w, [&](char* out) { edit_e(out, w, d, k, x); });
}
std::string I(int w, std::int32_t v) {
  return bars(w, [&](char* out) { edit_i(out, w, v); });
}

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kMinusNaN = std::copysign(kNaN, -1.0f);
const float kMaxFloat = std::numeric_limits<float>::max();       // 3.4028235e38
const float kMinNormal = std::numeric_limits<float>::min();      // 1.17549435e-38
const float kMinSub = std::numeric_limits<float>::denorm_min();  // 1.4e-45

TEST(EditF, RoundHalfUp) {
  // clang-format off
  EXPECT_EQ(F(8, 2, 3.5f),       "|    3.50|");
  EXPECT_EQ(F(8, 2, 99999.99f),  "|99999.99|");  // 99999.9921875
  EXPECT_EQ(F(5, 2, 3.456f),     "| 3.46|");
  EXPECT_EQ(F(5, 2, 2.675f),     "| 2.67|");     // 2.67499995..., below the midpoint
  EXPECT_EQ(F(5, 2, 0.125f),     "| 0.13|");     // exactly the midpoint: up
  EXPECT_EQ(F(5, 2, 0.025f),     "| 0.03|");     // 0.02500000037
  EXPECT_EQ(F(5, 2, 0.006f),     "| 0.01|");
  EXPECT_EQ(F(5, 2, -2.5f),      "|-2.50|");
  EXPECT_EQ(F(6, 2, 1.005f),     "|  1.00|");    // 1.00499999523
  EXPECT_EQ(F(7, 2, 0.5f),       "|   0.50|");
  EXPECT_EQ(F(7, 2, 1234.5f),    "|1234.50|");
  EXPECT_EQ(F(3, 2, 0.5f),       "|.50|");       // no room for the zero digit
  EXPECT_EQ(F(4, 2, -0.006f),    "|-.01|");
  EXPECT_EQ(F(5, 0, 2.5f),       "|   3.|");
  EXPECT_EQ(F(6, 3, 0.0625f),    "| 0.063|");
  EXPECT_EQ(F(8, 2, 9.995f),     "|    9.99|");  // 9.99499988...
  // clang-format on
}

TEST(EditF, Carrying) {
  // The values nearest 0.015 and 0.055 lie below their midpoints by less than the carry fix's margin.
  // clang-format off
  EXPECT_EQ(F(5, 2, 0.015f),     "| 0.02|");     // 0.01499999966
  EXPECT_EQ(F(5, 2, 0.055f),     "| 0.06|");     // 0.05499999970
  EXPECT_EQ(F(7, 2, -0.015f),    "|  -0.02|");
  EXPECT_EQ(F(5, 2, 9.999f),     "|10.00|");     // the carry of step 6 adds a digit before the point
  EXPECT_EQ(F(7, 2, 0.995f),     "|   1.00|");
  // More than 9 significant digits: the procedure stops at 9 and the rest are zeros.
  EXPECT_EQ(F(16, 2, 123456789012.0f), "| 123456791000.00|");  // 123456790528
  // clang-format on
}

TEST(EditF, RoundsToZero) {
  // clang-format off
  EXPECT_EQ(F(5, 2, 0.0f),       "| 0.00|");
  EXPECT_EQ(F(5, 2, -0.0f),      "| 0.00|");
  EXPECT_EQ(F(6, 2, -0.004f),    "|  0.00|");    // no minus sign when every digit shown is 0
  EXPECT_EQ(F(5, 2, 0.005f),     "| 0.00|");     // 0.0049999999: no digit, nothing to carry into
  EXPECT_EQ(F(5, 2, -0.005f),    "| 0.00|");
  EXPECT_EQ(F(3, 2, 0.0f),       "|.00|");
  EXPECT_EQ(F(5, 0, 0.4f),       "|   0.|");
  EXPECT_EQ(F(5, 0, -0.4f),      "|   0.|");
  // clang-format on
}

TEST(EditF, Subnormals) {
  // clang-format off
  EXPECT_EQ(F(5, 2, 1.0e-45f),   "| 0.00|");
  EXPECT_EQ(F(5, 2, -kMinSub),   "| 0.00|");
  EXPECT_EQ(F(8, 2, kMinNormal), "|    0.00|");
  // clang-format on
}

TEST(EditF, Asterisks) {
  // clang-format off
  EXPECT_EQ(F(8, 2, -99999.99f), "|********|");
  EXPECT_EQ(F(5, 2, 123.4f),     "|*****|");
  EXPECT_EQ(F(5, 2, 99.999f),    "|*****|");     // 100.00 after rounding
  EXPECT_EQ(F(4, 2, -1.0f),      "|****|");
  EXPECT_EQ(F(2, 1, 0.5f),       "|.5|");
  EXPECT_EQ(F(2, 1, -0.5f),      "|**|");
  EXPECT_EQ(F(8, 2, kMaxFloat),  "|********|");
  EXPECT_EQ(F(2, 1, 0.0f),       "|.0|");
  EXPECT_EQ(F(3, 2, -0.5f),      "|***|");
  // clang-format on
}

TEST(EditF, InfAndNaN) {
  // clang-format off
  EXPECT_EQ(F(8, 2, kInf),       "|Inf     |");
  EXPECT_EQ(F(8, 2, -kInf),      "|-Inf    |");
  EXPECT_EQ(F(8, 2, kNaN),       "|NaN     |");
  EXPECT_EQ(F(8, 2, kMinusNaN),  "|-NaN    |");
  EXPECT_EQ(F(3, 2, kInf),       "|Inf|");
  EXPECT_EQ(F(3, 2, -kInf),      "|***|");
  // clang-format on
}

TEST(EditE, ScaleFactorOne) {
  // clang-format off
  EXPECT_EQ(E(11, 4, 1, 10.0f),        "| 1.0000E+01|");
  EXPECT_EQ(E(11, 4, 1, 0.01f),        "| 1.0000E-02|");
  EXPECT_EQ(E(11, 4, 1, 250.0f),       "| 2.5000E+02|");
  EXPECT_EQ(E(11, 4, 1, 1.8f),         "| 1.8000E+00|");
  EXPECT_EQ(E(11, 4, 1, -2.5e-5f),     "|-2.5000E-05|");  // no room for a blank
  EXPECT_EQ(E(11, 4, 1, 9.99995f),     "| 1.0000E+01|");  // 9.9999504: carry into the exponent
  EXPECT_EQ(E(11, 4, 1, 99999.5f),     "| 1.0000E+05|");  // exactly the midpoint: up
  EXPECT_EQ(E(11, 4, 1, 0.00175055f),  "| 1.7506E-03|");  // 0.0017505499999970, within the margin
  EXPECT_EQ(E(11, 4, 1, kMaxFloat),    "| 3.4028E+38|");
  EXPECT_EQ(E(11, 4, 1, 0.0f),         "| 0.0000E+00|");
  EXPECT_EQ(E(11, 4, 1, -0.0f),        "| 0.0000E+00|");
  // clang-format on
}

TEST(EditE, Subnormals) {
  // clang-format off
  EXPECT_EQ(E(11, 4, 1, kMinSub),      "| 1.4013E-45|");
  EXPECT_EQ(E(11, 4, 1, -kMinSub),     "|-1.4013E-45|");
  EXPECT_EQ(E(11, 4, 1, 1.0e-40f),     "| 9.9999E-41|");  // 9.99994610e-41
  EXPECT_EQ(E(11, 4, 1, kMinNormal),   "| 1.1755E-38|");
  // clang-format on
}

TEST(EditE, OtherScaleFactors) {
  // clang-format off
  EXPECT_EQ(E(11, 4, 0, 12.34f),       "| 0.1234E+02|");
  EXPECT_EQ(E(11, 4, 0, 0.5f),         "| 0.5000E+00|");
  EXPECT_EQ(E(10, 4, 0, -0.5f),        "|-.5000E+00|");   // the zero digit only when a position is free
  EXPECT_EQ(E(11, 4, 0, 9.99995f),     "| 0.1000E+02|");
  EXPECT_EQ(E(11, 4, -1, 12.34f),      "| 0.0123E+03|");
  EXPECT_EQ(E(11, 4, 2, 12.34f),       "| 12.340E+00|");
  EXPECT_EQ(E(11, 4, -4, 12.34f),      "|***********|");  // no digit left to show
  EXPECT_EQ(E(11, 4, 6, 12.34f),       "|***********|");
  // clang-format on
}

TEST(EditE, ZerosAndAsterisks) {
  // clang-format off
  EXPECT_EQ(E(9, 4, 1, 0.0f),          "|.0000E+00|");    // the mantissa part is exactly d + 1 wide
  EXPECT_EQ(E(8, 4, 1, 0.0f),          "|********|");     // narrower than d + 1
  EXPECT_EQ(E(10, 4, 1, -1.0f),        "|**********|");
  EXPECT_EQ(E(10, 4, 1, 1.0f),         "|1.0000E+00|");
  EXPECT_EQ(E(3, 1, 1, 1.0f),          "|***|");
  EXPECT_EQ(E(11, 4, 1, -kInf),        "|-Inf       |");
  EXPECT_EQ(E(11, 4, 1, kNaN),         "|NaN        |");
  EXPECT_EQ(E(3, 1, 1, kInf),          "|Inf|");
  // clang-format on
}

TEST(EditE, CarryThroughAllNines) {
  // The carry fix meets digits that are all 9: 1 and zeros one place of exponent up. 9995000 is a
  // midpoint whose sum in step 6 falls just short of 1; 9.49999997e-27 lies just below 9.5e-27.
  // clang-format off
  EXPECT_EQ(E(9, 2, 1, 9995000.0f),                           "| 1.00E+07|");
  EXPECT_EQ(E(7, 0, 1, std::bit_cast<float>(0x143c2ab9u)),    "| 1.E-26|");
  // clang-format on
}

TEST(EditE, ThreeDigitExponents) {
  // Reached only with a large scale factor: 60P E70.60 of 1.4e-45 has the exponent -44 - 60.
  std::string field = E(70, 60, 60, kMinSub);
  EXPECT_EQ(field.substr(0, 14), "|    140129846");  // 9 digits, then zeros
  EXPECT_EQ(field.substr(58), "0000000.0-104|");
  // clang-format off
  EXPECT_EQ(E(70, 60, 60, -kMaxFloat).substr(0, 14), "|   -340282347");
  // clang-format on
}

TEST(EditI, Renderings) {
  // clang-format off
  EXPECT_EQ(I(5, 25),        "|   25|");
  EXPECT_EQ(I(5, 123456),    "|*****|");
  EXPECT_EQ(I(5, -12345),    "|*****|");
  EXPECT_EQ(I(5, -1234),     "|-1234|");
  EXPECT_EQ(I(4, -1),        "|  -1|");
  EXPECT_EQ(I(4, 0),         "|   0|");
  EXPECT_EQ(I(1, 0),         "|0|");
  EXPECT_EQ(I(1, -1),        "|*|");
  EXPECT_EQ(I(11, INT_MIN),  "|-2147483648|");
  EXPECT_EQ(I(10, INT_MIN),  "|**********|");
  EXPECT_EQ(I(10, INT_MAX),  "|2147483647|");
  // clang-format on
}

// Every integer from -120000 to 120000 and the extremes, in every width from 1 to 12, against its
// decimal text right-justified (or w asterisks): the 4-byte word of 0 to 9999 in 4 to 8 positions
// and the editor of any integer.
TEST(EditI, EveryWidthAsDecimalText) {
  std::vector<std::int32_t> values;
  for (std::int32_t v = -120000; v <= 120000; ++v) values.push_back(v);
  for (std::int32_t v : {INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1, 99999999, 100000000, -99999999})
    values.push_back(v);
  for (int w = 1; w <= 12; ++w) {
    for (std::int32_t v : values) {
      const std::string text = std::to_string(v);
      const std::string expected =
          "|" +
          (text.size() > static_cast<std::size_t>(w)
               ? std::string(static_cast<std::size_t>(w), '*')
               : std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text) +
          "|";
      const std::string field = I(w, v);
      if (field != expected) {
        ASSERT_EQ(field, expected) << "I" << w << " of " << v;
      }
    }
  }
}

TEST(Digits, StepByStep) {
  struct Case {
    float x;
    DigitEdit edit;
    int d, k;
    const char* digits;
    int e;
  };
  const Case cases[] = {
      // clang-format off
      {3.456f,            DigitEdit::F, 2, 0, "346",       1},
      {2.675f,            DigitEdit::F, 2, 0, "267",       1},
      {0.015f,            DigitEdit::F, 2, 0, "2",        -1},   // carry fix
      {0.005f,            DigitEdit::F, 2, 0, "",         -2},   // no digit
      {0.006f,            DigitEdit::F, 2, 0, "1",        -1},   // step 6 carries: one digit more
      {1.0e-45f,          DigitEdit::F, 2, 0, "",        -44},
      {123456789012.0f,   DigitEdit::F, 2, 0, "123456791", 12},  // at most 9 digits
      {250.0f,            DigitEdit::E, 4, 1, "25000",     3},
      {9.99995f,          DigitEdit::E, 4, 1, "10000",     2},   // step 6 carries: as many digits
      {kMaxFloat,         DigitEdit::E, 4, 1, "34028",    39},
      {-kMinSub,          DigitEdit::E, 4, 1, "14013",   -44},   // subnormal: b from x times 2^25
      {12.34f,            DigitEdit::E, 4, 0, "1234",      2},
      // clang-format on
  };
  for (const Case& c : cases) {
    DigitString ds = digits(c.x, c.edit, c.d, c.k);
    EXPECT_EQ(std::string(ds.digit, ds.n), c.digits) << c.x;
    EXPECT_EQ(ds.e, c.e) << c.x;
  }
}

// The editor of several E fields of one record against edit_e field by field: the program's 1P,E11.4
// and other widths, decimals and scale factors, on groups of 1 to 17 values (groups of four and a
// rest of 1 to 3) mixing ordinary values with zeros, Inf, NaN, subnormals, values that carry
// and values too wide.
TEST(EditEMany, EveryFieldAsEditE) {
  struct Kind {
    int w, d, k;
  };
  const Kind kinds[] = {{11, 4, 1},  {10, 3, 1}, {9, 2, 1},  {7, 0, 1}, {11, 4, 0},
                        {12, 4, -2}, {8, 4, 1},  {12, 8, 1}, {6, 4, 1}, {70, 60, 60}};
  const float specials[] = {
      0.0f,     -0.0f,       kInf,       -kInf,           kNaN,   kMinusNaN, kMaxFloat, kMinNormal, -kMinSub,
      9.99995f, 0.00175055f, 9995000.0f, 9.49999997e-27f, 1e-40f, -1e20f};
  std::mt19937 g(7);
  for (const Kind& kind : kinds) {
    for (int round = 0; round < 400; ++round) {
      const int count = 1 + round % 17;
      std::vector<float> x(static_cast<std::size_t>(count));
      for (float& v : x) {
        const std::uint32_t r = static_cast<std::uint32_t>(g());
        v = r % 5 == 0 ? specials[r / 5 % std::size(specials)]
                       : std::bit_cast<float>(static_cast<std::uint32_t>(g()));
      }
      const std::size_t w = static_cast<std::size_t>(kind.w);
      std::string many(w * x.size(), '#');
      std::string one(w * x.size(), '#');
      std::vector<char*> outs;
      for (std::size_t i = 0; i < x.size(); ++i) {
        outs.push_back(many.data() + i * w);
        edit_e(one.data() + i * w, kind.w, kind.d, kind.k, x[i]);
      }
      edit_e_many(outs.data(), count, kind.w, kind.d, kind.k, x.data());
      ASSERT_EQ(many, one) << "E" << kind.w << "." << kind.d << " scale " << kind.k << ", " << count
                           << " values";
    }
  }
}

// The field of x when edit_e_many edits it in lane `lane` of a group of four ordinary values (the other
// three 1.5, -2.5e-7 and 3.0e20), between bars; each of the four fields must lie within its own w
// positions.
std::string E_in_group(int w, int d, int k, float x, int lane) {
  float xs[4] = {1.5f, -2.5e-7f, 3.0e20f, 1.5f};
  xs[lane] = x;
  const std::size_t width = static_cast<std::size_t>(w) + 2;
  std::string buf(4 * width, '#');
  char* outs[4];
  for (int j = 0; j < 4; ++j) outs[j] = buf.data() + static_cast<std::size_t>(j) * width + 1;
  edit_e_many(outs, 4, w, d, k, xs);
  for (int j = 0; j < 4; ++j) {
    if (buf[static_cast<std::size_t>(j) * width] != '#' ||
        buf[static_cast<std::size_t>(j + 1) * width - 1] != '#')
      return "wrote outside the field";
  }
  return "|" + buf.substr(static_cast<std::size_t>(lane) * width + 1, static_cast<std::size_t>(w)) + "|";
}

// The scenarios of the E fields through the editor of several fields, the value in each lane of a group
// of four: the same field as edit_e writes alone.
TEST(EditEMany, ScenariosInEveryLane) {
  struct Case {
    int w, d, k;
    float x;
    const char* field;
  };
  const Case cases[] = {
      // clang-format off
      {11, 4, 1,  41.303f,                             "| 4.1303E+01|"},
      {11, 4, 1,  -41.303f,                            "|-4.1303E+01|"},   // the sign in the blank's place
      {11, 4, 1,  9.99995f,                            "| 1.0000E+01|"},   // step 6 carries into the exponent
      {11, 4, 1,  -9.99995f,                           "|-1.0000E+01|"},
      {11, 4, 1,  99999.5f,                            "| 1.0000E+05|"},   // exactly a midpoint: up
      {11, 4, 1,  0.00175055f,                         "| 1.7506E-03|"},   // the carry fix
      {11, 4, 1,  0.0999999f,                          "| 1.0000E-01|"},   // rounds up to the next exponent
      {11, 4, 1,  0.09999f,                            "| 9.9990E-02|"},
      {11, 4, 1,  1.0f,                                "| 1.0000E+00|"},   // exponent 0: E+00
      {11, 4, 1,  kMaxFloat,                           "| 3.4028E+38|"},   // the largest exponent
      {11, 4, 1,  -kMaxFloat,                          "|-3.4028E+38|"},
      {11, 4, 1,  kMinNormal,                          "| 1.1755E-38|"},
      {11, 4, 1,  1.0e-40f,                            "| 9.9999E-41|"},   // subnormal
      {11, 4, 1,  kMinSub,                             "| 1.4013E-45|"},   // the smallest exponent
      {11, 4, 1,  -kMinSub,                            "|-1.4013E-45|"},
      {11, 4, 1,  0.0f,                                "| 0.0000E+00|"},   // not ordinary: one by one
      {11, 4, 1,  -kInf,                               "|-Inf       |"},
      {15, 4, 1,  -41.303f,                            "|    -4.1303E+01|"},  // blanks before the word
      {20, 4, 1,  250.0f,                              "|          2.5000E+02|"},  // more than 8 of them
      {10, 4, 1,  41.303f,                             "|4.1303E+01|"},    // no position for a sign
      {10, 4, 1,  -41.303f,                            "|**********|"},
      {9,  4, 1,  41.303f,                             "|*********|"},
      {8,  1, 1,  -0.25f,                              "|-2.5E-01|"},      // the shortest word
      {12, 5, 1,  3.14159265f,                         "| 3.14159E+00|"},  // the longest word
      {12, 6, 1,  3.14159265f,                         "|3.141593E+00|"},  // digits one by one
      {13, 8, 1,  -3.14159265f,                        "|*************|"},
      {15, 8, 1,  -3.14159265f,                        "|-3.14159274E+00|"},  // 9 digits
      {9,  2, 1,  9995000.0f,                          "| 1.00E+07|"},     // carry through all nines
      {7,  0, 1,  std::bit_cast<float>(0x143c2ab9u),   "| 1.E-26|"},
      {11, 4, 0,  12.34f,                              "| 0.1234E+02|"},   // other scale factors
      {11, 4, -1, 12.34f,                              "| 0.0123E+03|"},
      {11, 4, 2,  12.34f,                              "| 12.340E+00|"},
      {11, 4, -4, 12.34f,                              "|***********|"},
      {70, 60, 60, kMinSub,                            ""},                // three-digit exponent
      // clang-format on
  };
  for (const Case& c : cases) {
    const std::string alone = E(c.w, c.d, c.k, c.x);
    if (*c.field != '\0') {
      EXPECT_EQ(alone, c.field) << c.x;
    }
    for (int lane = 0; lane < 4; ++lane) {
      EXPECT_EQ(E_in_group(c.w, c.d, c.k, c.x, lane), alone)
          << "E" << c.w << "." << c.d << " scale " << c.k << " of " << c.x << " in lane " << lane;
    }
  }
}

std::uint64_t env_or(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return (v != nullptr && *v != '\0') ? std::strtoull(v, nullptr, 10) : fallback;
}

// Random bit patterns in groups of four through edit_e_many against edit_e value by value: the
// program's 1P,E11.4 on 4,000,000 values, and 400,000 for each other kind of field (every digit count
// of the four-lane procedure, scale factors 1, 0 and below, blanks before the word, no position for
// the sign). One bit pattern in 64 is a zero, an Inf or a NaN, which sends the rest of its group to
// the editor of single values. STACKGEN_EDIT_E_COUNT sets the count of 1P,E11.4.
TEST(EditEMany, RandomBitPatternsAsEditE) {
  struct Kind {
    int w, d, k;
    std::uint64_t count;
  };
  const std::uint64_t main_count = env_or("STACKGEN_EDIT_E_COUNT", 4000000);
  const Kind kinds[] = {{11, 4, 1, main_count}, {8, 1, 1, 400000},  {9, 2, 1, 400000},  {10, 3, 1, 400000},
                        {12, 5, 1, 400000},     {13, 6, 1, 400000}, {14, 7, 1, 400000}, {15, 8, 1, 400000},
                        {7, 0, 1, 400000},      {18, 4, 1, 400000}, {10, 4, 1, 400000}, {11, 4, 0, 400000},
                        {12, 4, -2, 400000},    {11, 9, 0, 400000}};
  std::mt19937_64 g(20261220);
  for (const Kind& kind : kinds) {
    const std::size_t w = static_cast<std::size_t>(kind.w);
    std::string many(4 * w, '#');
    std::string one(4 * w, '#');
    char* outs[4];
    for (std::size_t j = 0; j < 4; ++j) outs[j] = many.data() + j * w;
    for (std::uint64_t n = 0; n < kind.count; n += 4) {
      const std::uint64_t r = g();
      float x[4];
      for (int j = 0; j < 4; ++j) {
        std::uint32_t bits =
            static_cast<std::uint32_t>(r >> (16 * j)) << 16 | static_cast<std::uint32_t>(g());
        if ((bits & 63) == 0) bits = (bits & 0x80000000u) | ((bits >> 6 & 1) != 0 ? 0x7F800000u : 0u);
        x[j] = std::bit_cast<float>(bits);
        edit_e(one.data() + static_cast<std::size_t>(j) * w, kind.w, kind.d, kind.k, x[j]);
      }
      edit_e_many(outs, 4, kind.w, kind.d, kind.k, x);
      if (many != one) {
        ASSERT_EQ(many, one) << "E" << kind.w << "." << kind.d << " scale " << kind.k << " of bit patterns "
                             << std::hex << std::bit_cast<std::uint32_t>(x[0]) << " "
                             << std::bit_cast<std::uint32_t>(x[1]) << " "
                             << std::bit_cast<std::uint32_t>(x[2]) << " "
                             << std::bit_cast<std::uint32_t>(x[3]);
      }
    }
  }
}

// The digit procedure four values at a time against one value at a time, for every digit count n of
// an E field (1 to 9, with scale factors 1, 0 and below): the same digits, count and exponent, and
// '0' beyond the digits produced up to the eighth. Random finite nonzero bit patterns, normal and subnormal.
TEST(Digits, FourAtATimeAsOneByOne) {
  struct Kind {
    int d, k;
  };
  const Kind kinds[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1},  {4, 1}, {5, 1},  {6, 1},
                        {7, 1}, {8, 1}, {4, 0}, {4, -2}, {9, 0}, {12, 1}, {12, -3}};
  std::mt19937 g(11);
  for (const Kind& kind : kinds) {
    for (int round = 0; round < 50000; ++round) {
      float x[4];
      for (float& v : x) {
        std::uint32_t bits = static_cast<std::uint32_t>(g());
        if (round % 8 == 0) bits &= 0x807FFFFFu;  // subnormal
        if ((bits & 0x7FFFFFFFu) == 0 || (bits & 0x7F800000u) == 0x7F800000u) bits = 0x3F800000u;
        v = std::bit_cast<float>(bits);
      }
      DigitString four[4];
      digits_e(x, 4, kind.d, kind.k, four);
      for (int l = 0; l < 4; ++l) {
        const DigitString one = digits(x[l], DigitEdit::E, kind.d, kind.k);
        std::string expected(one.digit, static_cast<std::size_t>(one.n));
        if (one.n < 8) expected.resize(8, '0');
        ASSERT_EQ(std::string(four[l].digit, std::max(one.n, 8)), expected)
            << "d " << kind.d << " k " << kind.k << " bits " << std::hex
            << std::bit_cast<std::uint32_t>(x[l]);
        ASSERT_EQ(four[l].n, one.n);
        ASSERT_EQ(four[l].e, one.e) << std::hex << std::bit_cast<std::uint32_t>(x[l]);
      }
    }
  }
}

// WRITE statements through unit 98 on a temporary file: the bytes of the file after CLOSE.
constexpr const Procedure& kTest = stackgen::kMain;
constexpr Site kAt{&kTest, 42};

class WriteStatement : public ::testing::Test {
 protected:
  WriteStatement() : io_(Console{}) { io_.open(98, path_, "unknown", kAt); }
  ~WriteStatement() override { io_.end_run(); }
  std::string written() {
    io_.close(98, kAt);
    return testing_support::read_file(path_);
  }

  testing_support::ScratchDir dir_;
  std::string path_ = dir_.file("out.txt");
  Io io_;
};

using stackgen::kText;

TEST_F(WriteStatement, LayerLine) {
  write(io_, 98, stackgen::kLayerOut, kAt, 1, 10.0f, 250.0f, 1.8f, 0.02f);
  // The next statement starts again with scale factor 0.
  write(io_, 98, Format{"(E11.4)"}, kAt, 12.34f);
  const std::string line = "    1  1.0000E+01  2.5000E+02  1.8000E+00  2.0000E-02";
  EXPECT_EQ(line.size(), 53u);
  EXPECT_EQ(written(), line + "\r\n" + " 0.1234E+02\r\n");
}

TEST_F(WriteStatement, Texts) {
  const std::string title = "abc" + std::string(77, ' ');
  write(io_, 98, stackgen::kExplanation, kAt, std::string_view("ab"), std::string_view("cd"),
        std::string_view("ef"));
  write(io_, 98, kText, kAt, std::string_view());
  write(io_, 98, kText, kAt, std::string_view(title));
  write(io_, 98, stackgen::kHalfspaceNoteOut, kAt, std::string_view(), std::string_view("x"));
  EXPECT_EQ(written(), "ab  cdef\r\n\r\n" + title + "\r\n" + "  x\r\n");
}

TEST_F(WriteStatement, PositionsAndOpenRecords) {
  write(io_, 98, stackgen::kPromptOut, kAt, std::string_view("name: "));
  write(io_, 98, kText, kAt, std::string_view("answer"));  // continues the open record
  write(io_, 98, Format{"(I1, 3X, I1, 4X)"}, kAt, 1, 2);   // X after the last field adds nothing
  write(io_, 98, Format{"(T5, I1, T1, I2)"}, kAt, 1, 2);
  write(io_, 98, stackgen::kHalfspaceOut, kAt, 0.015f, -2.5f);
  EXPECT_EQ(written(), "name: answer\r\n1   2\r\n 2  1\r\n  0.02 -2.50\r\n");
}

TEST_F(WriteStatement, Reversion) {
  // Items beyond the format's end: a new record from the last top-level group, 1P still in force.
  write(io_, 98, Format{"(I2, 1P, 2(1X, E9.2))"}, kAt, 1, 2.0f, 3.0f, 4.0f, 50.0f, 0.5f);
  write(io_, 98, Format{"(I2)"}, kAt, 7, 8);
  EXPECT_EQ(written(), " 1  2.00E+00  3.00E+00\r\n  4.00E+00  5.00E+01\r\n  5.00E-01\r\n 7\r\n 8\r\n");
}

TEST_F(WriteStatement, MismatchedItemsShowAsterisks) {
  write(io_, 98, Format{"(I3, 1X, F4.1, 1X, A, 1X, E9.2)"}, kAt, 1.0f, 2, 3, std::string_view("t"));
  write(io_, 98, Format{"(I2)"}, kAt);  // no item: an empty record
  EXPECT_EQ(written(), "*** **** **** *********\r\n\r\n");
}

// An observer that does nothing: attached, it makes every statement walk its format.
class Silent final : public Observer {
 public:
  void record_read(int, std::string_view, std::int64_t, std::string_view, const Site&, bool) override {}
  void field_seen(std::size_t, std::size_t, std::size_t, std::string_view) override {}
  void field_stored(std::size_t, const Observed&) override {}
  void list_ended(std::size_t, bool) override {}
  void field_written(std::size_t, const Observed&, int, int, std::string_view) override {}
  void record_written(int, std::string_view, std::string_view, const Site&) override {}
};

// Without an observer a statement takes the format's layout where it applies; with one it walks the
// format. Both must write the same bytes for every shape of statement: the program's formats, open
// records, positions that go back, empty texts, mismatched items, reversion, runs of E fields of one
// kind and of mixed kinds.
TEST_F(WriteStatement, LaidOutAndWalkedWriteTheSameRecords) {
  auto statements = [](Io& io) {
    const std::string comment = "! a comment" + std::string(69, ' ');
    write(io, 98, stackgen::kLayerOut, kAt, 1, 10.0f, 250.0f, 1.8f, 0.02f);
    write(io, 98, stackgen::kLayerOut, kAt, 9999, -0.0f, kInf, kNaN, 1e-40f);
    write(io, 98, stackgen::kLayerOut, kAt, 12345, 1e38f, -9.99995f, 0.0f, kMinSub);
    write(io, 98, stackgen::kLayerOut, kAt, 2, 1.5f);  // fewer items than fields
    write(io, 98, stackgen::kText, kAt, std::string_view(comment));
    write(io, 98, stackgen::kText, kAt, std::string_view());
    write(io, 98, stackgen::kPromptOut, kAt, std::string_view("name: "));
    write(io, 98, stackgen::kText, kAt, std::string_view("answer"));
    write(io, 98, stackgen::kExplanation, kAt, std::string_view("!"), std::string_view("ab"),
          std::string_view("c"));
    write(io, 98, stackgen::kHalfspaceNoteOut, kAt, std::string_view(), std::string_view("x"));
    write(io, 98, stackgen::kPair1Out, kAt, 25, 3.5f);
    write(io, 98, stackgen::kParam2Out, kAt, 0.5f);
    write(io, 98, stackgen::kLayerIndexPair, kAt, 4, 30.0f);
    write(io, 98, stackgen::kLayerCountOut, kAt, 3);
    write(io, 98, stackgen::kHalfspaceOut, kAt, 100.0f, 2.8f);
    write(io, 98, Format{"(T5, I1, T1, I2)"}, kAt, 1, 2);
    write(io, 98, Format{"(I1, 3X, I1, 4X, $)"}, kAt, 1, 2);
    write(io, 98, Format{"(I1, $, 1X, I1)"}, kAt, 7);  // $ after the last item's field
    write(io, 98, Format{"(I1, $, 1X, I1)"}, kAt, 7, 8);
    write(io, 98, Format{"(2X, A, 1X, I2)"}, kAt, std::string_view("abc"), 5);
    write(io, 98, Format{"(I3, 1X, F4.1, 1X, A, 1X, E9.2)"}, kAt, 1.0f, 2, 3, std::string_view("t"));
    write(io, 98, Format{"(I2, 1P, 2(1X, E9.2))"}, kAt, 1, 2.0f, 3.0f, 4.0f, 50.0f, 0.5f);
    write(io, 98, Format{"(E10.3, E11.4, 1P, E11.4, E11.4, 0P, E11.4, 2X, E11.4, F6.2)"}, kAt, 1.0f, 2.0f,
          3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
    write(io, 98, Format{"(17E9.2)"}, kAt, 1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f, 10.f, 11.f, 12.f,
          13.f, 14.f, 15.f, 16.f, 17.f);
    write(io, 98, Format{"(I1, 20X, I2, 9X, 1P, E11.4, 17X, E11.4, 8X, E11.4)"}, kAt, 1, 2, 3.0f, -4.0f,
          5.0f);
    write(io, 98, Format{"(T300, I2)"}, kAt, 42);  // longer than the layout's record on the stack
    write(io, 98, Format{"(I2)"}, kAt);            // no item
  };
  statements(io_);
  const std::string laid_out = written();
  Silent silent;
  Io walked(Console{}, native_system(), &silent);
  const std::string other = dir_.file("walked.txt");
  walked.open(98, other, "unknown", kAt);
  statements(walked);
  walked.close(98, kAt);
  walked.end_run();
  EXPECT_EQ(laid_out, testing_support::read_file(other));
  EXPECT_NE(laid_out.find("    1  1.0000E+01  2.5000E+02  1.8000E+00  2.0000E-02\r\n"), std::string::npos);
}

}  // namespace
}  // namespace recio
