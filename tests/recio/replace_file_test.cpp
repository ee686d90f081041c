// A file written whole (recio/replace_file.h): on the in-memory platform with each call failing in
// turn (the failing call named, the older file as it was, no new file left), the naming scheme, and on
// real files a symbolic link kept and the permissions kept.
#include "recio/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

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
// new file beside it is gone. A change of owner that the process may not make is no failure.
TEST(ReplaceFile, EachFailingCallLeavesTheOlderFileAndNoNewOne) {
  struct Case {
    Call call;
    int nth;
    std::string_view expected;  // the call returned ("" for success)
  };
  // clang-format off
  const Case cases[] = {
      {Call::Stat,      1, "stat"},
      {Call::Resolve,   1, "realpath"},
      {Call::CreateNew, 1, "create_new"},
      {Call::SetOwner,  1, ""},
      {Call::SetMode,   1, "fchmod"},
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
  // A target that does not exist yet is not resolved (there is nothing to reach), and a failure there
  // leaves nothing.
  MemorySystem mem;
  FaultySystem sys(mem);
  sys.inject(Call::Write, 1, Fault::Error, ENOSPC);
  const CallError e = replace_file(sys, "new.csv", "x");
  EXPECT_EQ(e.call, "write");
  EXPECT_EQ(e.err, ENOSPC);
  EXPECT_EQ(sys.count(Call::Resolve), 0);
  EXPECT_TRUE(mem.files.empty());
}

// One naming scheme: NAME.stackgen-N.tmp, the first free N; a name left by a killed run is never
// removed or written; with all 100 taken, none is made.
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
  const CallError e = replace_file(mem, "out.txt", "newer");
  EXPECT_EQ(e.call, "create_new");
  EXPECT_EQ(e.err, EEXIST);
  EXPECT_EQ(mem.files["out.txt"], "whole");
}

// Step by step: staged, the target is still the older file; discarded, nothing is left.
TEST(ReplaceFile, StagedThenCommittedOrDiscarded) {
  MemorySystem mem;
  mem.files["m.txt"] = "old";
  StagedFile staged;
  ASSERT_FALSE(stage_file(mem, "m.txt", "new", staged));
  EXPECT_EQ(staged.temp, "m.txt.stackgen-1.tmp");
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

}  // namespace
}  // namespace recio
