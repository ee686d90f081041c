// Formats and their walk: repeat counts, groups (nested and repeated), the scale factor, $, the
// control descriptors after the last item, and reversion when items outlast the format.
#include "recio/format.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>

#include "program/formats.h"

namespace recio {
namespace {

// Every format the program uses is a constant of program/formats.h: a malformed one would not compile.
using namespace stackgen;  // NOLINT: the program's formats by their names

// The parsed items: kind, repeat count, w, d and the links between a group's parentheses.
static_assert(kPromptOut.size() == 3 && kPromptOut[0].op == Op::A && kPromptOut[1].op == Op::Dollar);
static_assert(kExplanation[1].op == Op::X && kExplanation[1].w == 2 && kExplanation[2].rep == 2);
static_assert(kModelHead[0].op == Op::T && kModelHead[0].w == 23 && kModelHead[5].w == 6 &&
              kModelHead[5].d == 1);
static_assert(kLayerOut.size() == 8 && kLayerOut[2].op == Op::P && kLayerOut[2].w == 1);
static_assert(kLayerOut[3].op == Op::Open && kLayerOut[3].rep == 4 && kLayerOut[3].link == 6 &&
              kLayerOut[6].op == Op::Close && kLayerOut[6].link == 3 && kLayerOut[7].op == Op::End);
static_assert(Format{" ( 2 ( I1 , 2 ( 1X , A ) ) , F5 . 2 ) "}.size() == 9);  // blanks anywhere
static_assert(Format{"(-1P, 0P, +2P, E9.2)"}[0].w == -1 && Format{"(-1P, 0P, +2P, E9.2)"}[2].w == 2);

// The walk runs at compile time, so it allocates nothing: the columns of the four fields of a
// model-layer record.
constexpr std::array<int, 4> model_layer_columns() {
  std::array<int, 4> cols{};
  Walker walk(kLayerIn);
  for (int& c : cols) c = walk.next().column + 1;
  return cols;
}
static_assert(model_layer_columns() == std::array<int, 4>{68, 79, 90, 101});

// Walks `items` items as a statement would (an A item takes the next of `texts` as its length) and
// shows each data descriptor the walk returned as
// "E10.3@68": descriptor and starting column, with "1P:" when a scale factor is in force and "/"
// when a new record began. " $" at the end when the statement leaves its record open.
std::string walk(const Format& f, int items, std::initializer_list<int> texts = {}) {
  Walker w(f);
  const int* text = texts.begin();
  std::string out;
  for (int n = 0; n < items; ++n) {
    const Walker::Field step = w.next(text != texts.end() ? *text : 1);
    const Item& it = *step.data;
    if (it.op == Op::A && text != texts.end()) ++text;  // only an A item takes a text length
    if (!out.empty()) out += ' ';
    if (step.new_record) out += '/';
    if (w.scale() != 0) out += std::to_string(w.scale()) + "P:";
    switch (it.op) {
      case Op::A:
        out += 'A';
        break;
      case Op::I:
        out += 'I' + std::to_string(it.w);
        break;
      default:
        out += (it.op == Op::F ? "F" : "E") + std::to_string(it.w) + '.' + std::to_string(it.d);
        break;
    }
    out += '@' + std::to_string(step.column + 1);
  }
  w.finish();
  if (w.dollar()) out += " $";
  return out;
}

TEST(Walk, FormatsOfTheProgram) {
  // clang-format off
  EXPECT_EQ(walk(kExplanation, 3, {3, 2, 4}), "A@1 A@6 A@8");  // nothing between the repeated A
  EXPECT_EQ(walk(kLayerIn, 4),             "E10.3@68 E10.3@79 E10.3@90 E10.3@101");
  EXPECT_EQ(walk(kLayerOut, 5),              "I4@2 1P:E11.4@7 1P:E11.4@19 1P:E11.4@31 1P:E11.4@43");
  EXPECT_EQ(walk(kLayerOut, 1),              "I4@2");  // every statement starts with scale factor 0
  EXPECT_EQ(walk(kPromptOut, 1, {10}),           "A@1 $");  // $ after the last item still runs
  EXPECT_EQ(walk(kText, 1, {80}),             "A@1");
  EXPECT_EQ(walk(kModelHead, 3),           "E10.3@23 E10.3@34 F6.1@81");
  EXPECT_EQ(walk(kLayerCountIn, 1),           "I4@34");
  EXPECT_EQ(walk(kPair1Out, 2),                  "I5@2 F8.2@8");
  EXPECT_EQ(walk(kLayerIndexPair, 2),             "I5@2 F6.2@8");
  EXPECT_EQ(walk(kHalfspaceOut, 2),              "F5.2@2 F5.2@8");
  EXPECT_EQ(walk(kHalfspaceNoteOut, 2, {5, 1}), "A@1 A@8");
  EXPECT_EQ(walk(kParam2Out, 1),                 "F7.2@2");
  EXPECT_EQ(walk(kLayerCountOut, 1),             "I4@2");
  // clang-format on
}

// The layout the compiler makes of a format's first record: how many fields it holds, whether they
// are in order, and each field exactly where the walk hands it out, with the $ the walk would leave
// when the items end there.
TEST(Layout, AsTheWalkPutsTheFields) {
  struct Case {
    Format f;
    int slots;
    bool ordered;
  };
  // clang-format off
  const Case cases[] = {
      {kLayerIn,                          4,  true},
      {kLayerOut,                         5,  true},
      {kPromptOut,                        1,  true},   // A ends the layout
      {kText,                             1,  true},
      {kExplanation,                      1,  true},   // the column after an A depends on its text
      {kModelHead,                        3,  true},
      {Format{"(T5, I1, T2, I1, 3X, I1)"},  3,  false},  // T back over a field
      {Format{"(I1, $, 1X, I1)"},           2,  true},
      {Format{"(2(2(2I1), 1X))"},           8,  true},
      {Format{"(20I1)"},                    16, true},   // at most kMaxSlots
      {Format{"(I2, 1P, 2(1X, E9.2))"},     3,  true},   // the reversion is not laid out
  };
  // Runs of E fields of one kind (w.d and scale factor), for the editor of several values.
  EXPECT_EQ(kLayerOut.slot(1).run, 4);
  EXPECT_EQ(kLayerOut.slot(4).run, 1);
  EXPECT_EQ(kLayerIn.slot(0).run, 4);
  constexpr Format mixed{"(E10.3, E11.4, 1P, E11.4, E11.4, 0P, E11.4)"};
  EXPECT_EQ(mixed.slot(0).run, 1);
  EXPECT_EQ(mixed.slot(1).run, 1);  // the scale factor changes after it
  EXPECT_EQ(mixed.slot(2).run, 2);
  EXPECT_EQ(mixed.slot(4).run, 1);
  // The READ's short path: E and F fields of at most 16 characters that end at column 32 or after.
  EXPECT_EQ(kLayerIn.slot(0).reals, 4);
  EXPECT_EQ(kLayerIn.slot(3).end, 110);
  EXPECT_EQ(kModelHead.slot(0).reals, 3);                     // E10.3 at 22 ends at 32
  EXPECT_EQ(kLayerIndexPair.slot(1).reals, 0);                // ends at 13
  constexpr Format wide{"(T30, E10.3, E17.3, F8.2, I3, F8.2)"};
  EXPECT_EQ(wide.slot(0).reals, 1);                           // E17.3 after it is too wide
  EXPECT_EQ(wide.slot(2).reals, 1);                           // I3 after it is not real
  EXPECT_EQ(wide.slot(4).reals, 1);
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(c.f.slot_count(), c.slots);
    EXPECT_EQ(c.f.ordered(), c.ordered) << c.slots;
    for (int k = 1; k <= c.f.slot_count(); ++k) {
      Walker w(c.f);
      Walker::Field field{};
      for (int i = 0; i < k; ++i) field = w.next(0);
      const Slot& slot = c.f.slot(k - 1);
      EXPECT_EQ(&c.f[slot.item], field.data) << k;
      EXPECT_EQ(slot.op, field.data->op) << k;
      EXPECT_EQ(slot.w, field.data->w) << k;
      EXPECT_EQ(slot.d, field.data->d) << k;
      EXPECT_EQ(slot.column, field.column) << k;
      EXPECT_EQ(slot.scale, w.scale()) << k;
      w.finish();
      EXPECT_EQ(slot.dollar_after, w.dollar()) << k;
    }
  }
}

TEST(Walk, RepeatsAndNestedGroups) {
  // clang-format off
  EXPECT_EQ(walk(Format{"(3I2, F4.1)"}, 4),                  "I2@1 I2@3 I2@5 F4.1@7");
  EXPECT_EQ(walk(Format{"(2(I1, 2(1X, A)), F5.2)"}, 7),      "I1@1 A@3 A@5 I1@6 A@8 A@10 F5.2@11");
  EXPECT_EQ(walk(Format{"(2(2(2I1), 1X))"}, 8),              "I1@1 I1@2 I1@3 I1@4 I1@6 I1@7 I1@8 I1@9");
  EXPECT_EQ(walk(Format{"(1P, E9.2, 0P, E9.2, -1P, E9.2)"}, 3), "1P:E9.2@1 E9.2@10 -1P:E9.2@19");
  EXPECT_EQ(walk(Format{"(T5, I1, T2, I1, 3X, I1)"}, 3),     "I1@5 I1@2 I1@6");
  // clang-format on
}

TEST(Walk, ControlsAfterTheLastItem) {
  // finish() goes through the closing parentheses still owed and stops at the next data descriptor.
  // clang-format off
  EXPECT_EQ(walk(Format{"(A, 2(1X), $, I1)"}, 1),            "A@1 $");
  EXPECT_EQ(walk(Format{"(A, $, A)"}, 1),                    "A@1 $");
  EXPECT_EQ(walk(Format{"(A, A, $)"}, 1),                    "A@1");  // stops at the second A
  EXPECT_EQ(walk(Format{"(2(A, $))"}, 2),                    "A@1 A@2 $");
  // clang-format on
}

TEST(Walk, Reversion) {
  // Items beyond the end: a new record, from the last top-level group (its count again) or, with no
  // group, from the start; the scale factor stays.
  // clang-format off
  EXPECT_EQ(walk(Format{"(I2, 2(1X, I1))"}, 7),    "I2@1 I1@4 I1@6 /I1@2 I1@4 /I1@2 I1@4");
  EXPECT_EQ(walk(Format{"(I1, 1X)"}, 3),           "I1@1 /I1@1 /I1@1");
  EXPECT_EQ(walk(Format{"(1P, 2(E9.2), I1)"}, 4),  "1P:E9.2@1 1P:E9.2@10 1P:I1@19 /1P:E9.2@1");
  EXPECT_EQ(walk(Format{"(I1, 2(I2), 1X, 2(I3, 2(A)))"}, 9),
            "I1@1 I2@2 I2@4 I3@7 A@10 A@11 I3@12 A@15 A@16");
  EXPECT_EQ(walk(Format{"(I1, 2(I3, 2(A)))"}, 8),  "I1@1 I3@2 A@5 A@6 I3@7 A@10 A@11 /I3@1");
  EXPECT_EQ(walk(Format{"(I1, 2(I2), 1X)"}, 4),    "I1@1 I2@2 I2@4 /I2@1");  // the group, then the X
  // clang-format on
}

}  // namespace
}  // namespace recio
