// A file written whole (recio/replace_file.h): on the in-memory platform with each call failing in
// turn (the failing call named, the older file as it was, no new file left), the naming scheme, and on
// real files a symbolic link kept and the permissions kept.
#include "recio/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "recio/units.h"
#include "support/faulty_system.h"
#include "support/memory_system.h"
#include "support/scratch_dir.h"

namespace recio {
namespace {

using fuzz_support::MemorySystem;
using testing_support::Call;
using testing_support::Fault;
using testing_support::FaultySystem;

TEST(ReplaceFile, WritesTheWholeFileAndLeavesNothingBeside) {
  MemorySystem mem;
  mem.files["p.svg"] = "an older, longer picture than the new one\n";
  EXPECT_FALSE(replace_file(mem, "p.svg", "new"));
  EXPECT_FALSE(replace_file(mem, "fresh.csv", "a,b\r\n"));
  EXPECT_EQ(mem.files, (std::map<std::string, std::string>{{"fresh.csv", "a,b\r\n"}, {"p.svg", "new"}}));
  EXPECT_EQ(mem.open_handles(), 0u);
}

// Each call that fails: its name and error number come back, the older file is as it was, and the
// new file beside it is gone. Where the replacement cannot be made (the link not resolved, no new
// file, an owner or mode that cannot be given), the file is written in place, as the conversion's.
TEST(ReplaceFile, EachFailingCallLeavesTheOlderFileAndNoNewOne) {
  struct Case {
    Call call;
    int nth;
    std::string_view expected;  // the call returned ("" for success)
  };
  // clang-format off
  const Case cases[] = {
      {Call::Stat,      1, "stat"},
      {Call::Resolve,   1, ""},
      {Call::CreateNew, 1, ""},
      {Call::SetOwner,  1, ""},
      {Call::SetMode,   1, ""},
      {Call::Write,     1, "write"},
      {Call::Sync,      1, "fsync"},
      {Call::Close,     1, "close"},
      {Call::Rename,    1, "rename"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string name = testing_support::kCallNames[static_cast<int>(c.call)];
    MemorySystem mem;
    mem.files["m.txt"] = "the older model file\n";
    FaultySystem sys(mem);
    sys.inject(c.call, c.nth, Fault::Error, EIO);
    const CallError e = replace_file(sys, "m.txt", "the new one\n");
    EXPECT_EQ(e.call, c.expected) << name;
    EXPECT_EQ(e.err, c.expected.empty() ? 0 : EIO) << name;
    EXPECT_EQ(mem.files.size(), 1u) << name;
    EXPECT_EQ(mem.files["m.txt"], c.expected.empty() ? "the new one\n" : "the older model file\n") << name;
    EXPECT_EQ(mem.open_handles(), 0u) << name;
  }
  // A target that does not exist yet (resolved only in case it is a dangling link), and a failure
  // there leaves nothing.
  MemorySystem mem;
  FaultySystem sys(mem);
  sys.inject(Call::Write, 1, Fault::Error, ENOSPC);
  const CallError e = replace_file(sys, "new.csv", "x");
  EXPECT_EQ(e.call, "write");
  EXPECT_EQ(e.err, ENOSPC);
  EXPECT_TRUE(mem.files.empty());
}

// One naming scheme: NAME.stackgen-N.tmp, the first free N; a name left by a killed run is never
// removed or written; with all 100 taken, none is made (and the file is written in place).
TEST(ReplaceFile, TheNewFilesNameIsTheFirstFreeOneOfAHundred) {
  MemorySystem mem;
  mem.files["out.txt.stackgen-1.tmp"] = "left by a killed run";
  std::string temp;
  Handle h = kNoHandle;
  ASSERT_EQ(create_beside(mem, "out.txt", temp, h), 0);
  EXPECT_EQ(temp, "out.txt.stackgen-2.tmp");
  mem.close(h);
  mem.remove(temp.c_str());
  EXPECT_FALSE(replace_file(mem, "out.txt", "whole"));
  EXPECT_EQ(mem.files["out.txt.stackgen-1.tmp"], "left by a killed run");
  // With the first 99 taken, the hundredth is tried and made.
  for (int n = 2; n < kReplacementNames; ++n)
    mem.files["out.txt.stackgen-" + std::to_string(n) + ".tmp"] = "";
  ASSERT_EQ(create_beside(mem, "out.txt", temp, h), 0);
  EXPECT_EQ(temp, "out.txt.stackgen-" + std::to_string(kReplacementNames) + ".tmp");
  mem.close(h);
  mem.remove(temp.c_str());
  for (int n = 2; n <= kReplacementNames; ++n)
    mem.files["out.txt.stackgen-" + std::to_string(n) + ".tmp"] = "";
  EXPECT_EQ(create_beside(mem, "out.txt", temp, h), EEXIST);
  EXPECT_EQ(temp, "");
  EXPECT_FALSE(replace_file(mem, "out.txt", "newer"));  // in place
  EXPECT_EQ(mem.files["out.txt"], "newer");
  EXPECT_EQ(mem.files.size(), 1u + kReplacementNames);
}

// A name too long for the suffix (the platform says ENAMETOOLONG): the short name in the same
// folder, first free from 1 on; a folder's name too long for that too is the error itself.
TEST(ReplaceFile, ANameTooLongForTheSuffixTakesTheShortName) {
  MemorySystem mem;
  mem.files["dir/.stackgen-1.tmp"] = "left by a killed run";
  FaultySystem sys(mem);
  sys.inject(Call::CreateNew, 1, Fault::Error, ENAMETOOLONG);
  std::string temp;
  Handle h = kNoHandle;
  ASSERT_EQ(create_beside(sys, "dir/long.svg", temp, h), 0);
  EXPECT_EQ(temp, "dir/.stackgen-2.tmp");
  mem.close(h);
  FaultySystem bare(mem);
  bare.inject(Call::CreateNew, 1, Fault::Error, ENAMETOOLONG);
  ASSERT_EQ(create_beside(bare, "long.svg", temp, h), 0);
  EXPECT_EQ(temp, ".stackgen-1.tmp");
  mem.close(h);
  FaultySystem deep(mem);
  deep.inject(Call::CreateNew, 1, Fault::Error, ENAMETOOLONG, testing_support::kAlways);
  EXPECT_EQ(create_beside(deep, "dir/long.svg", temp, h), ENAMETOOLONG);
  EXPECT_EQ(temp, "");
  EXPECT_EQ(deep.count(Call::CreateNew), 2);
}

// Step by step: staged, the target is still the older file; discarded, nothing is left.
TEST(ReplaceFile, StagedThenCommittedOrDiscarded) {
  MemorySystem mem;
  mem.files["m.txt"] = "old";
  StagedFile staged;
  ASSERT_FALSE(stage_file(mem, "m.txt", "new", staged));
  EXPECT_EQ(staged.temp(), "m.txt.stackgen-1.tmp");
  EXPECT_EQ(mem.files["m.txt"], "old");
  discard_file(mem, staged);
  EXPECT_EQ(mem.files.size(), 1u);
  ASSERT_FALSE(stage_file(mem, "m.txt", "new", staged));
  ASSERT_FALSE(commit_file(mem, staged));
  EXPECT_EQ(mem.files, (std::map<std::string, std::string>{{"m.txt", "new"}}));
}

// On real files: a symbolic link stays a link and the file it reaches is replaced, beside that file;
// the permission bits are kept, a private file staying private.
TEST(ReplaceFile, ASymbolicLinkStaysALinkAndPermissionsAreKept) {
  namespace fs = std::filesystem;
  testing_support::ScratchDir dir;
  fs::create_directory(dir.path() / "real");
  testing_support::write_file(dir.file("real/p.svg"), "<svg>older, and longer than the new one</svg>\n");
  ASSERT_EQ(::chmod(dir.file("real/p.svg").c_str(), 0640), 0);
  fs::create_symlink("real/p.svg", dir.path() / "link.svg");
  ASSERT_FALSE(replace_file(native_system(), dir.file("link.svg"), "<svg/>\n"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.svg"));
  EXPECT_EQ(fs::read_symlink(dir.path() / "link.svg"), "real/p.svg");
  EXPECT_EQ(testing_support::read_file(dir.file("real/p.svg")), "<svg/>\n");
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("real/p.svg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Nothing left beside the link or the file.
  std::size_t entries = 0;
  for (const auto& d : fs::recursive_directory_iterator(dir.path())) entries += d.is_directory() ? 0 : 1;
  EXPECT_EQ(entries, 2u);

  testing_support::write_file(dir.file("private.txt"), "secret\n");
  ASSERT_EQ(::chmod(dir.file("private.txt").c_str(), 0600), 0);
  const mode_t before = ::umask(0);  // a new file would be 0666 without the kept mode
  const CallError e = replace_file(native_system(), dir.file("private.txt"), "still secret\n");
  ::umask(before);
  ASSERT_FALSE(e);
  ASSERT_EQ(::stat(dir.file("private.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A private file's replacement is never readable by another user, not even between its creation and
// the moment it is given the older file's mode: the moment create_new makes it (the named form; the
// unnamed form has no name to open), a second user (uid 12345, in a child of its own) may not open
// it. Both writers: the whole file and the output unit. Skipped when not root.
TEST(ReplaceFile, APrivateFilesReplacementIsNeverReadableByAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  constexpr uid_t kOwner = 65534, kOther = 12345;
  testing_support::ScratchDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  for (const bool unit : {false, true}) {
    SCOPED_TRACE(unit ? "the output unit" : "a whole file");
    const std::string target = dir.file(unit ? "private.out" : "private.txt");
    testing_support::write_file(target, "secret\r\n");
    ASSERT_EQ(::chown(target.c_str(), kOwner, kOwner), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    FaultySystem sys;
    sys.inject(Call::CreateUnnamed, 1, Fault::Error, ENOSYS, testing_support::kAlways);
    int tried = 0, opened = 0;
    sys.on_create_new([&](const std::string& name) {
      ++tried;
      const pid_t spy = ::fork();
      if (spy == 0) {
        if (::setgid(kOther) != 0 || ::setuid(kOther) != 0) ::_exit(2);
        ::_exit(::open(name.c_str(), O_RDONLY) >= 0 ? 1 : 0);
      }
      int status = -1;
      ::waitpid(spy, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++opened;
    });
    if (unit) {
      Io io(Console{}, sys);
      static constexpr Procedure kProc{"_MAIN__", 0, 0};
      const Site at{&kProc, 1};
      io.open(98, target, "unknown", at);
      io.write_record(98, "new secret", false, at);
      io.close(98, at);
    } else {
      ASSERT_FALSE(replace_file(sys, target, "new secret\r\n"));
    }
    EXPECT_EQ(tried, 1);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(testing_support::read_file(target), "new secret\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, kOwner);
  }
}

// The handler that removes replacements at a signal is installed at the first replacement for the
// signals still at their default action only: one ignored (SIGHUP under nohup) stays ignored, one
// with a handler of its own keeps it. In a child, as the handler is the process's.
void own_handler(int) {}

TEST(ReplaceFile, TheCleanupHandlerLeavesIgnoredAndHandledSignalsAlone) {
  testing_support::ScratchDir dir;
  const std::string target = dir.file("out.txt");
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGHUP, SIG_IGN);
    ::signal(SIGQUIT, own_handler);
    if (replace_file(native_system(), target, "new\r\n")) ::_exit(10);
    struct sigaction hup {
    }, quit{}, intr{}, term{};
    ::sigaction(SIGHUP, nullptr, &hup);
    ::sigaction(SIGQUIT, nullptr, &quit);
    ::sigaction(SIGINT, nullptr, &intr);
    ::sigaction(SIGTERM, nullptr, &term);
    if (hup.sa_handler != SIG_IGN) ::_exit(11);
    if (quit.sa_handler != own_handler) ::_exit(12);
    if (intr.sa_handler == SIG_DFL || intr.sa_handler == SIG_IGN) ::_exit(13);
    if (term.sa_handler != intr.sa_handler) ::_exit(14);
    ::_exit(0);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(testing_support::read_file(target), "new\r\n");
}

}  // namespace
}  // namespace recio
