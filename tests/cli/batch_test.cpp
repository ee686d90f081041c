// A command that converts several control files syncs their outputs once (recio/batch.h): in-process
// on a platform that counts and fails calls (tests/support/faulty_system.h), what is synced, what a
// failure at each step of the commit leaves and reports, a later run that opens an earlier run's
// output; through the built program, a batch killed while it runs.
#include "cli/batch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "recio/batch.h"
#include "recio/units.h"
#include "support/faulty_system.h"
#include "support/generated_model.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Call;
using testing_support::Fault;
using testing_support::FaultySystem;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

const fs::path kExamples = fs::path(STACKGEN_SOURCE_DIR) / "examples";

std::string example_out() {
  return read_file((fs::path(STACKGEN_SOURCE_DIR) / "tests/e2e/example.out").string());
}

// The example control file with other names for the model file and the output file.
std::string control_naming(const std::string& model, const std::string& output) {
  std::string s = read_file((kExamples / "stackgen.ctl").string());
  s.replace(s.find("\nmodel.txt\n"), 11, "\n" + model + "\n");
  s.replace(s.find("\nstackgen.out\n"), 14, "\n" + output + "\n");
  return s;
}

std::vector<std::string> left_behind(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().ends_with(".tmp")) names.push_back(e.path().filename().string());
  return names;
}

// n control files a0.ctl ... in `dir`, each converting the example model into aN.out, which holds an
// older file; a run of convert_files over them on `sys`, its status and standard error.
struct Batch {
  explicit Batch(int n) {
    write_file(dir.file("model.txt"), read_file((kExamples / "model.txt").string()));
    for (int i = 0; i < n; ++i) {
      const std::string a = "a" + std::to_string(i);
      write_file(dir.file(a + ".ctl"), control_naming(dir.file("model.txt"), dir.file(a + ".out")));
      write_file(dir.file(a + ".out"), "older " + a + "\r\n");
      files.push_back(dir.file(a + ".ctl"));
    }
  }
  int run(recio::System& sys) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int err = ::open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int status = stackgen::convert_files(files, recio::Console{in, err, err}, sys);
    ::close(in);
    ::close(err);
    stderr_text = read_file(dir.file("stderr"));
    ::unlink(dir.file("stderr").c_str());
    return status;
  }
  std::string out(int i) const { return read_file(dir.file("a" + std::to_string(i) + ".out")); }
  std::string older(int i) const { return "older a" + std::to_string(i) + "\r\n"; }

  ScratchDir dir;
  std::vector<std::string> files;
  std::string stderr_text;
};

// Three outputs, one sync of the file system and one of their folder; no sync of a file. Where the
// platform has no sync of a whole file system, each file is synced. One file keeps a run's steps.
TEST(BatchSync, OneSyncForTheWholeBatch) {
  Batch b(3);
  FaultySystem sys;
  EXPECT_EQ(b.run(sys), 0) << b.stderr_text;
  EXPECT_EQ(b.stderr_text, "");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b.out(i), example_out()) << i;
  EXPECT_EQ(sys.count(Call::SyncVolume), 1);
  EXPECT_EQ(sys.count(Call::Sync), 0);
  EXPECT_EQ(sys.count(Call::SyncFolder), 1);
  EXPECT_TRUE(left_behind(b.dir.path()).empty());

  Batch each(3);
  FaultySystem without;
  without.inject(Call::SyncVolume, 1, Fault::Error, ENOSYS, testing_support::kAlways);
  EXPECT_EQ(each.run(without), 0) << each.stderr_text;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(each.out(i), example_out()) << i;
  EXPECT_EQ(without.count(Call::Sync), 3);

  // Where no file can be unnamed (NFS, an older kernel), the named new files are held the same way.
  Batch named(3);
  FaultySystem no_unnamed;
  no_unnamed.inject(Call::CreateUnnamed, 1, Fault::Error, ENOSYS, testing_support::kAlways);
  EXPECT_EQ(named.run(no_unnamed), 0) << named.stderr_text;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(named.out(i), example_out()) << i;
  EXPECT_EQ(no_unnamed.count(Call::CreateNew), 3);
  EXPECT_EQ(no_unnamed.count(Call::GiveName), 0);
  EXPECT_EQ(no_unnamed.count(Call::SyncVolume), 1);
  EXPECT_TRUE(left_behind(named.dir.path()).empty());

  // An output written in place (a hard link) is synced at its CLOSE: the batch reports none that
  // is not on the disk.
  Batch linked(2);
  ASSERT_EQ(::link(linked.dir.file("a1.out").c_str(), linked.dir.file("second name").c_str()), 0);
  FaultySystem in_place;
  EXPECT_EQ(linked.run(in_place), 0) << linked.stderr_text;
  EXPECT_EQ(read_file(linked.dir.file("second name")), example_out());
  EXPECT_EQ(in_place.count(Call::Sync), 1);
  EXPECT_EQ(in_place.count(Call::SyncVolume), 1);

  Batch one(1);
  FaultySystem single;
  EXPECT_EQ(one.run(single), 0) << one.stderr_text;
  EXPECT_EQ(one.out(0), example_out());
  EXPECT_EQ(single.count(Call::Sync), 1);
  EXPECT_EQ(single.count(Call::SyncVolume), 0);
  EXPECT_EQ(single.count(Call::SyncFolder), 0);
}

