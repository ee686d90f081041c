// The units layer on real files and standard streams: record delimiting, BACKSPACE, rewriting and
// cutting, creation at OPEN, the name rules and the failures of the platform calls.
#include "recio/units.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "program/formats.h"
#include "recio/dry_run.h"
#include "recio/run.h"
#include "recio/statements.h"
#include "recio/system.h"
#include "support/diagnostic.h"
#include "support/faulty_system.h"
#include "support/scratch_dir.h"

namespace recio {
namespace {

using testing_support::Call;
using testing_support::diagnostic_of;
using testing_support::Fault;
using testing_support::FaultySystem;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

constexpr Site kAt{&stackgen::kMain, 42};

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// All records of a file up to its end.
std::vector<std::string> records_of(const std::string& bytes) {
  ScratchDir dir;
  write_file(dir.file("f"), bytes);
  Io io(Console{});
  io.open(99, dir.file("f"), "unknown", kAt);
  std::vector<std::string> out;
  std::string end = diagnostic_of([&] {
    for (;;) out.emplace_back(io.read_record(99, kAt));
  });
  EXPECT_EQ(first_line(end), "An endfile record was detected in a READ statement (unit=99).");
  io.end_run();
  return out;
}

using Records = std::vector<std::string>;

TEST(FileRecords, LineEnds) {
  struct Case {
    std::string bytes;
    Records records;
  };
  // clang-format off
  const Case cases[] = {
      {"",                                 {}},
      {"abc\r\ndef\r\n",                   {"abc", "def"}},
      {"abc\ndef\n",                       {"abc", "def"}},
      {"abc\rjunk\ndef\n",                 {"abc", "def"}},
      {"abc\r\r\n\n",                      {"abc", ""}},
      {"abc\ndef",                         {"abc", "def"}},
      {"abc\ndef\r",                       {"abc", "def"}},
      {"\n\r\n \n",                        {"", "", " "}},
      {std::string("a\0b\032c\n", 6),      {std::string("a\0b\032c", 5)}},
      {"\t x \t\n",                        {"\t x \t"}},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(records_of(c.bytes), c.records) << c.bytes;
}

TEST(FileRecords, LongerThanAnyBuffer) {
  std::string big(300000, 'x');
  big[123456] = 'y';
  EXPECT_EQ(records_of(big + "\r\nshort\n" + big + "\rjunk" + std::string(200000, 'z') + "\nlast"),
            (Records{big, "short", big, "last"}));
}

// Each kind of line end placed at every byte around the end of the first read (kReadChunk bytes): a
// record is taken from the read buffer only where its line end lies in it whole.
TEST(FileRecords, LineEndsAcrossTheEndOfARead) {
  const std::string tail = "a\r\nb\nc\rjunk\n\r\nd\n\rx\ne\n";
  const Records after = {"a", "b", "c", "", "d", "", "e"};
  for (std::size_t pad = kReadChunk - 16; pad <= kReadChunk + 2; ++pad) {
    Records want = {std::string(pad, 'p')};
    want.insert(want.end(), after.begin(), after.end());
    EXPECT_EQ(records_of(want[0] + "\n" + tail), want) << pad;
    want.push_back("z");
    EXPECT_EQ(records_of(want[0] + "\r\n" + tail + "z"), want) << pad;
  }
}

// Standard input through a pipe, read as text.
std::vector<std::string> stdin_records_of(const std::string& bytes) {
  ScratchDir dir;
  write_file(dir.file("in"), bytes);
  int fd = ::open(dir.file("in").c_str(), O_RDONLY);
  Io io(Console{fd, 1, 2});
  std::vector<std::string> out;
  std::string end = diagnostic_of([&] {
    for (;;) out.emplace_back(io.read_record(Io::kStdin, kAt));
  });
  EXPECT_EQ(first_line(end), "An endfile record was detected in a READ statement (unit= 5).");
  ::close(fd);
  return out;
}

TEST(StdinRecords, TextRules) {
  struct Case {
    std::string bytes;
    Records records;
  };
  // clang-format off
  const Case cases[] = {
      {"abc\r\ndef\n",                     {"abc", "def"}},
      {"a\rb\r\n",                         {"ab"}},
      {std::string("ab\0cd\nef\n", 9),     {"ab", "ef"}},
      {std::string("\0\n", 2),             {""}},
      {"ab\032cd\nef\n",                   {"ab"}},
      {"\032\n",                           {}},
      {"ab\ncd",                           {"ab", "cd"}},
      {"\n\n",                             {"", ""}},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(stdin_records_of(c.bytes), c.records) << c.bytes;
}

// BACKSPACE steps back over exactly the record last read, whatever its line end.
TEST(Backspace, ExactlyOneRecordWhateverItsEnd) {
  const std::string files[] = {"a\r\n\r\nb\r\nlast", "a\n\nb\nlast", "a\rx\n\rx\nb\r\nlast\r"};
  for (const std::string& bytes : files) {
    ScratchDir dir;
    write_file(dir.file("f"), bytes);
    Io io(Console{});
    io.open(99, dir.file("f"), "unknown", kAt);
    io.backspace(99, kAt);  // at the start: nothing
    for (const char* want : {"a", "", "b", "last"}) {
      EXPECT_EQ(io.read_record(99, kAt), want) << bytes;
      io.backspace(99, kAt);
      EXPECT_EQ(io.read_record(99, kAt), want) << bytes;
    }
    io.backspace(99, kAt);
    io.backspace(99, kAt);  // twice: back over "b" too
    EXPECT_EQ(io.read_record(99, kAt), "b") << bytes;
    io.end_run();
    EXPECT_EQ(read_file(dir.file("f")), bytes);
  }
}

TEST(Rewrite, HundredLinesRewrittenWithTwentyHoldExactlyThose) {
  ScratchDir dir;
  std::string old, want;
  for (int i = 0; i < 100; ++i) old += "old line " + std::to_string(i) + "\r\n";
  for (int i = 0; i < 20; ++i) want += "new " + std::to_string(i) + "\r\n";
  write_file(dir.file("out"), old);
  Io io(Console{});
  io.open(98, dir.file("out"), "unknown", kAt);
  for (int i = 0; i < 20; ++i) io.write_record(98, "new " + std::to_string(i), false, kAt);
  io.close(98, kAt);
  EXPECT_EQ(read_file(dir.file("out")), want);
}

TEST(Rewrite, DiagnosticCutsTheFileAfterTheRecordsWritten) {
  ScratchDir dir;
  write_file(dir.file("out"), std::string(1000, 'o'));
  write_file(dir.file("empty"), "");
  Io io(Console{-1, -1, -1});
  io.open(98, dir.file("out"), "unknown", kAt);
  io.open(99, dir.file("empty"), "unknown", kAt);
  io.write_record(98, "one", false, kAt);
  io.write_record(98, "two", true, kAt);  // left open: no line end
  EXPECT_NE(diagnostic_of([&] { io.read_record(99, kAt); }), "");
  io.end_run();
  EXPECT_EQ(read_file(dir.file("out")), "one\r\ntwo");
}

TEST(Open, MissingFileIsCreatedEmptyAtOnce) {
  ScratchDir dir;
  Io io(Console{});
  EXPECT_FALSE(io.exists(dir.file("new"), kAt));
  io.open(99, "  " + dir.file("new") + "  ", "  UnKnown ", kAt);
  EXPECT_TRUE(io.exists(dir.file("new"), kAt));
  EXPECT_TRUE(io.opened(99));
  io.close(99, kAt);
  EXPECT_FALSE(io.opened(99));
  EXPECT_EQ(read_file(dir.file("new")), "");
  EXPECT_TRUE(io.exists(dir.path().string(), kAt));  // a directory exists too
}

TEST(Open, DirectoryFailsAtTheFirstTransfer) {
  ScratchDir dir;
  Io io(Console{});
  io.open(99, dir.path().string(), "unknown", kAt);
  EXPECT_EQ(diagnostic_of([&] { io.read_record(99, kAt); }),
            "An I/O statement cannot be executed for a directory (unit=99).\n"
            " Error occurs at or near line 42 of _MAIN__   \n");
}

TEST(Open, InvalidNames) {
  for (std::string name : {"dir/", "a//b", "a /b", "a \\b", "a\\"}) {
    Io io(Console{});
    EXPECT_EQ(first_line(diagnostic_of([&] { io.open(98, name, "unknown", kAt); })),
              "The value of the FILE specifier in an OPEN statement is invalid (unit=98).")
        << name;
    EXPECT_EQ(first_line(diagnostic_of([&] { io.exists(name, kAt); })),
              "The value of the FILE specifier in an INQUIRE statement is invalid.")
        << name;
  }
  Io io(Console{});  // a NUL would cut the name short at the system call
  EXPECT_NE(diagnostic_of([&] { io.open(98, std::string("a\0b", 3), "unknown", kAt); }), "");
}

TEST(Open, MissingDirectoryIsSystemCallOpen) {
  ScratchDir dir;
  Io io(Console{});
  EXPECT_EQ(diagnostic_of([&] { io.open(98, dir.file("none/out.txt"), "unknown", kAt); }),
            "An I/O error was detected (system call=open, errno=2, system message=\"no such file or "
            "directory\", unit=98).\n"
            " Error occurs at or near line 42 of _MAIN__   \n");
}

TEST(Open, RefusesAFileThatIsOneOfTheInputs) {
  ScratchDir dir;
  write_file(dir.file("ctl"), "keep\n");
  ::symlink(dir.file("ctl").c_str(), dir.file("link").c_str());
  // The rule and its message are the program's; the unit table applies it once the name is known.
  constexpr Message kRefused{1001, Severity::Error, Echo::None, "Refused (unit={unit})."};
  const std::string ctl = dir.file("ctl");
  const std::string_view inputs[] = {"none", ctl};
  Io io(Console{});
  for (std::string name : {dir.file("ctl"), dir.file("link"), dir.path().string() + "/./ctl"}) {
    EXPECT_EQ(first_line(diagnostic_of([&] {
                io.open(98, name, "unknown", kAt, {inputs, &kRefused});
              })),
              "Refused (unit=98).");
  }
  EXPECT_EQ(read_file(dir.file("ctl")), "keep\n");
  io.open(98, dir.file("other"), "unknown", kAt, {inputs, &kRefused});
  EXPECT_TRUE(io.opened(98));
}

// A reader that leaves while a write waits for room in the pipe: the write returns the bytes it put
// and the kernel raises SIGPIPE, which must not end the process once the platform unblocks it; the
// next write meets EPIPE, which the caller reports.
TEST(Write, AReaderThatLeavesDuringAWriteIsEpipeNotTheSignal) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t reader = ::fork();
  if (reader == 0) {  // takes one page, then goes while the writer waits for room
    ::close(fds[1]);
    char page[4096];
    std::size_t got = 0;
    while (got < sizeof page) {
      const ssize_t r = ::read(fds[0], page + got, sizeof page - got);
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    ::_exit(0);
  }
  ::close(fds[0]);
  const std::string bytes(std::size_t{1} << 20, 'x');  // far more than a pipe holds
  recio::System& sys = recio::native_system();
  std::size_t put = 0;
  const int first = sys.write(fds[1], bytes.data(), bytes.size(), put);
  EXPECT_TRUE(first == 0 || first == EPIPE) << first;
  EXPECT_LT(put, bytes.size());
  std::size_t again = 0;
  EXPECT_EQ(sys.write(fds[1], bytes.data(), bytes.size(), again), EPIPE);
  EXPECT_EQ(again, 0u);
  ::close(fds[1]);
  int ws = 0;
  ::waitpid(reader, &ws, 0);
}

// A write to a regular file goes without the SIGPIPE guard. A descriptor number that was such a file
// and is then a pipe whose reader has gone still gets the guard: closed through the platform, or
// never opened by it (then its fstat marks nothing), a write to it is EPIPE, not the signal.
TEST(Write, ANumberThatWasARegularFileIsGuardedAsAPipe) {
  testing_support::ScratchDir dir;
  write_file(dir.file("f"), "x");
  recio::System& sys = recio::native_system();
  for (const bool ours : {true, false}) {
    SCOPED_TRACE(ours ? "opened by the platform" : "opened by someone else");
    recio::Handle h = recio::kNoHandle;
    if (ours) {
      ASSERT_EQ(sys.open(dir.file("f").c_str(), recio::Access::ReadWrite, h), 0);
    } else {
      h = ::open(dir.file("f").c_str(), O_RDWR);
      ASSERT_GE(h, 0);
    }
    recio::FileInfo info;
    ASSERT_EQ(sys.fstat(h, info), 0);
    ASSERT_TRUE(info.regular);
    std::size_t put = 0;
    ASSERT_EQ(sys.write(h, "y", 1, put), 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);  // while the file is open: two other numbers
    if (ours) {
      ASSERT_EQ(sys.close(h), 0);
    } else {
      ASSERT_EQ(::close(h), 0);
    }
    ASSERT_EQ(::dup2(fds[1], h), h);  // the pipe's writing end under the file's old number
    ::close(fds[1]);
    ::close(fds[0]);  // the reader has gone
    EXPECT_EQ(sys.write(h, "z", 1, put), EPIPE);
    ::close(h);
  }
}

TEST(Write, FullDeviceIsSystemCallWriteAtTheWrite) {
  Io io(Console{});
  io.open(98, "/dev/full", "unknown", kAt);
  EXPECT_EQ(first_line(diagnostic_of([&] { io.write_record(98, "record", false, kAt); })),
            "An I/O error was detected (system call=write, errno=28, system message=\"no space left on "
            "device\", unit=98).");
  io.end_run();
}

// ---- Collected output ------------------------------------------------------------------------------

// Records numbered from 0, "record 0\r\n" ... : the bytes of the first n.
std::string numbered(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "record " + std::to_string(i) + "\r\n";
  return s;
}

// Whether `file` is `all` cut after one of its records (every record ends with CR LF).
bool whole_prefix(const std::string& file, const std::string& all) {
  return all.starts_with(file) && (file.empty() || file.ends_with("\r\n"));
}

// The replacement a unit writes beside `file` while the run goes on (the first name it tries).
// Where the platform makes it unnamed (O_TMPFILE), it is the open file of this process whose name
// under /proc is its folder's "#N (deleted)".
std::string unnamed_replacement(const std::string& file) {
  namespace fs = std::filesystem;
  const std::string folder = fs::path(file).parent_path().string() + "/#";
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
    const fs::path to = fs::read_symlink(fd.path(), ec);
    if (!ec && to.string().starts_with(folder)) return fd.path().string();
  }
  return "";
}
std::string replacement_of(const std::string& file) {
  const std::string unnamed = unnamed_replacement(file);
  return read_file(unnamed.empty() ? file + ".stackgen-1.tmp" : unnamed);
}
bool replacement_exists(const std::string& file) {
  return std::filesystem::exists(file + ".stackgen-1.tmp") || !unnamed_replacement(file).empty();
}

TEST(CollectedOutput, RecordsReachARegularFileInLargeWritesAndAllAtClose) {
  ScratchDir dir;
  FaultySystem sys;
  Io io(Console{}, sys);
  io.open(98, dir.file("out"), "unknown", kAt);
  const int n = 20000;  // about 290 KB
  for (int i = 0; i < n; ++i) io.write_record(98, "record " + std::to_string(i), false, kAt);
  const std::string before_close = replacement_of(dir.file("out"));
  EXPECT_EQ(read_file(dir.file("out")), "");  // the file OPEN created, until the CLOSE
  io.close(98, kAt);
  const std::string all = numbered(n);
  EXPECT_EQ(read_file(dir.file("out")), all);
  EXPECT_FALSE(replacement_exists(dir.file("out")));
  EXPECT_LE(sys.count(Call::Write), static_cast<int>(all.size() / kFlushAt) + 1);
  EXPECT_TRUE(whole_prefix(before_close, all));
  EXPECT_LE(before_close.size(), all.size());  // the replacement holds no more than all
  EXPECT_LT(all.size() - before_close.size(), kFlushAt + 20);
}

// Before the console is written to, and before the unit is read or stepped back, every record
// collected is in the file, here the replacement; the output file itself stays the older one until
// the end. A READ after a WRITE reads what the replacement holds, never the older file's bytes.
TEST(CollectedOutput, InTheFileBeforeTheConsoleIsWrittenAndBeforeAReadOfTheUnit) {
  ScratchDir dir;
  const std::string old = "old\r\nold\r\nold\r\nold\r\nold\r\n";
  write_file(dir.file("out"), old);
  const int out = ::open(dir.file("stdout").c_str(), O_WRONLY | O_CREAT, 0644);
  const int err = ::open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT, 0644);
  Io io(Console{-1, out, err});
  io.open(98, dir.file("out"), "unknown", kAt);
  io.write_record(98, "one", false, kAt);
  io.write_record(Io::kStdout, " shown", false, kAt);
  EXPECT_EQ(replacement_of(dir.file("out")), "one\r\n");
  io.write_record(98, "two", false, kAt);
  io.write_record(Io::kStderr, "error line", false, kAt);
  EXPECT_EQ(replacement_of(dir.file("out")), "one\r\ntwo\r\n");
  io.write_record(98, "three", false, kAt);
  io.backspace(98, kAt);  // back to "three", which is in the file, and written over
  EXPECT_EQ(replacement_of(dir.file("out")), "one\r\ntwo\r\nthree\r\n");
  io.write_record(98, "3", false, kAt);
  EXPECT_EQ(io.read_record(98, kAt), "ee");  // the rest of "three", read after the new "3"
  EXPECT_EQ(first_line(diagnostic_of([&] { io.read_record(98, kAt); })),
            "An endfile record was detected in a READ statement (unit=98).");
  EXPECT_EQ(read_file(dir.file("out")), old);
  io.end_run();
  ::close(out);
  ::close(err);
  EXPECT_EQ(read_file(dir.file("out")), "one\r\ntwo\r\n3\r\nee\r\n");  // nothing of the older file
  EXPECT_EQ(read_file(dir.file("stdout")), "shown\n");
  EXPECT_EQ(read_file(dir.file("stderr")), "error line\n");
}

// The records collected reach the file (the replacement) before the file-name prompt waits for an
// answer, and a failure of that write is reported at the OPEN before the prompt is shown.
TEST(CollectedOutput, InTheFileBeforeTheFileNamePromptWaits) {
  for (const bool disk_full : {false, true}) {
    SCOPED_TRACE(disk_full ? "disk full" : "written");
    ScratchDir dir;
    write_file(dir.file("out"), "old\r\n");
    write_file(dir.file("in"), dir.file("model") + "\n");
    const int in = ::open(dir.file("in").c_str(), O_RDONLY);
    const int out = ::open(dir.file("stdout").c_str(), O_WRONLY | O_CREAT, 0644);
    FaultySystem sys;
    if (disk_full) sys.inject(Call::Write, 1, Fault::Error, ENOSPC);
    Io io(Console{in, out, -1}, sys);
    io.open(98, dir.file("out"), "unknown", kAt);
    io.write_record(98, "one", false, kAt);
    const std::string d = diagnostic_of([&] { io.open(99, "", "unknown", Site{&stackgen::kMain, 160}); });
    if (disk_full) {
      EXPECT_EQ(d,
                "An I/O error was detected (system call=write, errno=28, system message=\"no space left on "
                "device\", unit=98).\n Error occurs at or near line 160 of _MAIN__   \n");
      EXPECT_EQ(read_file(dir.file("stdout")), "");
    } else {
      EXPECT_EQ(d, "");
      EXPECT_EQ(replacement_of(dir.file("out")), "one\r\n");
    }
    io.end_run();
    ::close(in);
    ::close(out);
  }
}

// A write that fails is reported at the statement that makes it. Into a replacement, the records
// are lost and the older file stays whole; in place (a hard link), the file keeps only the whole
// records that reached it: a short write followed by a failure leaves part of a record on the disk,
// which the end of the run cuts away, together with the older tail. The cut exactly at a record's
// end keeps that record.
TEST(CollectedOutput, FailedWriteLeavesTheOlderFileOrWholeRecordsOnly) {
  struct Case {
    const char* name;
    Fault first;     // the first write
    int err_second;  // the second write fails with this error
    bool linked;     // the output has a second name: written in place
  };
  // clang-format off
  const Case cases[] = {{"short then ENOSPC",            Fault::Short,     ENOSPC, false},
                        {"interrupted then EIO",         Fault::Interrupt, EIO,    false},
                        {"zero then ENOSPC",             Fault::Zero,      ENOSPC, false},
                        {"short then ENOSPC, linked",    Fault::Short,     ENOSPC, true},
                        {"interrupted then EIO, linked", Fault::Interrupt, EIO,    true},
                        {"zero then ENOSPC, linked",     Fault::Zero,      ENOSPC, true}};
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string old(500000, 'o');  // an older, longer file
    write_file(dir.file("out"), old);
    if (c.linked) {
      ASSERT_EQ(::link(dir.file("out").c_str(), dir.file("other name").c_str()), 0);
    }
    FaultySystem sys;
    sys.inject(Call::Write, 1, c.first);
    sys.inject(Call::Write, 2, Fault::Error, c.err_second);
    Io io(Console{-1, -1, -1}, sys);
    io.open(98, dir.file("out"), "unknown", kAt);
    const int n = 20000;
    int failed_at = -1;
    recio::Ended e = testing_support::ended_by([&] {
      for (int i = 0; i < n; ++i) {
        failed_at = i;
        io.write_record(98, "record " + std::to_string(i), false, Site{&stackgen::kMain, 192});
      }
    });
    EXPECT_EQ(e.status, 12);
    EXPECT_EQ(e.text(), "An I/O error was detected (system call=write, errno=" +
                            std::to_string(c.err_second) + ", system message=\"" +
                            (c.err_second == ENOSPC ? "no space left on device" : "input/output error") +
                            "\", unit=98).\n Error occurs at or near line 192 of _MAIN__   \n");
    EXPECT_LT(failed_at, n - 1);  // reported at the WRITE that made the write, not later
    EXPECT_TRUE(io.end_run().empty());
    const std::string file = read_file(dir.file("out"));
    EXPECT_FALSE(replacement_exists(dir.file("out")));
    if (c.linked) {
      EXPECT_TRUE(whole_prefix(file, numbered(n))) << file.size();
      EXPECT_LT(file.size(), kFlushAt);
      EXPECT_EQ(read_file(dir.file("other name")), file);
    } else {
      EXPECT_EQ(file, old);
    }
  }
}

// A write cut short exactly at the end of a record, then failing: that record reached the file and
// stays, the next one does not (in place: a hard-linked output).
TEST(CollectedOutput, WriteCutShortAtARecordEndKeepsThatRecord) {
  ScratchDir dir;
  write_file(dir.file("out"), std::string(1000, 'o'));
  ASSERT_EQ(::link(dir.file("out").c_str(), dir.file("link").c_str()), 0);
  // The two records are 10 bytes: the short write takes half of them, exactly the first record.
  FaultySystem sys;
  sys.inject(Call::Write, 1, Fault::Short);
  sys.inject(Call::Write, 2, Fault::Error, ENOSPC);
  Io io(Console{-1, -1, -1}, sys);
  io.open(98, dir.file("out"), "unknown", kAt);
  io.write_record(98, "one", false, kAt);
  io.write_record(98, "two", false, kAt);
  EXPECT_EQ(first_line(diagnostic_of([&] { io.close(98, kAt); })),
            "An I/O error was detected (system call=write, errno=28, system message=\"no space left on "
            "device\", unit=98).");
  EXPECT_EQ(read_file(dir.file("out")), "one\r\n");
}

// After a diagnostic, the write of the records still collected happens at the end of the run. Its
// failure is reported after the diagnostic, with that diagnostic's traceback, and the status is the
// higher of the two. A replacement that fails on the way (its write, the fstat before its cut, its
// sync, its rename) is removed and the older file stays; in place (a hard link), a failed write
// leaves nothing of the record and a failed cut the older tail.
TEST(CollectedOutput, FailureAtTheEndOfTheRunIsReportedAfterTheDiagnostic) {
  const std::string eof = "An endfile record was detected in a READ statement (unit= 5).\n";
  const std::string warning =
      "Invalid decimal character x was detected (unit= 5).\n"
      "(the relative position causing an error in a record = 1 )\n1x\n ?\n";
  const std::string old(1000, 'o');
  struct Case {
    const char* name;
    const char* stdin_bytes;
    Call call;
    int nth;
    bool linked;
    std::string first;  // the diagnostic that ended the run, without its traceback
    const char* second_call;
    std::string file;
  };
  // clang-format off
  const Case cases[] = {
      {"write after an end of file",     "",      Call::Write,    1, false, eof,     "write",     old},
      {"write after a warning",          "1x\n", Call::Write,    1, false, warning, "write",     old},
      {"fstat in place after a warning", "1x\n", Call::Fstat,    2, true,  warning, "fstat",
       "kept\r\n" + std::string(994, 'o')},
      {"fsync after a warning",          "1x\n", Call::Sync,     1, false, warning, "fsync",     old},
      {"rename after a warning",         "1x\n", Call::Rename,   1, false, warning, "rename",    old},
      {"write in place after a warning", "1x\n", Call::Write,    1, true,  warning, "write",     ""},
      {"cut in place after a warning",   "1x\n", Call::Truncate, 1, true,  warning, "ftruncate",
       "kept\r\n" + std::string(994, 'o')},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    write_file(dir.file("out"), old);
    if (c.linked) {
      ASSERT_EQ(::link(dir.file("out").c_str(), dir.file("link").c_str()), 0);
    }
    write_file(dir.file("in"), c.stdin_bytes);
    const int in = ::open(dir.file("in").c_str(), O_RDONLY);
    const int err = ::open(dir.file("err").c_str(), O_WRONLY | O_CREAT, 0644);
    FaultySystem sys;
    // The fstat of the first transfer is the first; the one of the cut in place the second (a
    // replacement's length is known: it has none).
    sys.inject(c.call, c.nth, Fault::Error, ENOSPC);
    auto program = [&](Io& io) {
      io.open(98, dir.file("out"), "unknown", Site{&stackgen::kMain, 103});
      io.write_record(98, "kept", false, Site{&stackgen::kMain, 110});
      std::int32_t n = 0;
      recio::read_list(io, Io::kStdin, Site{&stackgen::kMain, 78}, n);
      recio::read_list(io, Io::kStdin, Site{&stackgen::kMain, 78}, n);
    };
    EXPECT_EQ(run_program(Console{in, -1, err}, program, sys), 12);
    const std::string trace = " Error occurs at or near line 78 of _MAIN__   \n";
    EXPECT_EQ(read_file(dir.file("err")),
              c.first + trace + "An I/O error was detected (system call=" + c.second_call +
                  ", errno=28, system message=\"no space left on device\", unit=98).\n" + trace);
    EXPECT_EQ(read_file(dir.file("out")), c.file);
    EXPECT_FALSE(replacement_exists(dir.file("out")));
    ::close(in);
    ::close(err);
  }
}

// The cut of a file written in place asks for its length; a replacement's is known (the bytes
// written to it), so its CLOSE makes no fstat.
TEST(CollectedOutput, FstatFailingAtCloseIsReportedThere) {
  ScratchDir dir;
  write_file(dir.file("out"), std::string(1000, 'o'));
  ASSERT_EQ(::link(dir.file("out").c_str(), dir.file("link").c_str()), 0);  // written in place
  FaultySystem sys;
  sys.inject(Call::Fstat, 2, Fault::Error, EIO);  // the first is the first transfer's
  Io io(Console{-1, -1, -1}, sys);
  io.open(98, dir.file("out"), "unknown", kAt);
  io.write_record(98, "new", false, kAt);
  EXPECT_EQ(first_line(diagnostic_of([&] { io.close(98, kAt); })),
            "An I/O error was detected (system call=fstat, errno=5, system message=\"input/output error\", "
            "unit=98).");
  EXPECT_FALSE(io.opened(98));
  EXPECT_EQ(read_file(dir.file("out")), "new\r\n" + std::string(995, 'o'));  // not cut
}

TEST(CollectedOutput, ReplacementIsClosedWithoutAnFstat) {
  ScratchDir dir;
  write_file(dir.file("out"), std::string(1000, 'o'));
  FaultySystem sys;
  Io io(Console{-1, -1, -1}, sys);
  io.open(98, dir.file("out"), "unknown", kAt);
  io.write_record(98, "new", false, kAt);
  io.backspace(98, kAt);
  io.write_record(98, "n", false, kAt);  // over the record before: the replacement is cut after it
  const int before = sys.count(Call::Fstat);
  EXPECT_EQ(diagnostic_of([&] { io.close(98, kAt); }), "");
  EXPECT_EQ(sys.count(Call::Fstat), before);
  EXPECT_EQ(read_file(dir.file("out")), "n\r\n");
}

// A write that puts nothing, again and again, is no progress: after kMaxStalls of them it is EIO
// rather than a loop for ever; fewer of them in a row are waited out.
TEST(CollectedOutput, WritesThatPutNothingEndInEio) {
  for (const int zeros : {kMaxStalls - 1, kMaxStalls, testing_support::kAlways}) {
    SCOPED_TRACE(zeros);
    ScratchDir dir;
    FaultySystem sys;
    sys.inject(Call::Write, 1, Fault::Zero, 0, zeros);
    Io io(Console{-1, -1, -1}, sys);
    io.open(98, dir.file("out"), "unknown", kAt);
    io.write_record(98, "record", false, kAt);
    const std::string d = diagnostic_of([&] { io.close(98, kAt); });
    if (zeros < kMaxStalls) {
      EXPECT_EQ(d, "");
      EXPECT_EQ(read_file(dir.file("out")), "record\r\n");
    } else {
      EXPECT_EQ(first_line(d),
                "An I/O error was detected (system call=write, errno=5, system message=\"input/output "
                "error\", unit=98).");
      EXPECT_EQ(sys.count(Call::Write), kMaxStalls);
      EXPECT_EQ(read_file(dir.file("out")), "");
    }
  }
}

// Each failing call is named as itself, also under the dry run of --check, whose reads go to the
// file at the unit's position without a seek of their own: a failed lseek (BACKSPACE over a record
// it must look back for) is lseek, not read.
TEST(DryRun, FailedSeekIsNamedLseek) {
  ScratchDir dir;
  write_file(dir.file("f"), "one\r\ntwo\r\nthree\r\n");
  FaultySystem faulty;
  faulty.inject(Call::Seek, 1, Fault::Error, EIO);
  DryRunSystem dry(faulty);
  Io io(Console{-1, -1, -1}, dry);
  io.open(99, dir.file("f"), "unknown", kAt);
  EXPECT_EQ(io.read_record(99, kAt), "one");
  EXPECT_EQ(io.read_record(99, kAt), "two");
  io.backspace(99, kAt);  // back over "two", from memory
  EXPECT_EQ(first_line(diagnostic_of([&] { io.backspace(99, kAt); })),
            "An I/O error was detected (system call=lseek, errno=5, system message=\"input/output error\", "
            "unit=99).");
  io.end_run();
}

TEST(Units, FreeAfterClose) {
  ScratchDir dir;
  Io io(Console{});
  EXPECT_FALSE(io.opened(99));
  io.open(99, dir.file("a"), "unknown", kAt);
  io.open(98, dir.file("b"), "unknown", kAt);
  io.close(99, kAt);
  EXPECT_FALSE(io.opened(99));
  EXPECT_TRUE(io.opened(98));
  EXPECT_TRUE(io.opened(Io::kStdin) && io.opened(Io::kStdout) && io.opened(Io::kStderr));
}

// The file-name prompt of an OPEN with a blank name: asked again for an empty or invalid answer;
// the end of standard input ends the run on unit 5 at the OPEN.
TEST(FileNamePrompt, AsksUntilTheAnswerIsAName) {
  ScratchDir dir;
  std::string answer = dir.file("named.txt");
  write_file(dir.file("in"), "\n   \nbad/\n  " + answer + "  \n");
  write_file(dir.file("out"), "");
  int in = ::open(dir.file("in").c_str(), O_RDONLY);
  int out = ::open(dir.file("out").c_str(), O_WRONLY);
  Io io(Console{in, out, 2});
  io.open(98, "    ", "unknown", kAt);
  io.write_record(98, "x", false, kAt);
  io.end_run();
  std::string prompt = "Please enter file name\n UNIT 98:";
  EXPECT_EQ(read_file(dir.file("out")), prompt + prompt + prompt + prompt);
  EXPECT_EQ(read_file(answer), "x\r\n");
  ::close(in);
  ::close(out);
}

// An answer of exactly 255 characters is a name; a longer one is refused whole, with a message and
// the prompt again, and no part of it is taken as the next answer.
TEST(FileNamePrompt, LongAnswerIsRefusedWhole) {
  ScratchDir dir;
  std::string name = dir.file(std::string(255 - dir.path().string().size() - 1, 'n'));
  ASSERT_EQ(name.size(), 255u);
  write_file(dir.file("in"), name + "\n" + name + "tail\n" + std::string(300, 'x') + dir.file("short") +
                                 "\n" + dir.file("short") + "\nnext\n");
  int in = ::open(dir.file("in").c_str(), O_RDONLY);
  int out = ::open(dir.file("out").c_str(), O_WRONLY | O_CREAT, 0644);
  Io io(Console{in, out, 2});
  io.open(98, "", "unknown", kAt);  // exactly 255: the name
  io.open(97, "", "unknown", kAt);  // longer, twice: refused, and then the short name
  EXPECT_EQ(io.read_record(Io::kStdin, kAt), "next");
  EXPECT_TRUE(io.exists(name, kAt));
  EXPECT_TRUE(io.exists(dir.file("short"), kAt));
  EXPECT_FALSE(io.exists(dir.file("tail"), kAt));
  EXPECT_FALSE(io.exists(name + "tail", kAt));
  const std::string prompt = "Please enter file name\n UNIT ";
  const std::string refused = std::string(kAnswerTooLong) + "\n";
  EXPECT_EQ(read_file(dir.file("out")),
            prompt + "98:" + prompt + "97:" + refused + prompt + "97:" + refused + prompt + "97:");
  ::close(in);
  ::close(out);
}

TEST(FileNamePrompt, EndOfInputIsEndOfFileOnUnitFive) {
  int in = ::open("/dev/null", O_RDONLY);
  Io io(Console{in, ::open("/dev/null", O_WRONLY), 2});
  EXPECT_EQ(diagnostic_of([&] { io.open(98, "", "unknown", kAt); }),
            "An endfile record was detected in a READ statement (unit= 5).\n"
            " Error occurs at or near line 42 of _MAIN__   \n");
  ::close(in);
}

}  // namespace
}  // namespace recio
