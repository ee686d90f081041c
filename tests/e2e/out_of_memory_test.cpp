// Memory that runs out anywhere in a conversion, in-process: this test program's operator new fails
// from the Nth allocation of a run on (memory exhausted for the rest of it, the report included), or
// only the Nth (one request too large), for every N that a clean run reaches. Each run must end with
// status 12 and the message of diagnostic 24 first on standard error (or, should the failure miss
// the run, the clean result); the older output file stays whole (or, once closed, is the new one),
// no replacement is left beside it, the input files are unchanged and every descriptor is closed.
//
// The operator new of this program replaces the library's, so the test is a program of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "program/stackgen.h"
#include "recio/diagnostic.h"
#include "support/failing_new.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::allocations;
using testing_support::fail_from;
using testing_support::fail_until;
using testing_support::open_descriptors;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

const fs::path kExamples = fs::path(STACKGEN_SOURCE_DIR) / "examples";

class Conversion {
 public:
  Conversion() {
    control_ = read_file((kExamples / "stackgen.ctl").string());
    control_.replace(control_.find("\nmodel.txt\n"), 11, "\n" + dir_.file("model.txt") + "\n");
    control_.replace(control_.find("\nstackgen.out\n"), 14, "\n" + dir_.file("stackgen.out") + "\n");
    model_ = read_file((kExamples / "model.txt").string());
    for (int i = 0; older_.size() < 4000; ++i) older_ += "older line " + std::to_string(i) + "\r\n";
  }

  struct Outcome {
    int status;
    std::string err, output;
    bool inputs_unchanged;
    bool left_behind;
  };

  // One run, with the allocations from `from` to before `until` failing (from 0: none); returns the
  // run's allocations in `count`.
  Outcome run(long from, long until, long& count) {
    write_file(dir_.file("stackgen.ctl"), control_);
    write_file(dir_.file("model.txt"), model_);
    write_file(dir_.file("stackgen.out"), older_);
    write_file(dir_.file("stdin"), "   " + dir_.file("stackgen.ctl") + "\n");
    recio::Console console;
    console.in = ::open(dir_.file("stdin").c_str(), O_RDONLY);
    console.out = ::open(dir_.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    console.err = ::open(dir_.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    allocations = 0;
    fail_until = until;
    fail_from = from;
    const int status = stackgen::run(console, recio::native_system());
    fail_from = 0;
    count = allocations;
    ::close(console.in);
    ::close(console.out);
    ::close(console.err);
    Outcome o{status, read_file(dir_.file("stderr")), read_file(dir_.file("stackgen.out")),
              read_file(dir_.file("stackgen.ctl")) == control_ && read_file(dir_.file("model.txt")) == model_,
              false};
    for (const auto& e : fs::directory_iterator(dir_.path()))
      if (e.path().filename().string().ends_with(".tmp")) o.left_behind = true;
    return o;
  }

  const std::string& older() const { return older_; }

 private:
  ScratchDir dir_;
  std::string control_, model_, older_;
};

TEST(OutOfMemory, EveryAllocationOfAConversionFailing) {
  Conversion conversion;
  long total = 0;
  const Conversion::Outcome clean = conversion.run(0, 0, total);
  ASSERT_EQ(clean.status, 0) << clean.err;
  ASSERT_GT(total, 10);
  const std::size_t descriptors = open_descriptors();
  const std::string message = std::string(recio::kOutOfMemoryText) + "\n";
  for (const bool exhausted : {true, false}) {
    for (long n = 1; n <= total; ++n) {
      SCOPED_TRACE((exhausted ? "from allocation " : "only allocation ") + std::to_string(n));
      long count = 0;
      const Conversion::Outcome o = conversion.run(n, exhausted ? LONG_MAX : n + 1, count);
      EXPECT_TRUE(o.inputs_unchanged);
      EXPECT_FALSE(o.left_behind);
      EXPECT_EQ(open_descriptors(), descriptors);
      if (o.status == 0) {
        EXPECT_EQ(o.output, clean.output);
        EXPECT_EQ(o.err, "");
        continue;
      }
      EXPECT_EQ(o.status, 12);
      EXPECT_TRUE(o.err.starts_with(message)) << o.err;
      EXPECT_TRUE(o.output == conversion.older() || o.output == clean.output) << o.output;
    }
  }
}

// A batch of two conversions (their outputs held and synced once, recio/batch.h), with every
// allocation failing in turn: each output is the older file or the new one, whole, nothing is left
// beside them and every descriptor is closed; a run that ends for want of memory says so (24).
TEST(OutOfMemory, EveryAllocationOfABatchFailing) {
  ScratchDir dir;
  std::string control = read_file((kExamples / "stackgen.ctl").string());
  control.replace(control.find("\nmodel.txt\n"), 11, "\n" + dir.file("model.txt") + "\n");
  write_file(dir.file("model.txt"), read_file((kExamples / "model.txt").string()));
  std::vector<std::string> files;
  for (const char* a : {"a", "b"}) {
    std::string c = control;
    c.replace(c.find("\nstackgen.out\n"), 14, "\n" + dir.file(std::string(a) + ".out") + "\n");
    write_file(dir.file(std::string(a) + ".ctl"), c);
    files.push_back(dir.file(std::string(a) + ".ctl"));
  }
  auto run = [&](long from, long& count, std::string& err) {
    for (const char* a : {"a", "b"}) write_file(dir.file(std::string(a) + ".out"), "older\r\n");
    recio::Console console;
    console.in = ::open("/dev/null", O_RDONLY);
    console.out = console.err = ::open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    allocations = 0;
    fail_until = LONG_MAX;
    fail_from = from;
    const int status = stackgen::convert_files(files, console, recio::native_system());
    fail_from = 0;
    count = allocations;
    ::close(console.in);
    ::close(console.err);
    err = read_file(dir.file("stderr"));
    return status;
  };
  long total = 0;
  std::string err;
  ASSERT_EQ(run(0, total, err), 0) << err;
  const std::string clean = read_file(dir.file("a.out"));
  const std::size_t descriptors = open_descriptors();
  for (long n = 1; n <= total; ++n) {
    SCOPED_TRACE("from allocation " + std::to_string(n));
    long count = 0;
    const int status = run(n, count, err);
    EXPECT_TRUE(status == 0 || status == 12) << status;
    if (status == 12) {
      EXPECT_NE(err.find(recio::kOutOfMemoryText), std::string::npos) << err;
    }
    for (const char* a : {"a", "b"}) {
      const std::string out = read_file(dir.file(std::string(a) + ".out"));
      EXPECT_TRUE(out == "older\r\n" || out == clean) << a << ": " << out;
    }
    for (const auto& e : fs::directory_iterator(dir.path()))
      EXPECT_FALSE(e.path().filename().string().ends_with(".tmp")) << e.path();
    EXPECT_EQ(open_descriptors(), descriptors);
  }
}

}  // namespace
