// Memory that runs out anywhere in a check, in-process, in every mode (--check, --check --json,
// --check --table, --check --svg, --summary, --strict): this test program's operator new fails from the
// Nth allocation on (memory exhausted for the rest of it), or only the Nth (one request too large).
// Each check must end with status 12 and the message of diagnostic 24 (on standard error, or as the
// stop its report shows, when memory ran out in the check's run of the conversion), or with the clean
// result; never by an abort. The inputs stay unchanged, no replacement is left behind, every
// descriptor is closed.
//
// The operator new of this program replaces the library's, so the test is a program of its own (as
// out_of_memory_test.cpp is for the conversion). The allocations are sampled: some 60 of each
// mode's, in both ways, to keep the test quick.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <string>

#include "cli/check_command.h"
#include "cli/strict.h"
#include "cli/summary_command.h"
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
constexpr long kSamples = 60;

// A mode of the check, given the control file, the files it may write and the console (all made
// before memory starts to run out: the test's own allocations count too).
struct Paths {
  std::vector<std::string> control;
  std::string table, svg;
};
using Mode = std::function<int(const Paths&, const recio::Console&)>;

struct Outcome {
  int status;
  std::string out, err;
  bool inputs_unchanged, left_behind;
};

class Check {
 public:
  Check() {
    control_ = read_file((kExamples / "stackgen.ctl").string());
    control_.replace(control_.find("\nmodel.txt\n"), 11, "\n" + dir_.file("model.txt") + "\n");
    control_.replace(control_.find("\nstackgen.out\n"), 14, "\n" + dir_.file("stackgen.out") + "\n");
    model_ = read_file((kExamples / "model.txt").string());
  }

  Outcome run(const Mode& mode, long from, long until, long& count) {
    write_file(dir_.file("stackgen.ctl"), control_);
    write_file(dir_.file("model.txt"), model_);
    fs::remove(dir_.file("stackgen.out"));
    recio::Console console;
    console.in = ::open("/dev/null", O_RDONLY);
    console.out = ::open(dir_.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    console.err = ::open(dir_.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const Paths paths{{dir_.file("stackgen.ctl")}, dir_.file("layers.csv"), dir_.file("profile.svg")};
    allocations = 0;
    fail_until = until;
    fail_from = from;
    int status = -1;  // an exception that leaves the command: a fault of its own
    try {
      status = mode(paths, console);
    } catch (...) {
    }
    fail_from = 0;
    count = allocations;
    ::close(console.in);
    ::close(console.out);
    ::close(console.err);
    Outcome o{status, read_file(dir_.file("stdout")), read_file(dir_.file("stderr")),
              read_file(dir_.file("stackgen.ctl")) == control_ && read_file(dir_.file("model.txt")) == model_,
              false};
    for (const auto& e : fs::directory_iterator(dir_.path()))
      if (e.path().filename().string().ends_with(".tmp")) o.left_behind = true;
    return o;
  }

 private:
  ScratchDir dir_;
  std::string control_, model_;
};

TEST(CheckOutOfMemory, EveryModeEndsWithDiagnostic24OrItsMessage) {
  const std::pair<const char*, Mode> modes[] = {
      {"--check",
       [](const Paths& p, const recio::Console& c) { return stackgen::check_files(p.control, c); }},
      {"--check --json",
       [](const Paths& p, const recio::Console& c) {
         return stackgen::check_files(p.control, c, recio::native_system(), "", "", {}, true);
       }},
      {"--check --table",
       [](const Paths& p, const recio::Console& c) {
         return stackgen::check_files(p.control, c, recio::native_system(), "", p.table);
       }},
      {"--check --svg",
       [](const Paths& p, const recio::Console& c) {
         return stackgen::check_files(p.control, c, recio::native_system(), p.svg);
       }},
      {"--summary",
       [](const Paths& p, const recio::Console& c) { return stackgen::summary_files(p.control, c); }},
      {"--strict",
       [](const Paths& p, const recio::Console& c) { return stackgen::strict_files(p.control, c); }},
  };
  const std::string message(recio::kOutOfMemoryText);

  for (const auto& [name, mode] : modes) {
    Check check;
    long total = 0;
    const Outcome clean = check.run(mode, 0, 0, total);
    ASSERT_EQ(clean.status, 0) << name << clean.err;
    ASSERT_GT(total, 10) << name;
    const std::size_t descriptors = open_descriptors();
    const long step = std::max(1L, total / kSamples);
    for (const bool exhausted : {true, false}) {
      for (long n = 1; n <= total; n += step) {
        SCOPED_TRACE(std::string(name) + (exhausted ? ", from allocation " : ", only allocation ") +
                     std::to_string(n));
        long count = 0;
        const Outcome o = check.run(mode, n, exhausted ? LONG_MAX : n + 1, count);
        EXPECT_TRUE(o.inputs_unchanged);
        EXPECT_FALSE(o.left_behind);
        EXPECT_EQ(open_descriptors(), descriptors);

        if (o.status == 0) {
          EXPECT_EQ(o.out, clean.out);
          EXPECT_EQ(o.err, clean.err);
          continue;
        }
        EXPECT_EQ(o.status, 12);
        EXPECT_TRUE(o.err.find(message) != std::string::npos || o.out.find(message) != std::string::npos)
            << o.out << o.err;
      }
    }
  }
}

}  // namespace
