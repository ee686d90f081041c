// The built program on files that are not plain files, and with standard streams closed: FIFOs as the
// control, model and output file, fed or read in pieces by a thread as another program would; the
// null device; a directory where no file can be created. Every run is bounded (the child has an alarm
// clock), so a hang fails the test instead of blocking it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/program_run.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

const fs::path kExamples = fs::path(STACKGEN_SOURCE_DIR) / "examples";
constexpr unsigned kAlarmSeconds = 20;  // far beyond any run here, which takes milliseconds
constexpr int kAlarmStatus = 128 + SIGALRM;

std::string example_out() {
  return read_file((fs::path(STACKGEN_SOURCE_DIR) / "tests/e2e/example.out").string());
}
std::string example_ctl() { return read_file((kExamples / "stackgen.ctl").string()); }
std::string example_model() { return read_file((kExamples / "model.txt").string()); }

// The example control file with other names for the model file (section 1) and the output file (2).
std::string control_naming(const std::string& model, const std::string& output) {
  std::string s = example_ctl();
  s.replace(s.find("\nmodel.txt\n"), 11, "\n" + model + "\n");
  s.replace(s.find("\nstackgen.out\n"), 14, "\n" + output + "\n");
  return s;
}

using testing_support::Outcome;

// Which standard streams the program starts with closed.
struct Closed {
  bool in = false, out = false, err = false;
};

// Runs the program in `dir` with `input` on standard input.
Outcome run_in(const ScratchDir& dir, const std::string& input, Closed closed = {}) {
  testing_support::RunOptions opt;
  opt.input = input;
  opt.close_in = closed.in;
  opt.close_out = closed.out;
  opt.close_err = closed.err;
  return testing_support::run_program(dir.path(), opt);
}

// Another program at the other end of a FIFO: it writes `bytes` in `pieces` pieces, `gap` apart, then
// closes; or it reads everything until the program closes its end. It gives up when the program has
// not opened the FIFO within the alarm time.
class FifoPeer {
 public:
  FifoPeer(std::string path, std::string bytes, int pieces, std::chrono::milliseconds gap)
      : path_(std::move(path)) {
    ::mkfifo(path_.c_str(), 0644);
    thread_ = std::thread([=, this] {
      feed(bytes, pieces, gap);
      ended_ = true;
    });
  }
  FifoPeer(std::string path, std::chrono::milliseconds late, std::size_t at_most = std::string::npos)
      : path_(std::move(path)) {
    ::mkfifo(path_.c_str(), 0644);
    thread_ = std::thread([=, this] {
      drain(late, at_most);
      ended_ = true;
    });
  }
  ~FifoPeer() { finish(); }

  // Waits for the peer. A reader still waiting for a writer (the program never opened the FIFO) is
  // let go: a writer that opens and closes at once ends its open, and its read then meets the end.
  // Tried until the peer has ended, since it may not have reached its open yet.
  const std::string& finish() {
    if (thread_.joinable()) {
      done_ = true;
      while (!ended_) {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      thread_.join();
    }
    return got_;
  }

 private:
  void feed(const std::string& bytes, int pieces, std::chrono::milliseconds gap) {
    // The program may close its end before the last piece (it reads nothing after section 8): the
    // write then fails with EPIPE instead of ending this process.
    ::signal(SIGPIPE, SIG_IGN);
    int fd = -1;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kAlarmSeconds);
         fd < 0 && !done_ && std::chrono::steady_clock::now() < until;) {
      fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);  // ENXIO until the program opens it
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (fd < 0) return;
    ::fcntl(fd, F_SETFL, 0);
    const std::size_t step = (bytes.size() + pieces - 1) / static_cast<std::size_t>(pieces);
    for (std::size_t at = 0; at < bytes.size(); at += step) {
      const std::string piece = bytes.substr(at, step);
      if (::write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) break;
      std::this_thread::sleep_for(gap);
    }
    ::close(fd);
  }
  void drain(std::chrono::milliseconds late, std::size_t at_most) {
    std::this_thread::sleep_for(late);
    const int fd = ::open(path_.c_str(), O_RDONLY);
    if (fd < 0) return;
    char buf[4096];
    for (ssize_t n;
         got_.size() < at_most && (n = ::read(fd, buf, std::min(sizeof buf, at_most - got_.size()))) > 0;)
      got_.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
  }

  std::string path_;
  std::thread thread_;
  std::string got_;
  std::atomic<bool> done_ = false;
  std::atomic<bool> ended_ = false;
};

