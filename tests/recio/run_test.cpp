// The run frame: standard output's carriage control, redirected and on a real terminal, and the end
// of a run at a diagnostic with its status.
#include "recio/run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "program/formats.h"
#include "support/faulty_system.h"
#include "support/scratch_dir.h"

namespace recio {
namespace {

using stackgen::kMain;
using testing_support::read_file;
using testing_support::ScratchDir;

// The console dialogue of the program in miniature: a prompt left open, an answer, the line saying
// the file is missing, the prompt again, a record, a line of standard error, a last record.
void dialogue(Io& io) {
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
  EXPECT_EQ(run_program(Console{in, out, err}, dialogue), 0);
  EXPECT_EQ(read_file(dir.file("out")),
            "Enter name:  ******* FILE DOES NOT EXIST ******* \nEnter name:  done\nlast\n");
  EXPECT_EQ(read_file(dir.file("err")), "to standard error\n");
  ::close(in);
  ::close(out);
  ::close(err);
}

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
    auto program = [&](Io& io) {
      for (const std::string& r : c.records) io.write_record(Io::kStdout, r, false, Site{&kMain, 1});
    };
    EXPECT_EQ(run_program(Console{-1, out, -1}, program), 0);
    EXPECT_EQ(read_file(dir.file("out")), c.bytes);
    ::close(out);
  }
}

TEST(CarriageControl, DiagnosticEndsTheRunWithItsStatus) {
  ScratchDir dir;
  int out = ::open(dir.file("out").c_str(), O_WRONLY | O_CREAT, 0644);
  int err = ::open(dir.file("err").c_str(), O_WRONLY | O_CREAT, 0644);
  int in = ::open("/dev/null", O_RDONLY);
  auto program = [&](Io& io) {
    io.open(98, dir.file("partial"), "unknown", Site{&kMain, 103});
    io.write_record(98, "kept", false, Site{&kMain, 110});
    io.write_record(Io::kStdout, " shown", false, Site{&kMain, 83});
    io.read_record(Io::kStdin, Site{&kMain, 78});
    ADD_FAILURE() << "the run goes on after a diagnostic";
  };
  EXPECT_EQ(run_program(Console{in, out, err}, program), 12);
  EXPECT_EQ(read_file(dir.file("err")),
            "An endfile record was detected in a READ statement (unit= 5).\n"
            " Error occurs at or near line 78 of _MAIN__   \n");
  EXPECT_EQ(read_file(dir.file("out")), "shown\n");
  EXPECT_EQ(read_file(dir.file("partial")), "kept\r\n");
  ::close(in);
  ::close(out);
  ::close(err);
}

// Memory that runs out anywhere in the program is diagnostic 24 at the statement last begun (through
// the call that led there), status 12, and the older output file stays as it was.
TEST(RunFrame, AllocationFailureIsADiagnosticAndKeepsTheOlderFile) {
  ScratchDir dir;
  testing_support::write_file(dir.file("out"), "older\r\n");
  const int err = ::open(dir.file("err").c_str(), O_WRONLY | O_CREAT, 0644);
  auto program = [&](Io& io) {
    io.open(98, dir.file("out"), "unknown", Site{&kMain, 103});
    const Site call{&kMain, 108};
    io.write_record(98, "new", false, Site{&stackgen::kSkipcmnt, 119, &call});
    throw std::bad_alloc();
  };
  EXPECT_EQ(run_program(Console{-1, -1, err}, program), 12);
  EXPECT_EQ(read_file(dir.file("err")),
            "Not enough memory was available to continue the run.\n"
            " Error occurs at or near line 119 of _skipcmnt_                       \n"
            " Called from or near line 108 of _MAIN__       \n");
  EXPECT_EQ(read_file(dir.file("out")), "older\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.stackgen-1.tmp")));
  ::close(err);
}

// A write of standard output that no statement makes (the line end owed at the end of the run) and
// that fails is reported after the run, without a traceback, status 12.
TEST(RunFrame, LostLineEndOfStandardOutputIsReported) {
  ScratchDir dir;
  const int out = ::open(dir.file("out").c_str(), O_WRONLY | O_CREAT, 0644);
  const int err = ::open(dir.file("err").c_str(), O_WRONLY | O_CREAT, 0644);
  testing_support::FaultySystem sys;
  sys.inject(testing_support::Call::Write, 2, testing_support::Fault::Error, ENOSPC);  // the line end
  auto program = [&](Io& io) { io.write_record(Io::kStdout, " last", false, Site{&kMain, 83}); };
  EXPECT_EQ(run_program(Console{-1, out, err}, program, sys), 12);
  EXPECT_EQ(read_file(dir.file("out")), "last");
  EXPECT_EQ(read_file(dir.file("err")), "An I/O error was detected (C library=fwrite, unit= 6).\n");
  ::close(out);
  ::close(err);
}

// Without a safe place for the standard streams the program does not run at all: a file it opened
// could take a closed stream's descriptor.
TEST(RunFrame, NoNullDeviceForAClosedStreamEndsTheRunAtOnce) {
  testing_support::FaultySystem sys;
  sys.inject(testing_support::Call::Streams, 1, testing_support::Fault::Error, EMFILE);
  bool ran = false;
  EXPECT_EQ(run_program(
                Console{-1, -1, -1}, [&](Io&) { ran = true; }, sys),
            12);
  EXPECT_FALSE(ran);
  EXPECT_EQ(sys.count(testing_support::Call::Open), 0);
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
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(0, TCSANOW, &t);
    ::write(1, "ready\n", 6);
    ::_exit(run_program(Console{0, 1, 2}, dialogue));
  }
  std::string seen;
  char buf[4096];
  bool answered = false;
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) break;
    ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the child has gone
    seen.append(buf, static_cast<std::size_t>(n));
    if (!answered && seen.find("ready\n") != std::string::npos) {
      ::write(master, "first\nsecond\n", 13);
      answered = true;
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(seen,
            "ready\n"
            "\rEnter name:  ******* FILE DOES NOT EXIST ******* \nEnter name:  done\n"
            "to standard error\n"
            "\rlast\n");
}

}  // namespace
}  // namespace recio
