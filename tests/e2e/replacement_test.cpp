// The output file replaced whole, through the built program: what an existing output keeps (its
// permissions, owner and group, a symbolic link, a hard link), the files that are written in place
// or refused, a run killed at several points over an older, longer output, runs at the same time
// into one output, memory that runs out, and standard output that cannot be written.
//
// Every run is bounded (the child has an alarm clock). A kill lands mid-run without a timed sleep:
// the model or control file is a FIFO that this test feeds, and the kill comes once the program has
// taken what was fed (and, where asked, the replacement has grown), while the rest is still to come.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/generated_model.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

const fs::path kExamples = fs::path(STACKGEN_SOURCE_DIR) / "examples";
constexpr auto kPatience = std::chrono::seconds(10);

std::string example_out() {
  return read_file((fs::path(STACKGEN_SOURCE_DIR) / "tests/e2e/example.out").string());
}

// The example control file with other names for the model file (section 1) and the output file (2).
std::string control_naming(const std::string& model, const std::string& output) {
  std::string s = read_file((kExamples / "stackgen.ctl").string());
  s.replace(s.find("\nmodel.txt\n"), 11, "\n" + model + "\n");
  s.replace(s.find("\nstackgen.out\n"), 14, "\n" + output + "\n");
  return s;
}

// An older output, longer than any new one here.
std::string older_output() {
  std::string s;
  for (int i = 0; s.size() < 1000000; ++i) s += "older line " + std::to_string(i) + "\r\n";
  return s;
}

// The files of a folder whose names end in ".tmp": replacements left behind.
std::vector<std::string> left_behind(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().ends_with(".tmp")) names.push_back(e.path().filename().string());
  return names;
}

using testing_support::Child;
using testing_support::finish;
using testing_support::Outcome;
using testing_support::RunOptions;

RunOptions as_user(uid_t uid) {
  RunOptions o;
  o.uid = uid;
  return o;
}

// Starts the program in `dir` with `input` on standard input.
Child start(const ScratchDir& dir, const std::string& input, RunOptions opt = {}) {
  opt.input = input;
  return testing_support::start_program(dir.path(), opt);
}

Outcome run_in(const ScratchDir& dir, const std::string& input, const RunOptions& opt = {}) {
  return finish(start(dir, input, opt));
}

// Waits until `ready` holds, at most kPatience.
bool wait_for(const std::function<bool()>& ready) {
  for (auto until = std::chrono::steady_clock::now() + kPatience; std::chrono::steady_clock::now() < until;) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The writing end of a FIFO, opened once the program opens the reading end.
int open_fifo_writer(const std::string& path) {
  int fd = -1;
  wait_for([&] {
    fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);  // ENXIO until the program opens it
    return fd >= 0;
  });
  if (fd >= 0) ::fcntl(fd, F_SETFL, 0);
  return fd;
}

// Whether the program has taken every byte written into the FIFO.
bool drained(int fd) {
  int unread = -1;
  return ::ioctl(fd, FIONREAD, &unread) == 0 && unread == 0;
}

std::int64_t size_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// The size of the replacement a running program writes in `dir`: NAME.stackgen-1.tmp, or where the
// file system makes it unnamed (O_TMPFILE), its open file whose name under /proc is "DIR/#N
// (deleted)"; -1 when there is none.
std::int64_t replacement_size(pid_t pid, const fs::path& dir) {
  if (const std::int64_t named = size_of((dir / "stackgen.out.stackgen-1.tmp").string()); named >= 0)
    return named;
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const fs::path to = fs::read_symlink(fd.path(), ec);
    if (!ec && to.string().starts_with(dir.string() + "/#")) return size_of(fd.path().string());
  }
  return -1;
}