// A closed standard stream is the null device for the run: no file takes its descriptor, so neither
// the prompt nor a diagnostic lands in the control or the model file, and the input files stay as
// they are.
TEST(ClosedStreams, NoFileTakesTheirPlace) {
  struct Case {
    const char* name;
    Closed closed;
    const char* model;  // the model-file entry
    int status;
    bool converted;
  };
  const Case cases[] = {
      {"stderr, a good run", {false, false, true}, "model.txt", 0, true},
      {"stderr, a failing run", {false, false, true}, "none.txt", 12, false},
      {"stdout and stderr, a failing run", {false, true, true}, "none.txt", 12, false},
      {"stdout, a good run", {false, true, false}, "model.txt", 0, true},
      {"all three", {true, true, true}, "model.txt", 12, false},  // no answer at the prompt: 21 at 78
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string control = control_naming(c.model, "stackgen.out");
    write_file(dir.file("stackgen.ctl"), control);
    write_file(dir.file("model.txt"), example_model());
    const Outcome o = run_in(dir, "\n", c.closed);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(read_file(dir.file("stackgen.ctl")), control);
    EXPECT_EQ(read_file(dir.file("model.txt")), example_model());
    if (c.converted) {
      EXPECT_EQ(read_file(dir.file("stackgen.out")), example_out());
    }
    if (fs::exists(dir.file("none.txt"))) {  // the missing model file, created empty at its OPEN
      EXPECT_EQ(read_file(dir.file("none.txt")), "");
    }
    if (!c.closed.err) {
      EXPECT_EQ(o.err.empty(), c.status == 0);
    }
  }
}

// A FIFO as an input file, fed in pieces: the program opens it for reading only (never as a writer
// of its own), reads each piece as it comes, steps back over a record that came in two pieces without
// a seek, and converts as from a file. A writer that stops early ends the run with end of file rather
// than a wait for ever.
TEST(Fifos, InputsFedInPieces) {
  struct Case {
    const char* name;
    const char* fifo;  // "stackgen.ctl" or "model.txt"
    int pieces;
    bool whole;  // the whole file, or its first half
    int status;
  };
  const Case cases[] = {
      {"control file in 40 pieces", "ctl.fifo", 40, true, 0},
      {"control file byte by byte", "ctl.fifo", 2000, true, 0},
      {"model file in 40 pieces", "model.fifo", 40, true, 0},
      {"control file, writer stops halfway", "ctl.fifo", 10, false, 12},
      {"model file, writer stops halfway", "model.fifo", 10, false, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const bool control_fifo = std::string(c.fifo) == "ctl.fifo";
    std::string control = control_naming(control_fifo ? "model.txt" : "model.fifo", "stackgen.out");
    std::string model = example_model();
    std::string& fed = control_fifo ? control : model;
    if (!c.whole) fed.resize(fed.size() / 2);
    if (control_fifo) {
      write_file(dir.file("model.txt"), model);
    } else {
      write_file(dir.file("stackgen.ctl"), control);
    }
    FifoPeer peer(dir.file(c.fifo), fed, c.pieces, std::chrono::milliseconds(c.pieces > 100 ? 0 : 2));
    const Outcome o = run_in(dir, control_fifo ? "ctl.fifo\n" : "\n");
    peer.finish();
    EXPECT_EQ(o.status, c.status) << o.err;
    if (c.status == 0) {
      EXPECT_EQ(o.err, "");
      EXPECT_EQ(read_file(dir.file("stackgen.out")), example_out());
    } else {
      EXPECT_TRUE(o.err.starts_with("An endfile record was detected in a READ statement (unit=99).\n"))
          << o.err;
    }
  }
}

// A FIFO as the output file: the program waits for a reader as any writer does, and every record
// reaches it, also when the reader comes late.
TEST(Fifos, OutputReachesALateReader) {
  ScratchDir dir;
  write_file(dir.file("stackgen.ctl"), control_naming("model.txt", "out.fifo"));
  write_file(dir.file("model.txt"), example_model());
  FifoPeer reader(dir.file("out.fifo"), std::chrono::milliseconds(100));
  const Outcome o = run_in(dir, "\n");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(reader.finish(), example_out());
}

// A reader that leaves before the end: the write that finds no reader is reported (EPIPE) at its
// statement, rather than the process ending by SIGPIPE without a word. The output (a copied block of
// 3000 lines, about 240 KB) is larger than a pipe holds, so the program must meet the closed end.
TEST(Fifos, ReaderThatLeavesIsReported) {
  ScratchDir dir;
  std::string control = control_naming("model.txt", "out.fifo");
  std::string block;
  for (int i = 0; i < 3000; ++i) block += "! line " + std::to_string(i) + "\n";
  const std::size_t section3 = control.find("\nout.fifo\n") + 10;
  control.insert(section3, block);
  write_file(dir.file("stackgen.ctl"), control);
  write_file(dir.file("model.txt"), example_model());
  FifoPeer reader(dir.file("out.fifo"), std::chrono::milliseconds(0), 100);
  const Outcome o = run_in(dir, "\n");
  EXPECT_EQ(reader.finish().size(), 100u);
  EXPECT_EQ(o.status, 12);
  EXPECT_EQ(o.err,
            "An I/O error was detected (system call=write, errno=32, system message=\"broken pipe\", "
            "unit=98).\n Error occurs at or near line 110 of _MAIN__   \n");
}

TEST(Devices, NullDevice) {
  struct Case {
    const char* name;
    const char* answer;  // typed at the prompt
    const char* model;
    const char* output;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"as the output file", "\n", "model.txt", "/dev/null", 0, ""},
      {"as the control file", "/dev/null\n", "model.txt", "stackgen.out", 12,
       "An endfile record was detected in a READ statement (unit=99).\n"
       " Error occurs at or near line 119 of _skipcmnt_                       \n"
       " Called from or near line 91 of _MAIN__       \n"},
      {"as the model file", "\n", "/dev/null", "stackgen.out", 12,
       "An endfile record was detected in a READ statement (unit=99).\n"
       " Error occurs at or near line 162 of _MAIN__   \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    write_file(dir.file("stackgen.ctl"), control_naming(c.model, c.output));
    write_file(dir.file("model.txt"), example_model());
    const Outcome o = run_in(dir, c.answer);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.err, c.err);
  }
}

