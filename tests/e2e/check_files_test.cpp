// `stackgen --check` through the real program never changes a user's file: the picture's name, the
// files of the checked run (existing or not yet), a file that is not a picture, an older picture, a
// lost report, and a control file that is a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "check/check_picture.h"
#include "support/faulty_system.h"
#include "support/generated_model.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"

namespace stackgen::check {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

const fs::path kExamples = fs::path(STACKGEN_SOURCE_DIR) / "examples";
constexpr unsigned kAlarmSeconds = 20;

std::string example_ctl() { return read_file((kExamples / "stackgen.ctl").string()); }
std::string example_model() { return read_file((kExamples / "model.txt").string()); }

// The example's control file with the model and output names replaced, and `edit` (a line of it
// replaced by another) applied.
std::string control(const std::string& model, const std::string& output, const std::string& from = "",
                    const std::string& to = "") {
  std::string s = example_ctl();
  s.replace(s.find("\nmodel.txt\n"), 11, "\n" + model + "\n");
  s.replace(s.find("\nstackgen.out\n"), 14, "\n" + output + "\n");
  if (!from.empty()) s.replace(s.find(from), from.size(), to);
  return s;
}

using testing_support::Outcome;

// Runs the program in `dir` with `args`; standard output to `out_path` ("" for a file of the test).
Outcome run_in(const ScratchDir& dir, const std::vector<std::string>& args, const std::string& input = "",
               const std::string& out_path = "") {
  testing_support::RunOptions opt;
  opt.args = args;
  opt.input = input;
  opt.stdout_path = out_path;
  return testing_support::run_program(dir.path(), opt);
}

using Files = std::map<std::string, std::string>;

Files files_in(const ScratchDir& dir) {
  Files f;
  for (const auto& e : fs::directory_iterator(dir.path()))
    f[e.path().filename().string()] = read_file(e.path());
  return f;
}

// A command run in a folder of its files: its status, the start of its standard error, and every file
// as it was.
struct FilesKept {
  std::string scenario;
  Files files;
  std::vector<std::string> args;
  int status;       // the highest of the check's and the picture's or table's
  std::string err;  // the start of standard error
};

void expect_files_kept(std::span<const FilesKept> cases) {
  for (const FilesKept& c : cases) {
    ScratchDir dir;
    for (const auto& [name, bytes] : c.files) write_file(dir.file(name), bytes);
    const Outcome o = run_in(dir, c.args);
    EXPECT_EQ(o.status, c.status) << c.scenario << "\n" << o.err;
    EXPECT_TRUE(o.err.starts_with(c.err)) << c.scenario << "\n" << o.err;
    EXPECT_EQ(files_in(dir), c.files) << c.scenario;
  }
}

TEST(CheckKeepsFiles, NoCommandChangesAUsersFile) {
  const std::string bad5 = control("model.svg", "stackgen.out", "  2  0.50", "  x  0.50");  // stops: 4
  std::string cut = control("model.svg", "stackgen.out");
  cut.resize(cut.find("! First title"));  // ends before the first title: stops, 12
  // clang-format off
  const FilesKept cases[] = {
      {"the control file named after --svg",
       {{"stackgen.ctl", example_ctl()}, {"site.ctl", example_ctl()}, {"model.txt", example_model()}},
       {"--check", "--svg", "site.ctl"}, 2, "stackgen: the picture's name 'site.ctl' does not end in .svg"},
      {"two control files after --svg",
       {{"site-a.ctl", example_ctl()}, {"site-b.ctl", example_ctl()}, {"model.txt", example_model()}},
       {"--check", "--svg", "site-a.ctl", "site-b.ctl"}, 2, "stackgen: the picture's name 'site-a.ctl'"},
      {"the model file named after --svg",
       {{"stackgen.ctl", bad5}, {"model.txt", example_model()}},
       {"--check", "--svg", "model.txt", "stackgen.ctl"}, 2, "stackgen: the picture's name 'model.txt' does not end in .svg"},
      {"the output file's name after --svg",
       {{"stackgen.ctl", example_ctl()}, {"model.txt", example_model()}},
       {"--check", "--svg", "stackgen.out"}, 2, "stackgen: the picture's name 'stackgen.out' does not end in .svg"},
      {"a control file that does not exist, twice",
       {},
       {"--check", "--svg", "nope.ctl", "nope.ctl"}, 2, "stackgen: the picture's name 'nope.ctl' does not end in .svg"},
      {"--svg twice",
       {{"stackgen.ctl", example_ctl()}, {"model.txt", example_model()}},
       {"--check", "--svg", "a.svg", "--svg", "b.svg"}, 2, "stackgen: option '--svg' is given twice"},
      {"the model file, its check stopping at section 5",
       {{"stackgen.ctl", bad5}, {"model.svg", "<svg>the user's model</svg>\n"}},
       {"--check", "--svg", "model.svg", "stackgen.ctl"}, 8, "stackgen: model.svg: the picture would overwrite the model file model.svg"},
      {"the model file, empty, its check stopping in section 3",
       {{"stackgen.ctl", cut}, {"model.svg", ""}},
       {"--check", "--svg", "model.svg"}, 12, "stackgen: model.svg: the picture would overwrite the model file"},
      {"the model file, not there, by another path",
       {{"stackgen.ctl", bad5}},
       {"--check", "--svg", "./model.svg"}, 8, "stackgen: ./model.svg: the picture would overwrite the model file"},
      {"the output file, not there yet",
       {{"stackgen.ctl", control("model.txt", "out.svg")}, {"model.txt", example_model()}},
       {"--check", "--svg", "out.svg"}, 8, "stackgen: out.svg: the picture would overwrite the output file out.svg"},
      {"the output file, an older SVG",
       {{"stackgen.ctl", control("model.txt", "out.svg")}, {"model.txt", example_model()}, {"out.svg", "<svg/>"}},
       {"--check", "--svg", "out.svg"}, 8, "stackgen: out.svg: the picture would overwrite the output file"},
      {"the control file, not there",
       {},
       {"--check", "--svg", "nope.svg", "nope.svg"}, 8, "stackgen: nope.svg: the picture would overwrite the control file"},
      {"a file that is not an SVG",
       {{"stackgen.ctl", example_ctl()}, {"model.txt", example_model()}, {"notes.svg", "my notes\n"}},
       {"--check", "--svg", "notes.svg"}, 8, "stackgen: notes.svg: the picture would replace a file that is not an SVG picture"},
      {"a folder of the picture's name",
       {{"stackgen.ctl", example_ctl()}, {"model.txt", example_model()}},
       {"--check", "--svg", "."}, 2, "stackgen: the picture's name '.' does not end in .svg"},
  };
  // clang-format on
  expect_files_kept(cases);
}

// The status of several control files is the highest, wherever the file that has it stands.
TEST(CheckStatusOfFiles, TheHighestInAnyOrder) {
  ScratchDir dir;
  write_file(dir.file("stackgen.ctl"), example_ctl());
  write_file(dir.file("bad.ctl"), control("model.txt", "stackgen.out", "  2  0.50", "  x  0.50"));
  write_file(dir.file("warn.ctl"), control("model.txt", "stackgen.out", "  2  0.50", "  2  0.50 7"));
  write_file(dir.file("model.txt"), example_model());
  // clang-format off
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"--check", "bad.ctl", "stackgen.ctl"},  4},
      {{"--check", "stackgen.ctl", "bad.ctl"},  4},
      {{"--check", "warn.ctl", "stackgen.ctl"}, 1},
      {{"--check", "bad.ctl", "warn.ctl"},      4},
  };
  // clang-format on
  for (const auto& [args, status] : cases) EXPECT_EQ(run_in(dir, args).status, status) << args[1];
}

