// Diagnostics: the message, the extra lines and the traceback of every number, byte for byte, and
// the severities.
#include "recio/diagnostic.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "program/formats.h"

namespace recio {
namespace {

using stackgen::kMain;
using stackgen::kSkip;
using stackgen::kSkipcmnt;

// Joins the lines the diagnostic gives for this site and ends each with a newline, so one string
// comparison also catches a missing, extra or reordered line.
std::string text_of(const Diagnostic& d, const Site& site) {
  std::string t;
  for (const std::string& l : d.lines(site)) t += l + '\n';
  return t;
}

TEST(DiagnosticText, EveryMessage) {
  const Site at{&kMain, 138};
  // The trailing blanks are part of the expected text: the seven characters of _MAIN__ are
  // followed by three blanks.
  const std::string trace = " Error occurs at or near line 138 of _MAIN__   \n";
  // A message that the test defines itself, to show that Diagnostic::of puts the unit in place of
  // {unit}: with 98 the line reads "(unit=98)".
  constexpr Message kProgramOwn{1001, Severity::Error, Echo::None, "A rule of the program (unit={unit})."};
  struct Case {
    Diagnostic d;
    // The first line only, without its newline. A unit takes at least two columns, so 5 appears as
    // "unit= 5" and 99 as "unit=99".
    std::string line;
    int status;
  };
  // clang-format off
  const Case cases[] = {
      {Diagnostic::end_of_file(99),            "An endfile record was detected in a READ statement (unit=99).", 12},
      {Diagnostic::end_of_file(5),             "An endfile record was detected in a READ statement (unit= 5).", 12},
      {Diagnostic::io_error("open", ENOENT, 98), "An I/O error was detected (system call=open, errno=2, system "
                                               "message=\"no such file or directory\", unit=98).", 12},
      {Diagnostic::stream_error("fwrite", 6),  "An I/O error was detected (C library=fwrite, unit= 6).", 12},
      {Diagnostic::out_of_memory(99),          "Not enough memory was available to continue the run.", 12},
      {Diagnostic::directory(99),              "An I/O statement cannot be executed for a directory (unit=99).", 8},
      {Diagnostic::open_name(98),              "The value of the FILE specifier in an OPEN statement is invalid "
                                               "(unit=98).", 8},
      {Diagnostic::inquire_name(),             "The value of the FILE specifier in an INQUIRE statement is "
                                               "invalid.", 8},
      {Diagnostic::integer_range(99, "  99999999999E"),
                                               "Integer*1, integer*2 or integer*4 number (  99999999999e)is out of "
                                               "range (unit=99).", 8},
      {Diagnostic::real_range(5, "1.0E39"),    "Real number (1.0e39)is out of range (unit= 5).", 8},
      {Diagnostic::char_constant(99),          "A LIST-DIRECTED input data item for a non-character list item is a "
                                               "character constant (unit=99).", 4},
      {Diagnostic::of(kProgramOwn, 98),        "A rule of the program (unit=98).", 8},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Comparing the whole text also proves that these diagnostics put nothing between the message
    // and the traceback.
    EXPECT_EQ(text_of(c.d, at), c.line + "\n" + trace);
    EXPECT_EQ(c.d.status(), c.status) << c.line;
  }
}

TEST(DiagnosticText, InvalidCharacterShowsTheRecordAndAMarker) {
  // The 33 blanks take offsets 0 to 32, so 1 is at 33 and x at 34. The blanks and the tab after
  // the 2 must come back unchanged in the echo.
  const std::string record = std::string(33, ' ') + "1x2  \t";
  const Diagnostic d = Diagnostic::invalid_character(99, record, 34);
  // The offset counts from zero, so 34 blanks before the question mark place it right under the x.
  EXPECT_EQ(text_of(d, Site{&kMain, 166}),
            "Invalid decimal character x was detected (unit=99).\n"
            "(the relative position causing an error in a record = 34 )\n" +
                record + "\n" + std::string(34, ' ') + "?\n" +
                " Error occurs at or near line 166 of _MAIN__   \n");
  EXPECT_EQ(d.status(), 4);
}

TEST(DiagnosticText, RepeatCountShowsTheRecord) {
  // A bad repeat count echoes the record but has no position line and no marker.
  EXPECT_EQ(text_of(Diagnostic::repeat_count(99, " *5 2.5"), Site{&kMain, 131}),
            "The invalid REPEAT count was detected in LIST-DIRECTED or NAMELIST input data (unit=99).\n"
            " *5 2.5\n"
            " Error occurs at or near line 131 of _MAIN__   \n");
}

TEST(DiagnosticText, TracebackThroughAUtility) {
  // The callers are named locals because a Site refers to its caller by address, and they must
  // live until the lines are built.
  const Site call91{&kMain, 91};
  const Site call165{&kMain, 165};
  EXPECT_EQ(text_of(Diagnostic::end_of_file(99), Site{&kSkipcmnt, 119, &call91}),
            "An endfile record was detected in a READ statement (unit=99).\n"
            " Error occurs at or near line 119 of _skipcmnt_" +
                std::string(23, ' ') + "\n" + " Called from or near line 91 of _MAIN__       \n");
  // Padding differs by routine and by line: _skip_ gets four blanks here and _skipcmnt_ gets 23
  // above, while _MAIN__ gets seven in the "Called from" line but three in the "Error occurs"
  // line.
  EXPECT_EQ(text_of(Diagnostic::end_of_file(99), Site{&kSkip, 100, &call165}),
            "An endfile record was detected in a READ statement (unit=99).\n"
            " Error occurs at or near line 100 of _skip_    \n"
            " Called from or near line 165 of _MAIN__       \n");
}

TEST(Report, EndsWithTheLinesBuiltOnceAndTheSeverity) {
  // report must leave by throwing Ended, so the checks are in the handler.
  try {
    report(Diagnostic::directory(99), Site{&kMain, 94});
  } catch (const Ended& e) {
    EXPECT_EQ(e.status, 8);
    EXPECT_EQ(e.diagnostic.number(), 72);
    EXPECT_EQ(e.text(),
              "An I/O statement cannot be executed for a directory (unit=99).\n"
              " Error occurs at or near line 94 of _MAIN__   \n");
    // Leaves the test here, since running on past the handler would reach the failure below.
    return;
  }
  // Reached only when report comes back without throwing.
  ADD_FAILURE() << "report returned";
}

}  // namespace
}  // namespace recio
