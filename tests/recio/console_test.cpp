// Carriage control: what precedes the rest of a new record on standard output, for every first
// character, with and without an owed line end, on a console and redirected.
#include "recio/console.h"

#include <gtest/gtest.h>

namespace recio {
namespace {

TEST(CarriageControl, EveryFirstCharacterOwedAndNot) {
  struct Case {
    char first;
    bool owed;
    bool console;
    std::string_view before;
  };
  // clang-format off
  const Case cases[] = {
      {' ', true,  true,  "\n"},    {' ', true,  false, "\n"},
      {' ', false, true,  "\r"},    {' ', false, false, ""},
      {'x', false, true,  "\r"},    {'x', true,  false, "\n"},   // any other character: as a blank
      {'0', true,  true,  "\n\n"},  {'0', true,  false, "\n\n"},
      {'0', false, true,  "\n"},    {'0', false, false, "\n"},
      {'1', true,  true,  "\n\f"},  {'1', true,  false, "\n\f"},
      {'1', false, true,  "\f"},    {'1', false, false, "\f"},
      {'+', true,  true,  "\r"},    {'+', true,  false, "\r"},
      {'+', false, true,  "\r"},    {'+', false, false, ""},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(carriage_control(c.first, c.owed, c.console), c.before)
        << "'" << c.first << "' owed " << c.owed << " console " << c.console;
}

}  // namespace
}  // namespace recio