// Whether a new file made in `dir` can be unnamed (O_TMPFILE): then a killed run leaves nothing.
bool unnamed_files(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// ---- What an existing output keeps ----------------------------------------------------------------

TEST(Replacement, KeepsPermissionsOwnerAndGroup) {
  ScratchDir dir;
  write_file(dir.file("stackgen.ctl"), control_naming("model.txt", "stackgen.out"));
  write_file(dir.file("model.txt"), read_file((kExamples / "model.txt").string()));
  write_file(dir.file("stackgen.out"), older_output());
  ASSERT_EQ(::chmod(dir.file("stackgen.out").c_str(), 0604), 0);
  struct stat before;
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(dir.file("stackgen.out").c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::stat(dir.file("stackgen.out").c_str(), &before), 0);
  const Outcome o = run_in(dir, "\n");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(read_file(dir.file("stackgen.out")), example_out());
  struct stat after;
  ASSERT_EQ(::stat(dir.file("stackgen.out").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0604u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file took the name
  EXPECT_TRUE(left_behind(dir.path()).empty());
}

// A symbolic link stays a link: the file it reaches is replaced, beside it, in its own folder.
// A hard link is written in place, so that every name keeps showing the one file.
TEST(Replacement, LinksKeepWhatTheyLinkTo) {
  ScratchDir dir;
  fs::create_directory(dir.path() / "elsewhere");
  write_file(dir.file("elsewhere/real.out"), older_output());
  fs::create_symlink("elsewhere/real.out", dir.path() / "sym.out");
  write_file(dir.file("hard.out"), older_output());
  ASSERT_EQ(::link(dir.file("hard.out").c_str(), dir.file("elsewhere/second name").c_str()), 0);
  write_file(dir.file("model.txt"), read_file((kExamples / "model.txt").string()));
  for (const char* output : {"sym.out", "hard.out"}) {
    SCOPED_TRACE(output);
    write_file(dir.file("stackgen.ctl"), control_naming("model.txt", output));
    const Outcome o = run_in(dir, "\n");
    EXPECT_EQ(o.status, 0) << o.err;
  }
  EXPECT_TRUE(fs::is_symlink(dir.path() / "sym.out"));
  EXPECT_EQ(read_file(dir.file("elsewhere/real.out")), example_out());
  EXPECT_EQ(read_file(dir.file("hard.out")), example_out());
  EXPECT_EQ(read_file(dir.file("elsewhere/second name")), example_out());
  EXPECT_TRUE(left_behind(dir.path()).empty());
  EXPECT_TRUE(left_behind(dir.path() / "elsewhere").empty());
}

// Run as a user without the rights (a test run as root runs the program as nobody): a read-only
// output is the refused open at the first WRITE, with the file untouched; an output in a folder where
// no file can be created is written in place, as before.
TEST(Replacement, FilesThatCannotBeReplaced) {
  const uid_t user = ::geteuid() == 0 ? 65534 : 0;
  ScratchDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  fs::create_directory(dir.path() / "locked");
  write_file(dir.file("model.txt"), read_file((kExamples / "model.txt").string()));
  write_file(dir.file("read-only.out"), older_output());
  ASSERT_EQ(::chmod(dir.file("read-only.out").c_str(), 0444), 0);
  write_file(dir.file("locked/open.out"), older_output());
  ASSERT_EQ(::chmod(dir.file("locked/open.out").c_str(), 0666), 0);
  ASSERT_EQ(::chmod((dir.path() / "locked").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir.file("model.txt").c_str(), 0644), 0);

  write_file(dir.file("stackgen.ctl"), control_naming("model.txt", "read-only.out"));
  Outcome o = run_in(dir, "\n", as_user(user));
  EXPECT_EQ(o.status, 12);
  EXPECT_EQ(o.err,
            "An I/O error was detected (system call=open, errno=13, system message=\"permission denied\", "
            "unit=98).\n Error occurs at or near line 110 of _MAIN__   \n");
  EXPECT_EQ(read_file(dir.file("read-only.out")), older_output());
  // The check foresees it, asking without opening the file (which stays as it was).
  RunOptions check = as_user(user);
  check.args = {"--check", "stackgen.ctl"};
  o = finish(start(dir, "", check));
  EXPECT_EQ(o.status, 12) << o.out;
  EXPECT_NE(
      o.out.find(
          "the conversion would stop:\nstackgen.ctl:5:1: section 2, output-file name \"read-only.out\": "
          "An I/O error was detected (system call=open, errno=13"),
      std::string::npos)
      << o.out;
  EXPECT_EQ(read_file(dir.file("read-only.out")), older_output());

  write_file(dir.file("stackgen.ctl"), control_naming("model.txt", "locked/open.out"));
  o = run_in(dir, "\n", as_user(user));
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(read_file(dir.file("locked/open.out")), example_out());
  EXPECT_TRUE(left_behind(dir.path()).empty());
  // A new output in that folder cannot be created: the run stops at its OPEN, and the check foresees it.
  write_file(dir.file("stackgen.ctl"), control_naming("model.txt", "locked/new.out"));
  o = run_in(dir, "\n", as_user(user));
  EXPECT_EQ(o.status, 12);
  EXPECT_NE(o.err.find("(system call=open, errno=13"), std::string::npos) << o.err;
  o = finish(start(dir, "", check));
  EXPECT_EQ(o.status, 12) << o.out;
  EXPECT_NE(
      o.out.find(
          "the conversion would stop:\nstackgen.ctl:5:1: section 2, output-file name \"locked/new.out\": "
          "An I/O error was detected (system call=open, errno=13"),
      std::string::npos)
      << o.out;
  EXPECT_FALSE(fs::exists(dir.path() / "locked" / "new.out"));
  ::chmod((dir.path() / "locked").c_str(), 0755);
}

// Every writer refuses a file the user may not write, as the conversion does: another user's 0644
// file and the user's own 0444 file, in a folder the user may write, stay as they were, with their
// owner, and the command ends with status 12 (run as nobody; skipped when not root).
TEST(UserFiles, EveryWriterRefusesAFileTheUserMayNotWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of two users";
  constexpr uid_t kUser = 65534, kOther = 12345;  // nobody runs the program; 12345 owns a victim
  const fs::path fixtures = fs::path(STACKGEN_SOURCE_DIR) / "tests/table/fixtures";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* victim;
    const char* bytes;  // of the kind the writer replaces
    const char* message;
  };
  // clang-format off
  const Case cases[] = {
      {"--from-table",    {"--from-table", "site.csv", "victim.txt"},        "victim.txt", "",
       "stackgen: victim.txt: cannot be written (Permission denied)\n"},
      {"--check --table", {"--check", "--table", "victim.csv", "site.ctl"}, "victim.csv", "",
       "stackgen: victim.csv: cannot write the table (Permission denied)\n"},
      {"--check --svg",   {"--check", "--svg", "victim.svg", "site.ctl"},   "victim.svg", "<svg/>\n",
       "stackgen: victim.svg: cannot write the picture (Permission denied)\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    for (const bool others : {true, false}) {
      SCOPED_TRACE(std::string(c.name) +
                   (others ? ", another user's 0644 file" : ", the user's own 0444 file"));
      ScratchDir dir;
      ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
      write_file(dir.file("site.ctl"), control_naming("model.txt", "site.out"));
      write_file(dir.file("model.txt"), read_file((kExamples / "model.txt").string()));
      write_file(dir.file("site.csv"), read_file((fixtures / "excel_utf8_comma.csv").string()));
      write_file(dir.file(c.victim), c.bytes);
      ASSERT_EQ(::chown(dir.file(c.victim).c_str(), others ? kOther : kUser, others ? kOther : kUser), 0);
      ASSERT_EQ(::chmod(dir.file(c.victim).c_str(), others ? 0644 : 0444), 0);
      struct stat before;
      ASSERT_EQ(::stat(dir.file(c.victim).c_str(), &before), 0);
      RunOptions opt = as_user(kUser);
      opt.args = c.args;
      const Outcome o = run_in(dir, "", opt);
      EXPECT_EQ(o.status, 12) << o.err;
      EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
      EXPECT_EQ(read_file(dir.file(c.victim)), c.bytes);
      struct stat after;
      ASSERT_EQ(::stat(dir.file(c.victim).c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_uid, before.st_uid);
      EXPECT_TRUE(left_behind(dir.path()).empty());
    }
  }
}

// A private file's new contents are never readable by another user: the replacement is created with
// no permission but its owner's (0600) and only then given the older file's mode. The program runs
// as nobody over its own 0600 output and stalls on a FIFO while the replacement is open; a second
// user (uid 12345) may not open the replacement, whose mode is 0600 (skipped when not root).
TEST(UserFiles, APrivateFilesReplacementIsNeverReadableByAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as two users";
  constexpr uid_t kUser = 65534, kOther = 12345;
  ScratchDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  write_file(dir.file("stackgen.ctl"), control_naming("model.fifo", "stackgen.out"));
  ASSERT_EQ(::mkfifo(dir.file("model.fifo").c_str(), 0644), 0);
  write_file(dir.file("stackgen.out"), "private\r\n");
  ASSERT_EQ(::chown(dir.file("stackgen.out").c_str(), kUser, kUser), 0);
  ASSERT_EQ(::chmod(dir.file("stackgen.out").c_str(), 0600), 0);
  const std::string model = testing_support::generated_model(3000);
  std::size_t head = 0;
  for (int i = 0; i < 6 + 2000; ++i) head = model.find('\n', head) + 1;
  Child child = start(dir, "\n", as_user(kUser));
  const int fd = open_fifo_writer(dir.file("model.fifo"));
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, model.data(), head), static_cast<ssize_t>(head));
  ASSERT_TRUE(wait_for([&] { return drained(fd) && replacement_size(child.pid, dir.path()) >= 64 * 1024; }));
  // The replacement, by its name or (unnamed) through the program's descriptor.
  std::string replacement = dir.file("stackgen.out.stackgen-1.tmp");
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(child.pid) + "/fd", ec)) {
    const fs::path to = fs::read_symlink(e.path(), ec);
    if (!ec && to.string().starts_with(dir.path().string() + "/#")) replacement = e.path().string();
  }
  struct stat st;
  ASSERT_EQ(::stat(replacement.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, kUser);
  // The second user tries to open it, in a child of its own.
  const std::string path = (fs::path("/proc") / std::to_string(child.pid) / "fd").string();
  const pid_t spy = ::fork();
  if (spy == 0) {
    if (::setgid(kOther) != 0 || ::setuid(kOther) != 0) ::_exit(2);
    const int got = ::open(dir.file("stackgen.out.stackgen-1.tmp").c_str(), O_RDONLY);
    ::_exit(got >= 0 ? 1 : errno == EACCES || errno == ENOENT ? 0 : 3);
  }
  int spied = -1;
  ASSERT_EQ(::waitpid(spy, &spied, 0), spy);
  EXPECT_TRUE(WIFEXITED(spied) && WEXITSTATUS(spied) == 0) << spied;
  ASSERT_EQ(::write(fd, model.data() + head, model.size() - head), static_cast<ssize_t>(model.size() - head));
  ::close(fd);
  const Outcome o = finish(child);
  EXPECT_EQ(o.status, 0) << o.err;
  ASSERT_EQ(::stat(dir.file("stackgen.out").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, kUser);
}

// A symbolic link that reaches nothing yet: the file is written through it, and the link stays a
// link (the conversion's OPEN creates the file it names; the picture and --from-table do the same).
// A name of 241 to 255 bytes, whose NAME.stackgen-N.tmp would pass the file system's limit, is
// written all the same (a shorter name for the new file).
TEST(UserFiles, DanglingLinksAndLongNames) {
  const fs::path fixtures = fs::path(STACKGEN_SOURCE_DIR) / "tests/table/fixtures";
  ScratchDir dir;
  fs::create_directory(dir.path() / "real");
  write_file(dir.file("site.ctl"), control_naming("model.txt", "site.out"));
  write_file(dir.file("model.txt"), read_file((kExamples / "model.txt").string()));
  write_file(dir.file("site.csv"), read_file((fixtures / "excel_utf8_comma.csv").string()));
  fs::create_symlink("real/p.svg", dir.path() / "link.svg");
  fs::create_symlink("real/m.txt", dir.path() / "link.txt");
  const std::string long_svg = std::string(251, 'p') + ".svg", long_txt = std::string(251, 'm') + ".txt";
  struct Case {
    std::vector<std::string> args;
    std::string written;  // the file that must now exist
  };
  const Case cases[] = {
      {{"--check", "--svg", "link.svg", "site.ctl"}, "real/p.svg"},
      {{"--from-table", "site.csv", "link.txt"}, "real/m.txt"},
      {{"--check", "--svg", long_svg, "site.ctl"}, long_svg},
      {{"--from-table", "site.csv", long_txt}, long_txt},
  };
  for (int round = 0; round < 2; ++round) {  // into nothing, then over the file the first round wrote
    for (const Case& c : cases) {
      SCOPED_TRACE(c.args[c.args.size() - (c.args[0] == "--check" ? 2 : 1)] + " round " +
                   std::to_string(round));
      RunOptions opt;
      opt.args = c.args;
      const Outcome o = run_in(dir, "", opt);
      EXPECT_TRUE(o.status == 0 || o.status == 1) << o.err;
      EXPECT_GT(size_of(dir.file(c.written)), 0);
    }
  }
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.svg"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.txt"));
  EXPECT_TRUE(left_behind(dir.path()).empty());
  EXPECT_TRUE(left_behind(dir.path() / "real").empty());
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_FALSE(e.path().filename().string().starts_with(".stackgen-")) << e.path();
}

