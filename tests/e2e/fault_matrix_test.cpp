// Whole conversions in-process on a platform that fails one call (tests/support/faulty_system.h): for
// every kind of call the program makes, every call of that kind in a clean run is made to fail in
// turn, with EIO and ENOSPC, interrupted (EINTR), short, and for writes also putting nothing. Each run
// must end in one of two ways:
//   - byte-identical output, nothing on standard error, status 0 (EINTR, short and zero transfers are
//     retried; a failed open that the next access mode gets around);
//   - an I/O error (diagnostic 22) at a statement that makes that kind of call on that unit, status
//     12;
// and whatever the end, the output file holds the older file untouched or a prefix of whole records
// of the clean output, no replacement is left beside it, and both input files are unchanged. A failed
// stat at the prompt's existence test reads as "no such file": the prompt comes again and the end of
// standard input ends the run (21 at 78).
//
// The two conversions: the shipped example into a new output file, and a model of 3000 layers (its
// records straddle the 64 KiB read buffer, and the output passes the 64 KiB write buffer) over an
// older, longer output file, which exercises the cut at CLOSE.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "program/stackgen.h"
#include "support/faulty_system.h"
#include "support/generated_model.h"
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

struct Conversion {
  std::string control;  // names the model and the output by absolute path
  std::string model;
  std::string old_output;  // "" for none
};

struct Outcome {
  int status = -1;
  std::string err;
  std::string output;
  bool inputs_unchanged = false;
  std::string left_behind;  // a replacement left in the folder
};

class Matrix {
 public:
  explicit Matrix(bool big) {
    std::string control = read_file((kExamples / "stackgen.ctl").string());
    control.replace(control.find("\nmodel.txt\n"), 11, "\n" + dir_.file("model.txt") + "\n");
    control.replace(control.find("\nstackgen.out\n"), 14, "\n" + dir_.file("stackgen.out") + "\n");
    conv_.control = control;
    conv_.model =
        big ? testing_support::generated_model(3000) : read_file((kExamples / "model.txt").string());
    if (big) {
      for (int i = 0; conv_.old_output.size() < 300000; ++i)
        conv_.old_output += "old line " + std::to_string(i) + "\r\n";
    }
  }

  const std::string& old_output() const { return conv_.old_output; }

