// Carriage control: what precedes the rest of a new record on standard output, for every first
// character, with and without an owed line end, on a console and redirected.
#include "recio/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/scratch_dir.h"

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

// Text written outside a run: all of it, status 0; or, on a standard output that takes nothing,
// the message on standard error and status 12.
TEST(StandardOutputText, WrittenOrReported) {
  testing_support::ScratchDir dir;
  const int err = ::open(dir.file("err").c_str(), O_WRONLY | O_CREAT, 0644);
  const int out = ::open(dir.file("out").c_str(), O_WRONLY | O_CREAT, 0644);
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  EXPECT_EQ(write_standard_output(native_system(), Console{-1, out, err}, "report\n"), 0);
  EXPECT_EQ(write_standard_output(native_system(), Console{-1, full, err}, "report\n"), 12);
  EXPECT_EQ(testing_support::read_file(dir.file("out")), "report\n");
  EXPECT_EQ(testing_support::read_file(dir.file("err")),
            "An I/O error was detected (C library=fwrite, unit= 6).\n");
  ::close(err);
  ::close(out);
  ::close(full);
}

}  // namespace
}  // namespace recio