// --check reads the files as a run does and creates or changes nothing, a replacement included.
TEST(Replacement, CheckCreatesNothing) {
  ScratchDir dir;
  write_file(dir.file("stackgen.ctl"), control_naming("model.txt", "stackgen.out"));
  write_file(dir.file("model.txt"), read_file((kExamples / "model.txt").string()));
  write_file(dir.file("stackgen.out"), older_output());
  RunOptions check;
  check.args = {"--check", "stackgen.ctl"};
  const Outcome o = run_in(dir, "", check);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(read_file(dir.file("stackgen.out")), older_output());
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"model.txt", "stackgen.ctl", "stackgen.out"}));
}

// ---- Interrupted and concurrent runs -------------------------------------------------------------

// A run over an older, longer output, stopped by a signal at several points: the output is the older
// file, whole, or (after the run) the new one. A signal the program can catch takes the replacement
// away first; SIGKILL leaves it, under a name that says what it is.
TEST(Replacement, KilledRunLeavesTheOlderOutput) {
  const std::string model =
      testing_support::generated_model(5000);  // about 300 KB of output: written while the run goes on
  // The offset after the first n lines of the model.
  auto after_lines = [&](int n) {
    std::size_t at = 0;
    for (int i = 0; i < n; ++i) at = model.find('\n', at) + 1;
    return at;
  };
  const std::size_t head = after_lines(6), layers = after_lines(6 + 3000);
  struct Case {
    const char* name;
    const char* fifo;          // the input that stalls
    std::size_t fed;           // the bytes of it fed before the kill
    std::int64_t replacement;  // the bytes the replacement has reached by then (-1: none exists yet)
    int signal;
  };
  const std::size_t control_part = 200;  // within section 1's comment block
  // clang-format off
  const Case cases[] = {
      {"SIGKILL before the output is opened",        "stackgen.ctl", control_part, -1,        SIGKILL},
      {"SIGTERM before the output is opened",        "stackgen.ctl", control_part, -1,        SIGTERM},
      {"SIGKILL with the records before the layers", "model.fifo",   head,         0,         SIGKILL},
      {"SIGQUIT with the records before the layers", "model.fifo",   head,         0,         SIGQUIT},
      {"SIGKILL after 3000 layers",                  "model.fifo",   layers,       64 * 1024, SIGKILL},
      {"SIGTERM after 3000 layers",                  "model.fifo",   layers,       64 * 1024, SIGTERM},
      {"SIGINT after 3000 layers",                   "model.fifo",   layers,       64 * 1024, SIGINT},
      {"SIGHUP after 3000 layers",                   "model.fifo",   layers,       64 * 1024, SIGHUP},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string control = control_naming("model.fifo", "stackgen.out");
    const bool control_fifo = std::string(c.fifo) == "stackgen.ctl";
    if (!control_fifo) write_file(dir.file("stackgen.ctl"), control);
    ASSERT_EQ(::mkfifo(dir.file(c.fifo).c_str(), 0644), 0);
    write_file(dir.file("stackgen.out"), older_output());
    const std::string& fed = control_fifo ? control : model;
    Child child = start(dir, "\n");
    const int fd = open_fifo_writer(dir.file(c.fifo));
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, fed.data(), c.fed), static_cast<ssize_t>(c.fed));
    EXPECT_TRUE(
        wait_for([&] { return drained(fd) && replacement_size(child.pid, dir.path()) >= c.replacement; }));
    if (c.replacement < 0) {
      EXPECT_EQ(replacement_size(child.pid, dir.path()), -1);
    }
    ::kill(child.pid, c.signal);
    const Outcome o = finish(child);
    ::close(fd);
    EXPECT_EQ(o.status, 128 + c.signal) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(read_file(dir.file("stackgen.out")) == older_output());
    const std::vector<std::string> left = left_behind(dir.path());
    if (c.signal == SIGKILL && c.replacement >= 0 && !unnamed_files(dir.path())) {
      EXPECT_EQ(left, std::vector<std::string>{"stackgen.out.stackgen-1.tmp"});
    } else {
      EXPECT_TRUE(left.empty()) << left.front();
    }
  }
  // Not stopped: the new output, whole.
  ScratchDir dir;
  write_file(dir.file("stackgen.ctl"), control_naming("model.txt", "stackgen.out"));
  write_file(dir.file("model.txt"), model);
  write_file(dir.file("stackgen.out"), older_output());
  const Outcome o = run_in(dir, "\n");
  EXPECT_EQ(o.status, 0);
  const std::string out = read_file(dir.file("stackgen.out"));
  EXPECT_TRUE(out.ends_with("  2.50  2.40\r\n"));
  EXPECT_EQ(out.find("older"), std::string::npos);
}