TEST(CheckKeepsFiles, AnOlderLongerPictureIsReplacedWhole) {
  ScratchDir fresh, older;
  for (const ScratchDir* d : {&fresh, &older}) {
    write_file(d->file("stackgen.ctl"), example_ctl());
    write_file(d->file("model.txt"), example_model());
  }
  const std::string old = "<?xml version=\"1.0\"?>\n<svg>" + std::string(100000, 'x') + "</svg>\n";
  write_file(older.file("p.svg"), old);
  ASSERT_EQ(run_in(fresh, {"--check", "--svg", "p.svg"}).status, 0);
  const Outcome o = run_in(older, {"--check", "--svg", "P.SVG"});  // another letter case: another file
  EXPECT_EQ(o.status, 0) << o.err;
  ASSERT_EQ(run_in(older, {"--check", "--svg", "p.svg"}).status, 0);
  const std::string picture = read_file(fresh.file("p.svg"));
  ASSERT_LT(picture.size(), old.size());
  EXPECT_EQ(read_file(older.file("p.svg")), picture);  // nothing of the older file's tail
  // Nothing is left beside it.
  Files left = files_in(older);
  left.erase("P.SVG");
  EXPECT_EQ(left.size(), 3u);
}

TEST(CheckKeepsFiles, AReportStandardOutputDoesNotTakeIsStatus12) {
  ScratchDir dir;
  write_file(dir.file("stackgen.ctl"), example_ctl());
  write_file(dir.file("model.txt"), example_model());
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // clang-format off
  const Case cases[] = {
      {{"--check", "stackgen.ctl"},          "stackgen: standard output: the report of stackgen.ctl is lost (No space left on device)\n"},
      {{"--check", "--svg", "p.svg"},        "stackgen: standard output: the report of stackgen.ctl is lost (No space left on device)\n"},
      {{"--help"},                           "stackgen: standard output: the text is lost (No space left on device)\n"},
      {{"--version"},                        "stackgen: standard output: the text is lost (No space left on device)\n"},
      {{"--check", "--json", "stackgen.ctl"}, "stackgen: standard output: the report of stackgen.ctl is lost (No space left on device)\n"},
      {{"--summary", "stackgen.ctl", "stackgen.ctl"}, "stackgen: standard output: the summary's header line is lost (No space left on device)\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const Outcome o = run_in(dir, c.args, "", "/dev/full");
    EXPECT_EQ(o.status, 12) << c.args[0];
    EXPECT_EQ(o.err, c.err) << c.args[0];
  }
}

// Standard output closed from the start (`>&-`), or standard error that takes nothing for --strict's
// report of a file it does not convert: the report is lost, status 12, not the check's 0 or 1.
TEST(CheckKeepsFiles, AReportOnAClosedOrFullStreamIsStatus12) {
  ScratchDir dir;
  write_file(dir.file("stackgen.ctl"), example_ctl());
  write_file(dir.file("model.txt"), example_model());
  std::string warned = example_model();
  warned.replace(warned.find("      15.0"), 10, "       3.0");  // a damping in percent
  write_file(dir.file("warned.txt"), warned);
  write_file(dir.file("warned.ctl"), control("warned.txt", "warned.out"));
  struct Case {
    std::vector<std::string> args;
    bool close_out, close_err;
    std::string err_path;
  };
  // clang-format off
  const Case cases[] = {
      {{"--check", "stackgen.ctl"},          true,  false, ""},
      {{"--check", "--json", "stackgen.ctl"}, true,  false, ""},
      {{"--check", "warned.ctl"},            true,  false, ""},
      {{"--strict", "warned.ctl"},           false, false, "/dev/full"},
      {{"--strict", "warned.ctl"},           false, true,  ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    testing_support::RunOptions opt;
    opt.args = c.args;
    opt.close_out = c.close_out;
    opt.close_err = c.close_err;
    opt.stderr_path = c.err_path;
    const Outcome o = testing_support::run_program(dir.path(), opt);
    EXPECT_EQ(o.status, 12) << c.args[0] << " " << c.args.back();
    if (c.close_out) {
      EXPECT_NE(o.err.find("is lost"), std::string::npos) << o.err;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("warned.out")));
}

// A reader of standard output that leaves after the first byte (`| head -c 1`): each command ends
// with status 12, as the help promises for a report standard output does not take, never by SIGPIPE
// (status 141); the reader chose to go, so nothing is said. The report of 3000 layers is larger than
// a pipe holds: the write that fills the pipe is cut short when the reader goes.
TEST(CheckKeepsFiles, AReaderThatLeavesIsStatus12WithoutAWord) {
  ScratchDir dir;
  write_file(dir.file("big.txt"), testing_support::generated_model(3000));
  write_file(dir.file("big.ctl"), control("big.txt", "big.out"));
  ASSERT_EQ(::mkfifo(dir.file("out.fifo").c_str(), 0644), 0);
  const std::vector<std::string> cases[] = {
      {"--check", "big.ctl"},
      {"--check", "--json", "big.ctl"},
      {"--summary", "big.ctl", "big.ctl", "big.ctl"},
  };
  for (const std::vector<std::string>& args : cases) {
    testing_support::RunOptions opt;
    opt.args = args;
    opt.stdout_path = dir.file("out.fifo");
    const testing_support::Child child = testing_support::start_program(dir.path(), opt);
    const int fd = ::open(dir.file("out.fifo").c_str(), O_RDONLY);
    char byte = 0;
    EXPECT_EQ(::read(fd, &byte, 1), 1) << args[1];
    ::close(fd);
    const Outcome o = testing_support::finish(child);
    EXPECT_EQ(o.status, 12) << args[1];
    EXPECT_EQ(o.err, "") << args[1];
  }
}

TEST(CheckKeepsFiles, AControlFileOnAPipeIsReadAsTheConversionReadsIt) {
  ScratchDir dir;
  write_file(dir.file("model.txt"), example_model());
  write_file(dir.file("stackgen.ctl"), example_ctl());
  const Outcome from_file = run_in(dir, {"--check", "stackgen.ctl"});
  ASSERT_EQ(from_file.status, 0);
  ::unlink(dir.file("stackgen.ctl").c_str());
  // Standard input is a regular file here: the same report but for the name; a FIFO is read as it
  // comes.
  const Outcome from_stdin = run_in(dir, {"--check", "/dev/stdin"}, example_ctl());
  EXPECT_EQ(from_stdin.status, 0) << from_stdin.out;
  EXPECT_NE(from_stdin.out.find("no warnings\n"), std::string::npos) << from_stdin.out;
  ASSERT_EQ(::mkfifo(dir.file("fifo.ctl").c_str(), 0644), 0);
  const pid_t writer = ::fork();
  if (writer == 0) {
    ::alarm(kAlarmSeconds);
    const int fd = ::open(dir.file("fifo.ctl").c_str(), O_WRONLY);
    const std::string bytes = example_ctl();
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) ::_exit(1);
    ::_exit(0);
  }
  const Outcome from_fifo = run_in(dir, {"--check", "fifo.ctl"});
  int ws = 0;
  ::waitpid(writer, &ws, 0);
  EXPECT_EQ(from_fifo.status, 0) << from_fifo.out;
  std::string expected = from_file.out;
  expected.replace(expected.find("check of stackgen.ctl\ncontrol file stackgen.ctl"), 47,
                   "check of fifo.ctl\ncontrol file fifo.ctl");
  EXPECT_EQ(from_fifo.out, expected);
}

// A model file that is no regular file is never opened by the check: a FIFO without a writer would
// block it, /dev/zero would fill memory with one endless record, /dev/urandom would be read. Each is
// reported as empty, with a warning that names it and says what it is.
TEST(CheckKeepsFiles, AModelFileThatIsNoRegularFileIsNotRead) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo(dir.file("model.fifo").c_str(), 0644), 0);
  const std::string what = "a FIFO, pipe, socket or character device";
  for (const std::string model : {"model.fifo", "/dev/zero", "/dev/urandom", "/dev/null"}) {
    write_file(dir.file("x.ctl"), control(model, "x.out"));
    testing_support::RunOptions opt;
    opt.args = {"--check", "x.ctl"};
    opt.alarm_seconds = 5;
#if !defined(__SANITIZE_ADDRESS__)        // its shadow memory does not fit under a limit of the address space
    opt.address_space = rlim_t{1} << 31;  // /dev/zero read as one record would pass 2 GiB in seconds
#endif
    const Outcome o = testing_support::run_program(dir.path(), opt);
    EXPECT_EQ(o.status, 12) << model << "\n" << o.err;
    EXPECT_NE(o.out.find("\n" + model + ": the model file: not read by the check, since it is " + what +
                         ", not a regular file"),
              std::string::npos)
        << model << "\n"
        << o.out;
    EXPECT_NE(o.out.find("\n" + model + ":1:1: model line 1: the file ends before its first line"),
              std::string::npos)
        << model << "\n"
        << o.out;
  }
}