// A failure at each step of the commit: the outputs it concerns are reported, each after the line
// that names its control file, as diagnostic 22 at their CLOSE (204), status 12; an output not yet in
// its place stays the older file, whole; nothing is left beside them.
TEST(BatchSync, AFailureAtEachStepIsReportedForItsOutputs) {
  auto diagnostic = [](const std::string& call) {
    return "An I/O error was detected (system call=" + call +
           ", errno=5, system message=\"input/output error\", unit=98).\n"
           " Error occurs at or near line 204 of _MAIN__   \n";
  };
  struct Case {
    const char* name;
    Call call;
    int nth;
    const char* reported;          // the call in the diagnostic
    std::vector<int> failed;       // the runs reported
    std::vector<bool> new_output;  // whether each output is the new one
  };
  // clang-format off
  const Case cases[] = {
      {"the file system's sync",    Call::SyncVolume, 1, "syncfs", {0, 1, 2}, {false, false, false}},
      {"each file's sync",          Call::Sync,       2, "fsync",  {1},       {true,  false, true }},
      {"the second rename",         Call::Rename,     2, "rename", {1},       {true,  false, true }},
      {"the folder's sync",         Call::SyncFolder, 1, "fsync",  {0, 1, 2}, {true,  true,  true }},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Batch b(3);
    FaultySystem sys;
    if (c.call == Call::Sync) sys.inject(Call::SyncVolume, 1, Fault::Error, ENOSYS, testing_support::kAlways);
    sys.inject(c.call, c.nth, Fault::Error, EIO);
    EXPECT_EQ(b.run(sys), 12);
    std::string want;
    for (int run : c.failed) want += "stackgen: " + b.files[run] + ":\n" + diagnostic(c.reported);
    EXPECT_EQ(b.stderr_text, want);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b.out(i), c.new_output[i] ? example_out() : b.older(i)) << i;
    EXPECT_TRUE(left_behind(b.dir.path()).empty());
  }
}

// Every call of a batch of two made to fail in turn, kind by kind: whatever the end, each output is
// the older file or whole records of the new one (all of them, or those a run stopped by a diagnostic
// wrote before it), and nothing is left beside them; a status of 0 means both are new and nothing was
// said.
TEST(BatchSync, EveryCallOfABatchFailingInTurn) {
  const Call kinds[] = {Call::Create,        Call::Open,      Call::Read,     Call::Write,
                        Call::Truncate,      Call::Close,     Call::Stat,     Call::Fstat,
                        Call::Resolve,       Call::CreateNew, Call::SetOwner, Call::SetMode,
                        Call::CreateUnnamed, Call::GiveName,  Call::Sync,     Call::SyncVolume,
                        Call::SyncFolder,    Call::Rename,    Call::Remove};
  Batch clean(2);
  FaultySystem counting;
  ASSERT_EQ(clean.run(counting), 0) << clean.stderr_text;
  int runs = 0;
  for (const Call call : kinds) {
    for (int n = 1; n <= counting.count(call); ++n) {
      SCOPED_TRACE(std::string(testing_support::kCallNames[static_cast<std::size_t>(call)]) + " #" +
                   std::to_string(n));
      Batch b(2);
      FaultySystem sys;
      sys.inject(call, n, Fault::Error, EIO);
      const int status = b.run(sys);
      ++runs;
      for (int i = 0; i < 2; ++i) {
        const std::string out = b.out(i);
        // A run stopped by a diagnostic leaves the records written before it, as specified.
        const bool whole_records = example_out().starts_with(out) && (out.empty() || out.ends_with("\r\n"));
        EXPECT_TRUE(out == b.older(i) || whole_records) << i << ": " << out.size() << " bytes";
        if (status == 0) {
          EXPECT_EQ(out, example_out()) << i;
        }
      }
      if (status == 0) {
        EXPECT_EQ(b.stderr_text, "");
      }
      EXPECT_TRUE(left_behind(b.dir.path()).empty());
    }
  }
  EXPECT_GT(runs, 40);
}