// Two conversions into one output at the same time, again and again: the output is always the whole
// file of one of them, and both end with status 0.
TEST(Replacement, ConcurrentRunsLeaveOneWholeFile) {
  ScratchDir dir;
  write_file(dir.file("a.ctl"), control_naming("a.txt", "shared.out"));
  write_file(dir.file("b.ctl"), control_naming("b.txt", "shared.out"));
  write_file(dir.file("a.txt"), testing_support::generated_model(2000, 0));
  write_file(dir.file("b.txt"), testing_support::generated_model(2000, 3));
  std::string want[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(run_in(dir, i == 0 ? "a.ctl\n" : "b.ctl\n").status, 0);
    want[i] = read_file(dir.file("shared.out"));
  }
  ASSERT_NE(want[0], want[1]);
  for (int round = 0; round < 40; ++round) {
    write_file(dir.file("shared.out"), older_output());
    Child a = start(dir, "a.ctl\n");
    Child b = start(dir, "b.ctl\n");
    const Outcome oa = finish(a), ob = finish(b);
    EXPECT_EQ(oa.status, 0) << oa.err;
    EXPECT_EQ(ob.status, 0) << ob.err;
    const std::string got = read_file(dir.file("shared.out"));
    EXPECT_TRUE(got == want[0] || got == want[1]) << "round " << round << ": " << got.size() << " bytes";
  }
  EXPECT_TRUE(left_behind(dir.path()).empty());
}