// A stat that fails for another reason than a missing file refuses the picture: of the target, and
// of a file of the run.
TEST(CheckKeepsFiles, AStatThatFailsRefusesThePicture) {
  using testing_support::Call;
  using testing_support::Fault;
  ScratchDir dir;
  write_file(dir.file("model.txt"), example_model());
  const std::vector<KeptFile> kept{{dir.file("model.txt"), "the model file"}};
  for (int nth : {1, 2, 3}) {  // the target, its folder, the model file
    testing_support::FaultySystem sys;
    sys.inject(Call::Stat, nth, Fault::Error, EIO);
    const PictureResult r = write_picture(dir.file("p.svg"), "<svg/>\n", kept, sys);
    EXPECT_EQ(r.status, 12) << nth;
    EXPECT_NE(r.message.find("Input/output error"), std::string::npos) << nth << r.message;
    EXPECT_FALSE(fs::exists(dir.path() / "p.svg")) << nth;
  }
  // A full disk while the picture is written: the older picture stays, nothing is left beside it.
  write_file(dir.file("p.svg"), "<svg>older</svg>\n");
  for (Call call : {Call::Write, Call::Sync, Call::Rename}) {
    testing_support::FaultySystem sys;
    sys.inject(call, 1, Fault::Error, ENOSPC);
    const PictureResult r =
        write_picture(dir.file("p.svg"), "<svg>" + std::string(5000, 'n') + "</svg>\n", kept, sys);
    EXPECT_EQ(r.status, 12);
    EXPECT_EQ(read_file(dir.file("p.svg")), "<svg>older</svg>\n");
    EXPECT_EQ(files_in(dir).size(), 2u);
  }
}