  Outcome run(FaultySystem& sys) {
    write_file(dir_.file("stackgen.ctl"), conv_.control);
    write_file(dir_.file("model.txt"), conv_.model);
    ::unlink(dir_.file("stackgen.out").c_str());
    if (!conv_.old_output.empty()) write_file(dir_.file("stackgen.out"), conv_.old_output);
    write_file(dir_.file("stdin"), "   " + dir_.file("stackgen.ctl") + "\n");
    recio::Console console;
    console.in = ::open(dir_.file("stdin").c_str(), O_RDONLY);
    console.out = ::open(dir_.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    console.err = ::open(dir_.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Outcome o;
    o.status = stackgen::run(console, sys);
    ::close(console.in);
    ::close(console.out);
    ::close(console.err);
    o.err = read_file(dir_.file("stderr"));
    o.output = read_file(dir_.file("stackgen.out"));
    o.inputs_unchanged = read_file(dir_.file("stackgen.ctl")) == conv_.control &&
                         read_file(dir_.file("model.txt")) == conv_.model;
    for (const auto& entry : fs::directory_iterator(dir_.path()))
      if (entry.path().filename().string().ends_with(".tmp"))
        o.left_behind = entry.path().filename().string();
    return o;
  }

 private:
  ScratchDir dir_;
  Conversion conv_;
};

// The statements that make calls on each unit, by the procedure's traceback name and number.
using Statement = std::pair<std::string, int>;
const std::set<Statement>& statements_of(int unit) {
  static const std::set<Statement> control_and_model = {
      {"_MAIN__", 87},  {"_skipcmnt_", 119}, {"_skipcmnt_", 126}, {"_MAIN__", 94},  {"_MAIN__", 100},
      {"_MAIN__", 114}, {"_MAIN__", 123},    {"_MAIN__", 131},    {"_MAIN__", 138}, {"_MAIN__", 146},
      {"_MAIN__", 150}, {"_MAIN__", 155},    {"_MAIN__", 160},    {"_MAIN__", 162}, {"_MAIN__", 163},
      {"_skip_", 100},  {"_MAIN__", 166},    {"_MAIN__", 185},    {"_MAIN__", 196}};
  static const std::set<Statement> output = {
      {"_MAIN__", 103}, {"_MAIN__", 110}, {"_MAIN__", 116}, {"_MAIN__", 120}, {"_MAIN__", 125},
      {"_MAIN__", 129}, {"_MAIN__", 132}, {"_MAIN__", 136}, {"_MAIN__", 139}, {"_MAIN__", 144},
      {"_MAIN__", 171}, {"_MAIN__", 173}, {"_MAIN__", 174}, {"_MAIN__", 176}, {"_MAIN__", 177},
      {"_MAIN__", 180}, {"_MAIN__", 192}, {"_MAIN__", 198}, {"_MAIN__", 200}, {"_MAIN__", 204}};
  static const std::set<Statement> console_out = {{"_MAIN__", 75}, {"_MAIN__", 83}};
  static const std::set<Statement> console_in = {{"_MAIN__", 78}};
  static const std::set<Statement> none;
  switch (unit) {
    case 99:
      return control_and_model;
    case 98:
      return output;
    case 6:
      return console_out;
    case 5:
      return console_in;
    default:
      return none;
  }
}

// "" when the outcome is one of the two allowed ends, else what is wrong with it.
// An older output file stays as it is until the first record reaches it.
std::string judge(const Outcome& o, const std::string& clean, const std::string& old, Call call) {
  if (!o.inputs_unchanged) return "an input file changed";
  if (!o.left_behind.empty()) return "left behind: " + o.left_behind;
  // When the cut at CLOSE fails (or the fstat it needs), the old tail stays after the records, and
  // the diagnostic says so.
  const bool untouched = !old.empty() && o.output == old;
  const bool uncut = old.size() > clean.size() && o.output == clean + old.substr(clean.size()) &&
                     (o.err.find("system call=ftruncate") != std::string::npos ||
                      o.err.find("system call=fstat") != std::string::npos);
  if (!untouched && !uncut &&
      (!clean.starts_with(o.output) || !(o.output.empty() || o.output.ends_with("\r\n"))))
    return "the output is not a prefix of whole records of the clean output";
  if (o.status == 0)
    return o.err.empty() && o.output == clean ? "" : "status 0 but not the clean run's result";
  if (o.status != 12) return "status " + std::to_string(o.status);
  const std::string prompt_end =
      "An endfile record was detected in a READ statement (unit= 5).\n"
      " Error occurs at or near line 78 of _MAIN__   \n";
  if (call == Call::Stat && o.err == prompt_end) return "";
  // An I/O error of one of its two forms, then the traceback's first line.
  const std::string_view err = o.err;
  const std::string_view message = err.substr(0, err.find('\n'));
  const std::string_view rest = err.substr(std::min(err.size(), message.size() + 1));
  const std::string_view trace = rest.substr(0, rest.find('\n'));
  const bool system_call = message.starts_with("An I/O error was detected (system call=") &&
                           message.find(", errno=") != std::string_view::npos &&
                           message.find(", system message=\"") != std::string_view::npos;
  const bool library = message.starts_with("An I/O error was detected (C library=");
  const std::size_t unit_at = message.rfind(", unit=");
  if (!(system_call || library) || unit_at == std::string_view::npos || !message.ends_with(")."))
    return "not an I/O error: " + o.err;
  const int unit = std::atoi(std::string(message.substr(unit_at + 7)).c_str());
  constexpr std::string_view kAt = " Error occurs at or near line ";
  const std::size_t of = trace.find(" of ");
  if (!trace.starts_with(kAt) || of == std::string_view::npos) return "no traceback: " + o.err;
  std::string_view proc = trace.substr(of + 4);
  while (proc.ends_with(' ')) proc.remove_suffix(1);
  const Statement at{std::string(proc),
                     std::atoi(std::string(trace.substr(kAt.size(), of - kAt.size())).c_str())};
  if (!statements_of(unit).contains(at))
    return "unit " + std::to_string(unit) + " at line " + std::to_string(at.second) + " of " + at.first;
  return "";
}

struct Kind {
  Call call;
  std::vector<std::pair<Fault, int>> faults;  // fault and error number
};

// With STACKGEN_FAULT_TABLE set, each kind of call and fault prints one line: the runs, how many ended
// with the clean result and how many with a diagnostic (the figures of docs/reliability.md).
void run_matrix(bool big, int* runs) {
  const bool table = std::getenv("STACKGEN_FAULT_TABLE") != nullptr;
  Matrix matrix(big);
  FaultySystem counting;
  const Outcome clean = matrix.run(counting);
  ASSERT_EQ(clean.status, 0) << clean.err;
  ASSERT_TRUE(clean.inputs_unchanged);
  ASSERT_GT(clean.output.size(), big ? 2 * recio::kFlushAt : 0);
  const std::vector<std::pair<Fault, int>> errors = {{Fault::Error, EIO}, {Fault::Error, ENOSPC}};
  const std::vector<std::pair<Fault, int>> transfers = {
      {Fault::Error, EIO}, {Fault::Error, ENOSPC}, {Fault::Interrupt, 0}, {Fault::Short, 0}};
  std::vector<std::pair<Fault, int>> writes = transfers;
  writes.emplace_back(Fault::Zero, 0);
  // The calls of the replacement: a failure before its first record (realpath, create_new, fchown,
  // fchmod) leaves the file to be written in place, with the clean result; one at its end (fsync,
  // rename) is reported at 204 and keeps the older file.
  const Kind kinds[] = {{Call::Create, errors},  {Call::Open, errors},          {Call::Read, transfers},
                        {Call::Write, writes},   {Call::Seek, errors},          {Call::Truncate, errors},
                        {Call::Close, errors},   {Call::Stat, errors},          {Call::Fstat, errors},
                        {Call::Resolve, errors}, {Call::CreateNew, errors},     {Call::SetOwner, errors},
                        {Call::SetMode, errors}, {Call::Sync, errors},          {Call::Rename, errors},
                        {Call::Remove, errors},  {Call::CreateUnnamed, errors}, {Call::GiveName, errors}};
  for (const Kind& k : kinds) {
    const int calls = counting.count(k.call);
    for (const auto& [fault, err] : k.faults) {
      int clean_end = 0, reported = 0;
      for (int n = 1; n <= calls; ++n) {
        FaultySystem sys;
        sys.inject(k.call, n, fault, err);
        const Outcome o = matrix.run(sys);
        ++*runs;
        EXPECT_EQ(sys.fired(), 1);
        EXPECT_EQ(judge(o, clean.output, matrix.old_output(), k.call), "")
            << testing_support::kCallNames[static_cast<std::size_t>(k.call)] << " #" << n << " fault "
            << static_cast<int>(fault) << " errno " << err << "\n"
            << o.err;
        if (fault != Fault::Error) {
          EXPECT_EQ(o.status, 0) << "a retried fault must not change the result";
        }
        ++(o.status == 0 ? clean_end : reported);
      }
      if (table) {
        static const char* kFaults[] = {"error", "EINTR", "short", "zero"};
        std::printf(
            "| %s | %s | %s | %d | %d | %d |\n", big ? "3000 layers" : "example",
            testing_support::kCallNames[static_cast<std::size_t>(k.call)],
            fault == Fault::Error ? (err == EIO ? "EIO" : "ENOSPC") : kFaults[static_cast<int>(fault)], calls,
            clean_end, reported);
      }
    }
  }
}

TEST(FaultMatrix, ShippedExampleIntoANewFile) {
  int runs = 0;
  run_matrix(false, &runs);
  EXPECT_GT(runs, 50);  // the clean run made calls of every kind to fail
}

TEST(FaultMatrix, ManyLayersOverAnOlderLongerFile) {
  int runs = 0;
  run_matrix(true, &runs);
  EXPECT_GT(runs, 50);
}

}  // namespace

// Every read and every write short, each interrupted once before it, as from a slow pipe: the same
// output as a clean run.
TEST(FaultMatrix, EveryTransferShortAndInterrupted) {
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "3000 layers" : "example");
    Matrix matrix(big);
    FaultySystem counting;
    const Outcome clean = matrix.run(counting);
    FaultySystem sys;
    for (const Call call : {Call::Read, Call::Write}) {
      // Odd calls interrupted, even calls short: every transfer is interrupted, then short.
      for (int n = 1; n <= 4 * counting.count(call) + 2; n += 2) {
        sys.inject(call, n, Fault::Interrupt);
        sys.inject(call, n + 1, Fault::Short);
      }
    }
    const Outcome o = matrix.run(sys);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.output, clean.output);
    EXPECT_TRUE(o.inputs_unchanged);
    EXPECT_GE(sys.count(Call::Read), 2 * counting.count(Call::Read));  // each one interrupted first
  }
}