// ---- Memory and standard output -------------------------------------------------------------------

// A comment line of 300 MB in section 4 (a hole in the file, so it takes no disk) on a program
// allowed 200 MB: diagnostic 24 at the line's READ, status 12, and the older output stays whole.
TEST(OutOfMemory, HugeRecordOnALimitedProgram) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under a limit of the address space";
#endif
  ScratchDir dir;
  std::string control = control_naming("model.txt", "stackgen.out");
  const std::size_t block4 = control.find("! Second title");
  ASSERT_NE(block4, std::string::npos);
  {
    const int fd = ::open(dir.file("stackgen.ctl").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string before = control.substr(0, block4) + "!", after = "\n" + control.substr(block4);
    ASSERT_EQ(::write(fd, before.data(), before.size()), static_cast<ssize_t>(before.size()));
    ASSERT_GE(::lseek(fd, 300 << 20, SEEK_CUR), 0);
    ASSERT_EQ(::write(fd, after.data(), after.size()), static_cast<ssize_t>(after.size()));
    ::close(fd);
  }
  write_file(dir.file("model.txt"), read_file((kExamples / "model.txt").string()));
  write_file(dir.file("stackgen.out"), older_output());
  RunOptions limited;
  limited.address_space = rlim_t{200} << 20;
  const Outcome o = run_in(dir, "\n", limited);
  EXPECT_EQ(o.status, 12);
  EXPECT_EQ(o.err,
            "Not enough memory was available to continue the run.\n"
            " Error occurs at or near line 119 of _skipcmnt_                       \n"
            " Called from or near line 118 of _MAIN__       \n");
  EXPECT_TRUE(read_file(dir.file("stackgen.out")) == older_output());
  EXPECT_TRUE(left_behind(dir.path()).empty());
}

// Standard output that takes nothing (/dev/full): the prompt's write is reported at its statement,
// status 12, and nothing is converted.
TEST(StandardOutput, FullDeviceIsReported) {
  ScratchDir dir;
  write_file(dir.file("stackgen.ctl"), control_naming("model.txt", "stackgen.out"));
  write_file(dir.file("model.txt"), read_file((kExamples / "model.txt").string()));
  RunOptions full;
  full.stdout_path = "/dev/full";
  const Outcome o = run_in(dir, "\n", full);
  EXPECT_EQ(o.status, 12);
  EXPECT_EQ(o.err,
            "An I/O error was detected (C library=fwrite, unit= 6).\n"
            " Error occurs at or near line 75 of _MAIN__   \n");
  EXPECT_FALSE(fs::exists(dir.file("stackgen.out")));
}

}  // namespace