// `--check --table`: the table goes where the picture may go, by the same rule; nothing else changes.
TEST(CheckTable, NeverOverAFileOfTheRunOrAFileThatIsNotATable) {
  const std::string bad5 = control("model.txt", "stackgen.out", "  2  0.50", "  x  0.50");  // stops: 4
  const Files example = {{"stackgen.ctl", example_ctl()}, {"model.txt", example_model()}};
  auto with = [&](Files f, const std::string& name, const std::string& bytes) {
    f[name] = bytes;
    return f;
  };
  // clang-format off
  const FilesKept cases[] = {
      {"the control file named after --table", example,
       {"--check", "--table", "stackgen.ctl"}, 2, "stackgen: the table's name 'stackgen.ctl' does not end in .csv"},
      {"--table twice", example,
       {"--check", "--table", "a.csv", "--table=b.csv"}, 2, "stackgen: option '--table' is given twice"},
      {"--table without --check", example,
       {"--table", "a.csv", "stackgen.ctl"}, 2, "stackgen: --table goes with --check"},
      {"--table with two control files", with(example, "b.ctl", example_ctl()),
       {"--check", "--table", "a.csv", "stackgen.ctl", "b.ctl"}, 2, "stackgen: --table takes one control file"},
      {"the model file", {{"stackgen.ctl", control("m.csv", "stackgen.out")}, {"m.csv", example_model()}},
       {"--check", "--table", "m.csv"}, 8, "stackgen: m.csv: the table would overwrite the model file m.csv"},
      {"the output file, not there yet", with(example, "stackgen.ctl", control("model.txt", "out.csv")),
       {"--check", "--table", "out.csv"}, 8, "stackgen: out.csv: the table would overwrite the output file out.csv"},
      {"the control file, by another name", with(example, "site.csv", example_ctl()),
       {"--check", "--table=./site.csv", "site.csv"}, 8, "stackgen: ./site.csv: the table would overwrite the control file site.csv"},
      {"a table of the user's", with(example, "notes.csv", "depth,Vs\n0,180\n"),
       {"--check", "--table", "notes.csv"}, 8,
       "stackgen: notes.csv: the table would replace a file that is not a table written by stackgen --check --table"},
      {"a model the check would not read to its end", {{"stackgen.ctl", bad5}, {"model.txt", example_model()}},
       {"--check", "--table", "t.csv"}, 8,
       "stackgen: t.csv: no table is written: the conversion would stop before its model is read whole"},
      {"a folder that does not exist", example,
       {"--check", "--table", "none/t.csv"}, 12, "stackgen: none/t.csv: cannot write the table (No such file or directory)"},
  };
  // clang-format on
  expect_files_kept(cases);
}

