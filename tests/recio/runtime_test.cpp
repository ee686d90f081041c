// The run frame: the message, the extra lines and the traceback of every diagnostic, byte for byte;
// the exit statuses; and standard output's carriage control, redirected and on a real terminal.
#include "recio/runtime.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "recio/units.h"
#include "support/scratch_dir.h"

namespace recio {
namespace {

using testing_support::read_file;
using testing_support::ScratchDir;

// The two numbers are the counts of blanks printed after the name in a traceback: the first in the
// "Error occurs" line, the second in a "Called from" line. So _MAIN__ is followed by 3 blanks
// where the error arose in it and by 7 where it is the caller.
constexpr Procedure kMain{"_MAIN__", 3, 7};
constexpr Procedure kSkip{"_skip_", 4, 4};
constexpr Procedure kSkipcmnt{"_skipcmnt_", 23, 23};

// Sets only the two members that every case needs. A test adds the ones its message also prints,
// such as field, record, call or err.
Diagnostic diag(int number, int unit) {
  Diagnostic d;
  d.number = number;
  d.unit = unit;
  return d;
}

// All cases share one Site without a caller, so the traceback is the same single line and only the
// message and the status vary.
TEST(DiagnosticText, EveryMessage) {
  const Site at{&kMain, 138};
  const std::string trace = " Error occurs at or near line 138 of _MAIN__   \n";
  // The offending field is shown in lower case with its leading blanks kept and no blank before
  // "is": "  99999999999E" comes out as "(  99999999999e)is out of range".
  Diagnostic field = diag(kIntegerRange, 99);
  field.field = "  99999999999E";
  Diagnostic real = diag(kRealRange, 5);
  real.field = "1.0E39";
  // The same number kIoError has two forms. With a system call, the errno value and its message
  // are shown, the message starting in lower case; with stream set, only the C library function is
  // named.
  Diagnostic sys = diag(kIoError, 98);
  sys.call = "open";
  sys.err = ENOENT;
  Diagnostic stream = diag(kIoError, 6);
  stream.call = "fwrite";
  stream.stream = true;
  // The line is held without its line end, which is added with the traceback at the comparison.
  // Unit numbers take two columns, hence "unit= 5", and the INQUIRE message shows no unit at all.
  struct Case {
    Diagnostic d;
    std::string line;
    int status;
  };
  // clang-format off
  const Case cases[] = {
      {diag(kEndOfFile, 99),     "An endfile record was detected in a READ statement (unit=99).", 12},
      {diag(kEndOfFile, 5),      "An endfile record was detected in a READ statement (unit= 5).", 12},
      {sys,                      "An I/O error was detected (system call=open, errno=2, system message=\"no such "
                                 "file or directory\", unit=98).", 12},
      {stream,                   "An I/O error was detected (C library=fwrite, unit= 6).", 12},
      {diag(kDirectory, 99),     "An I/O statement cannot be executed for a directory (unit=99).", 8},
      {diag(kOpenName, 98),      "The value of the FILE specifier in an OPEN statement is invalid (unit=98).", 8},
      {diag(kInquireName, 0),    "The value of the FILE specifier in an INQUIRE statement is invalid.", 8},
      {field,                    "Integer*1, integer*2 or integer*4 number (  99999999999e)is out of range "
                                 "(unit=99).", 8},
      {real,                     "Real number (1.0e39)is out of range (unit= 5).", 8},
      {diag(kCharConstant, 99),  "A LIST-DIRECTED input data item for a non-character list item is a character "
                                 "constant (unit=99).", 4},
      {diag(kOutputIsInput, 98), "The output file named in the control file is one of its input files (unit=98).",
                                 8},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(diagnostic_text(c.d, at), c.line + "\n" + trace);
    EXPECT_EQ(severity(c.d.number), c.status) << c.line;
  }
}

TEST(DiagnosticText, InvalidCharacterShowsTheRecordAndAMarker) {
  Diagnostic d = diag(kInvalidChar, 99);
  d.ch = 'x';
  // The position counts from 0: after 33 blanks the "1" is at 33 and the "x" at 34. The marker
  // line is therefore 34 blanks and a "?", which puts the mark right under the "x". The record is
  // printed whole, with its trailing blanks and tab.
  d.pos = 34;
  d.record = std::string(33, ' ') + "1x2  \t";
  EXPECT_EQ(diagnostic_text(d, Site{&kMain, 166}),
            "Invalid decimal character x was detected (unit=99).\n"
            "(the relative position causing an error in a record = 34 )\n" +
                d.record + "\n" + std::string(34, ' ') + "?\n" +
                " Error occurs at or near line 166 of _MAIN__   \n");
  EXPECT_EQ(severity(kInvalidChar), 4);
}

// Unlike the invalid character, this diagnostic prints the record alone, with neither a position
// nor a marker line.
TEST(DiagnosticText, RepeatCountShowsTheRecord) {
  Diagnostic d = diag(kRepeatCount, 99);
  d.record = " *5 2.5";
  EXPECT_EQ(diagnostic_text(d, Site{&kMain, 131}),
            "The invalid REPEAT count was detected in LIST-DIRECTED or NAMELIST input data (unit=99).\n"
            " *5 2.5\n"
            " Error occurs at or near line 131 of _MAIN__   \n");
}

// A Site holds a pointer to the Site of the call that led to it, so the calling Sites are named
// locals that outlive the text being built. The innermost place comes first as "Error occurs",
// then its caller as "Called from", where _MAIN__ takes its wider padding of 7.
TEST(DiagnosticText, TracebackThroughAUtility) {
  const Site call91{&kMain, 91};
  const Site call165{&kMain, 165};
  EXPECT_EQ(diagnostic_text(diag(kEndOfFile, 99), Site{&kSkipcmnt, 119, &call91}),
            "An endfile record was detected in a READ statement (unit=99).\n"
            " Error occurs at or near line 119 of _skipcmnt_" + std::string(23, ' ') + "\n" +
            " Called from or near line 91 of _MAIN__       \n");
  EXPECT_EQ(diagnostic_text(diag(kEndOfFile, 99), Site{&kSkip, 100, &call165}),
            "An endfile record was detected in a READ statement (unit=99).\n"
            " Error occurs at or near line 100 of _skip_    \n"
            " Called from or near line 165 of _MAIN__       \n");
}

// ---- A whole run through run_program ------------------------------------------------------------

std::function<void(Io&)> g_program;
// A plain function that forwards to g_program, so that a test can run a lambda with captures. The
// lambdas refer to locals of their test, so each test has to assign g_program before its own run
// and must not rely on what an earlier one left.
void call_program(Io& io) { g_program(io); }

// The console dialogue of the program in miniature: a prompt left open, an answer, the line saying
// the file is missing, the prompt again, a record, a line of standard error, a last record.
void dialogue(Io& io) {
  // Both lines of input must be read back without their line ends, whether these are CR LF or LF
  // alone. The argument true leaves the record's line open, so the next record continues it.
  const Site at{&kMain, 75};
  io.write_record(Io::kStdout, " Enter name: ", true, at);
  EXPECT_EQ(io.read_record(Io::kStdin, at), "first");
  io.write_record(Io::kStdout, " ******* FILE DOES NOT EXIST ******* ", false, at);
  io.write_record(Io::kStdout, " Enter name: ", true, at);
  EXPECT_EQ(io.read_record(Io::kStdin, at), "second");
  io.write_record(Io::kStdout, " done", false, at);
  io.write_record(Io::kStderr, "to standard error", false, at);
  io.write_record(Io::kStdout, " last", false, at);
}

TEST(CarriageControl, Redirected) {
  ScratchDir dir;
  testing_support::write_file(dir.file("in"), "first\r\nsecond\n");
  int in = ::open(dir.file("in").c_str(), O_RDONLY);
  int out = ::open(dir.file("out").c_str(), O_WRONLY | O_CREAT, 0644);
  int err = ::open(dir.file("err").c_str(), O_WRONLY | O_CREAT, 0644);
  g_program = dialogue;
  EXPECT_EQ(run_program(Console{in, out, err}, call_program), 0);
  // The first blank of a record is taken as carriage control only when the record starts a line.
  // After the open prompt it is written as data, so "Enter name: " and " done" give two blanks
  // between them, while " last" on a new line loses its blank.
  EXPECT_EQ(read_file(dir.file("out")),
            "Enter name:  ******* FILE DOES NOT EXIST ******* \nEnter name:  done\nlast\n");
  EXPECT_EQ(read_file(dir.file("err")), "to standard error\n");
  ::close(in);
  ::close(out);
  ::close(err);
}

// A blank gives a plain new line, "0" an empty line before, "1" a form feed and "+" a return to
// the start of the same line; any other character, as the "x" here, acts as a blank. For "+b" to
// give "a\rb", the line end of "a" may not be written until the next record is known; the last one
// comes at the end of the run.
TEST(CarriageControl, RedirectedControlCharacters) {
  struct Case {
    std::vector<std::string> records;
    std::string bytes;
  };
  // clang-format off
  const Case cases[] = {
      {{" a", " b"},         "a\nb\n"},
      {{"0a", "0b"},         "\na\n\nb\n"},
      {{"1a", "1b"},         "\fa\n\fb\n"},
      {{"+a", "+b"},         "a\rb\n"},
      {{"xa"},               "a\n"},
      {{""},                 "\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    ScratchDir dir;
    int out = ::open(dir.file("out").c_str(), O_WRONLY | O_CREAT, 0644);
    g_program = [&](Io& io) {
      for (const std::string& r : c.records) io.write_record(Io::kStdout, r, false, Site{&kMain, 1});
    };
    // The program uses standard output only, so the other two streams get no descriptor.
    EXPECT_EQ(run_program(Console{-1, out, -1}, call_program), 0);
    EXPECT_EQ(read_file(dir.file("out")), c.bytes);
    ::close(out);
  }
}

TEST(CarriageControl, DiagnosticEndsTheRunWithItsStatus) {
  ScratchDir dir;
  int out = ::open(dir.file("out").c_str(), O_WRONLY | O_CREAT, 0644);
  int err = ::open(dir.file("err").c_str(), O_WRONLY | O_CREAT, 0644);
  // Reading the null device meets the end at once, so the first READ of unit 5 raises the
  // end-of-file diagnostic, whose status is 12.
  int in = ::open("/dev/null", O_RDONLY);
  g_program = [&](Io& io) {
    io.open(98, dir.file("partial"), "unknown", Site{&kMain, 103});
    io.write_record(98, "kept", false, Site{&kMain, 110});
    io.write_record(Io::kStdout, " shown", false, Site{&kMain, 83});
    io.read_record(Io::kStdin, Site{&kMain, 78});
    // Reached only if read_record returns, which it must not do after a diagnostic.
    ADD_FAILURE() << "the run goes on after a diagnostic";
  };
  EXPECT_EQ(run_program(Console{in, out, err}, call_program), 12);
  EXPECT_EQ(read_file(dir.file("err")),
            "An endfile record was detected in a READ statement (unit= 5).\n"
            " Error occurs at or near line 78 of _MAIN__   \n");
  EXPECT_EQ(read_file(dir.file("out")), "shown\n");
  // The program never closes unit 98, yet its record must be in the file once the run has ended.
  // Records of a file end in CR LF, those of standard output in LF.
  EXPECT_EQ(read_file(dir.file("partial")), "kept\r\n");
  ::close(in);
  ::close(out);
  ::close(err);
}

// On a terminal: the prompt starts with a carriage return, a continuation follows the open record,
// an owed line end is written before the next record, before a line of standard error, and at the
// end of the run. The terminal's own output processing and echo are turned off so that the bytes
// the program writes arrive unchanged.
TEST(CarriageControl, OnATerminal) {
  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    termios t;
    ::tcgetattr(0, &t);
    // With output processing on, the terminal would turn each "\n" into "\r\n" and the comparison
    // of bytes would fail.
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // With echo on, the answers sent by the parent would show up among the program's output.
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(0, TCSANOW, &t);
    ::write(1, "ready\n", 6);
    // Set after the fork, so only the child's copy changes. The child leaves through _exit with
    // the run's status, without going on into the parent's test code or its exit handlers.
    g_program = dialogue;
    ::_exit(run_program(Console{0, 1, 2}, call_program));
  }
  std::string seen;
  char buf[4096];
  bool answered = false;
  for (;;) {
    pollfd p{master, POLLIN, 0};
    // Ten seconds without output end the reading, so a silent child does not hold up this loop.
    if (::poll(&p, 1, 10000) <= 0) break;
    ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the child has gone
    seen.append(buf, static_cast<std::size_t>(n));
    // The answers wait for "ready", which the child sends only after changing the terminal's
    // settings. The search covers all the text so far, as one read may bring only part of the
    // word. Both answers go at once; the terminal hands them over a line at a time.
    if (!answered && seen.find("ready\n") != std::string::npos) {
      ::write(master, "first\nsecond\n", 13);
      answered = true;
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // A record that starts a line begins with "\r" if no line end is owed, and with the owed "\n"
  // otherwise: the second prompt follows a finished record and gets "\n" alone. The line of
  // standard error uses up the one owed after "done", so "last" starts with "\r" again.
  EXPECT_EQ(seen,
            "ready\n"
            "\rEnter name:  ******* FILE DOES NOT EXIST ******* \nEnter name:  done\n"
            "to standard error\n"
            "\rlast\n");
}

}  // namespace
}  // namespace recio