// A later run that opens a file an earlier run of the batch writes: the batch is committed first, so
// that it reads (or replaces) the new file. Two control files into one output: the later one's stays.
TEST(BatchSync, ALaterRunOpeningAnEarlierOutputSeesItWhole) {
  ScratchDir dir;
  write_file(dir.file("a.txt"), testing_support::generated_model(20, 0));
  write_file(dir.file("b.txt"), testing_support::generated_model(20, 3));
  write_file(dir.file("a.ctl"), control_naming(dir.file("a.txt"), dir.file("shared.out")));
  write_file(dir.file("b.ctl"), control_naming(dir.file("b.txt"), dir.file("shared.out")));
  write_file(dir.file("shared.out"), "older\r\n");
  const int null_fd = ::open("/dev/null", O_RDWR);
  FaultySystem alone;
  ASSERT_EQ(stackgen::convert_files({dir.file("b.ctl")}, recio::Console{null_fd, null_fd, null_fd}, alone),
            0);
  const std::string b_alone = read_file(dir.file("shared.out"));
  write_file(dir.file("shared.out"), "older\r\n");
  FaultySystem sys;
  EXPECT_EQ(stackgen::convert_files({dir.file("a.ctl"), dir.file("b.ctl")},
                                    recio::Console{null_fd, null_fd, null_fd}, sys),
            0);
  EXPECT_EQ(read_file(dir.file("shared.out")), b_alone);
  EXPECT_EQ(sys.count(Call::SyncVolume), 2);  // before b's OPEN, and at the end
  EXPECT_TRUE(left_behind(dir.path()).empty());

  // The unit table alone: a file written and closed in a batch, then read.
  recio::Batch batch;
  recio::Io io(recio::Console{null_fd, null_fd, null_fd});
  io.batch(&batch);
  static constexpr recio::Procedure kProc{"_MAIN__", 0, 0};
  const recio::Site at{&kProc, 1};
  io.open(98, dir.file("shared.out"), "unknown", at);
  io.write_record(98, "new", false, at);
  io.close(98, at);
  EXPECT_FALSE(batch.empty());
  EXPECT_EQ(read_file(dir.file("shared.out")), b_alone);  // held, not yet in its place
  io.open(99, dir.file("shared.out"), "unknown", at);
  EXPECT_TRUE(batch.empty());
  EXPECT_EQ(io.read_record(99, at), "new");
  io.close(99, at);
  ::close(null_fd);
}

// Through the built program: a batch of three whose third control file stalls (its model file a FIFO)
// once the first two outputs are held, killed there. Both earlier outputs are the older files, whole,
// and nothing is left beside them (their new files are unnamed, or removed by the handler); not
// killed, all three are new.
TEST(BatchSync, AKilledBatchLeavesTheOlderOutputs) {
  for (const int signal : {SIGKILL, SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    ScratchDir dir;
    write_file(dir.file("model.txt"), read_file((kExamples / "model.txt").string()));
    ASSERT_EQ(::mkfifo(dir.file("model.fifo").c_str(), 0644), 0);
    for (const char* a : {"a0", "a1", "a2"}) {
      write_file(
          dir.file(std::string(a) + ".ctl"),
          control_naming(std::string(a) == "a2" ? "model.fifo" : "model.txt", std::string(a) + ".out"));
      write_file(dir.file(std::string(a) + ".out"), std::string("older ") + a + "\r\n");
    }
    testing_support::RunOptions opt;
    opt.args = {"a0.ctl", "a1.ctl", "a2.ctl"};
    testing_support::Child child = testing_support::start_program(dir.path(), opt);
    int fd = -1;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         fd < 0 && std::chrono::steady_clock::now() < until;) {
      fd = ::open(dir.file("model.fifo").c_str(), O_WRONLY | O_NONBLOCK);  // once the third run opens it
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(fd, 0);
    ::kill(child.pid, signal);
    const testing_support::Outcome o = testing_support::finish(child);
    ::close(fd);
    EXPECT_EQ(o.status, 128 + signal) << o.err;
    EXPECT_EQ(read_file(dir.file("a0.out")), "older a0\r\n");
    EXPECT_EQ(read_file(dir.file("a1.out")), "older a1\r\n");
    const int probe = ::open(dir.path().c_str(), O_TMPFILE | O_RDWR, 0600);  // unnamed files here?
    if (probe >= 0) ::close(probe);
    if (signal != SIGKILL || probe >= 0) {
      EXPECT_TRUE(left_behind(dir.path()).empty()) << left_behind(dir.path()).front();
    }
  }
  ScratchDir dir;
  write_file(dir.file("model.txt"), read_file((kExamples / "model.txt").string()));
  testing_support::RunOptions opt;
  for (const char* a : {"a0", "a1", "a2"}) {
    write_file(dir.file(std::string(a) + ".ctl"), control_naming("model.txt", std::string(a) + ".out"));
    opt.args.push_back(std::string(a) + ".ctl");
  }
  const testing_support::Outcome o = testing_support::run_program(dir.path(), opt);
  EXPECT_EQ(o.status, 0) << o.err;
  for (const char* a : {"a0", "a1", "a2"})
    EXPECT_EQ(read_file(dir.file(std::string(a) + ".out")), example_out());
}

}  // namespace