// No file can be created in the output file's directory: diagnostic 22 at the OPEN, nothing written.
// Root may write into a directory without write permission, so for root that case is skipped; /sys
// refuses new files to root too and stands in for it where it exists.
TEST(Devices, DirectoryWithoutRoomForTheOutput) {
  std::vector<std::pair<std::string, std::string>> dirs;  // directory, the errno part expected
  ScratchDir locked;
  if (::geteuid() != 0) {
    ::chmod(locked.path().c_str(), 0555);
    dirs.emplace_back(locked.path().string(), "errno=13, system message=\"permission denied\"");
  }
  // Only the sysfs itself: in a chroot or a container /sys may be a plain, writable directory.
  constexpr decltype(statfs::f_type) kSysfsMagic = 0x62656572;  // SYSFS_MAGIC of <linux/magic.h>
  struct statfs sys_fs;
  if (::statfs("/sys", &sys_fs) == 0 && sys_fs.f_type == kSysfsMagic)
    dirs.emplace_back("/sys", "errno=13, system message=\"permission denied\"");
  if (dirs.empty()) GTEST_SKIP() << "running as root, and no sysfs is mounted on /sys";
  for (const auto& [where, errno_part] : dirs) {
    SCOPED_TRACE(where);
    ScratchDir dir;
    const std::string control = control_naming("model.txt", where + "/stackgen.out");
    write_file(dir.file("stackgen.ctl"), control);
    write_file(dir.file("model.txt"), example_model());
    const Outcome o = run_in(dir, "\n");
    EXPECT_EQ(o.status, 12);
    EXPECT_EQ(o.err, "An I/O error was detected (system call=open, " + errno_part +
                         ", unit=98).\n Error occurs at or near line 103 of _MAIN__   \n");
    EXPECT_FALSE(fs::exists(where + "/stackgen.out"));
    EXPECT_EQ(read_file(dir.file("stackgen.ctl")), control);
  }
  ::chmod(locked.path().c_str(), 0755);
}

}  // namespace