// The example's table, exactly; an empty file and an older, longer table are replaced whole.
TEST(CheckTable, TheExamplesLayersInTheModelsUnitsAndInSi) {
  const std::string expected =
      "layer,name,top [m],bottom [m],thickness [m],Vs [km/s],Vs [m/s],density [g/cm3],density [kg/m3],"
      "damping [1/Q or Q],damping [%]\r\n"
      "1,silty sand,0,4,4,0.18,180,1.8,1800,10,5\r\n"
      "2,dense sand,4,12,8,0.3,300,1.9,1900,15,3.33333333\r\n"
      "3,gravel,12,24.5,12.5,0.52,520,2,2000,25,2\r\n"
      "halfspace,halfspace,24.5,,,2.5,2500,2.4,2400,,\r\n";
  // None, an empty file, an older and longer table (a name in another letter case is another file).
  for (const std::string& older : {std::string("!"), std::string(), expected + std::string(100000, '9')}) {
    ScratchDir dir;
    write_file(dir.file("stackgen.ctl"), example_ctl());
    write_file(dir.file("model.txt"), example_model());
    if (older != "!") write_file(dir.file("t.csv"), older);
    const Outcome o = run_in(dir, {"--check", "--table", "T.CSV"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(read_file(dir.file("T.CSV")), expected);
    const Outcome again = run_in(dir, {"--check", "--table", "t.csv"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(read_file(dir.file("t.csv")), expected);
    EXPECT_EQ(files_in(dir).size(), 4u);  // nothing left beside it
  }
}

// table -> model -> --check --table -> --from-table -> the same model file, byte for byte, and the
// same table: on the shipped example and on 9999 layers (each run in a folder of its own, so that the
// table has the same name, which line 1 of the model file gives).
TEST(CheckTable, RoundTripTableModelTableModelThroughTheProgram) {
  std::string big = "name,thickness [m],Vs [m/s],unit weight [kN/m3],damping [%]\n";
  for (int i = 1; i <= 9999; ++i)
    big += "\"clay, " + std::to_string(i) + "\"," + std::to_string(i % 7 + 1) + ".25," +
           std::to_string(100 + i % 900) + ".5," + std::to_string(17 + i % 4) + ".3," +
           std::to_string(i % 9) + ".5\n";
  big += "rock,,3000,24,\n";
  for (const bool example : {true, false}) {
    ScratchDir a, b;
    // The model file first checked: the shipped example, or one of 9999 layers from a table.
    write_file(a.file("stackgen.ctl"), example_ctl());
    if (example) {
      write_file(a.file("model.txt"), example_model());
    } else {
      write_file(a.file("big.csv"), big);
      const Outcome made = run_in(a, {"--from-table", "big.csv", "model.txt"});
      ASSERT_EQ(made.status, 0) << made.err;
    }
    ASSERT_EQ(run_in(a, {"--check", "--table", "t.csv"}).status, 0);
    const Outcome m1 = run_in(a, {"--from-table", "t.csv", "m.txt"});
    ASSERT_EQ(m1.status, 0) << m1.err;
    const std::string ctl = control("m.txt", "m.out");
    write_file(a.file("m.ctl"), ctl);
    const Outcome checked = run_in(a, {"--check", "m.ctl"});
    EXPECT_EQ(checked.status, 0) << checked.out;
    // Again, from that model file, in a folder of its own.
    write_file(b.file("m.ctl"), ctl);
    write_file(b.file("m.txt"), read_file(a.file("m.txt")));
    ASSERT_EQ(run_in(b, {"--check", "--table", "t.csv", "m.ctl"}).status, 0);
    EXPECT_EQ(read_file(b.file("t.csv")), read_file(a.file("t.csv")));
    const Outcome m2 = run_in(b, {"--from-table", "t.csv", "m.txt"});
    ASSERT_EQ(m2.status, 0) << m2.err;
    EXPECT_EQ(read_file(b.file("m.txt")), read_file(a.file("m.txt")))
        << (example ? "example" : "9999 layers");
    if (!example) {
      EXPECT_NE(read_file(b.file("t.csv")).find("\r\n9999,\"clay, 9999\","), std::string::npos);
    }
  }
}

// A file replaced through a symbolic link: the link stays a link and the file it reaches is replaced;
// the permissions of a file replaced are kept (the picture, the table, --from-table's model file).
TEST(CheckKeepsFiles, ALinkStaysALinkAndPermissionsAreKept) {
  const std::string table_csv = read_file(
      (fs::path(STACKGEN_SOURCE_DIR) / "tests" / "table" / "fixtures" / "excel_utf8_comma.csv").string());
  struct Case {
    std::string scenario;
    std::string link, older;  // the name given, and the file it reaches (in real/) as it was
    std::vector<std::string> args;
    std::string begins;  // what the file reached begins with afterwards
  };
  // clang-format off
  const Case cases[] = {
      {"the picture",               "p.svg", "<svg>older</svg>\n",   {"--check", "--svg", "p.svg"},         "<?xml"},
      {"the table",                 "t.csv", "",                     {"--check", "--table", "t.csv"},       "layer,name,"},
      {"the model file of a table", "m.txt", example_model(),        {"--from-table", "s.csv", "m.txt"},    "From s.csv"},
  };
  // clang-format on
  for (const Case& c : cases) {
    ScratchDir dir;
    write_file(dir.file("stackgen.ctl"), example_ctl());
    write_file(dir.file("model.txt"), example_model());
    write_file(dir.file("s.csv"), table_csv);
    fs::create_directory(dir.path() / "real");
    write_file(dir.file("real/" + c.link), c.older);
    ASSERT_EQ(::chmod(dir.file("real/" + c.link).c_str(), 0604), 0);
    fs::create_symlink("real/" + c.link, dir.path() / c.link);
    const Outcome o = run_in(dir, c.args);
    EXPECT_EQ(o.status, 0) << c.scenario << "\n" << o.err;
    EXPECT_TRUE(fs::is_symlink(dir.path() / c.link)) << c.scenario;
    EXPECT_TRUE(read_file(dir.file("real/" + c.link)).starts_with(c.begins)) << c.scenario;
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("real/" + c.link).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u) << c.scenario;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "real"), fs::directory_iterator()), 1)
        << c.scenario;  // nothing left beside the file
  }
}

TEST(CheckKeepsFiles, WhatAnSvgBeginsWith) {
  EXPECT_TRUE(looks_like_svg("<?xml version=\"1.0\"?><svg/>"));
  EXPECT_TRUE(looks_like_svg("\xEF\xBB\xBF \r\n\t<svg xmlns=\"http://www.w3.org/2000/svg\">"));
  EXPECT_FALSE(looks_like_svg(""));
  EXPECT_FALSE(looks_like_svg("  "));
  EXPECT_FALSE(looks_like_svg("! stackgen control file\n"));
  EXPECT_FALSE(looks_like_svg("<html><svg>"));
}

}  // namespace
}  // namespace stackgen::check
