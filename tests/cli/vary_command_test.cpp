// stackgen --vary end to end, through the built program in a scratch folder: the suite's files, a
// shard equal to the suite's realisations, a stopped suite completed, and the refusals, each with
// nothing written.
#include "cli/vary_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "support/faulty_system.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"
#include "support/xml_check.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_program;
using testing_support::ScratchDir;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Every file of a folder (and below), by its name there, with its bytes.
std::map<std::string, std::string> files_of(const fs::path& dir) {
  std::map<std::string, std::string> out;
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = slurp(e.path());
  return out;
}

// The shipped example in a folder of its own.
fs::path example(const ScratchDir& d) {
  const fs::path dir = d.path() / "site";
  fs::create_directory(dir);
  for (const char* f : {"stackgen.ctl", "model.txt"})
    fs::copy_file(fs::path(STACKGEN_SOURCE_DIR) / "examples" / f, dir / f);
  return dir;
}

testing_support::Outcome vary(const fs::path& dir, std::vector<std::string> args) {
  return run_program(dir, {.args = std::move(args)});
}

TEST(VaryCommand, WritesTheSuiteAndAShardOfItByteForByte) {
  ScratchDir d;
  const fs::path dir = example(d);
  const auto full = vary(dir, {"--vary", "40", "--seed", "7", "stackgen.ctl"});
  ASSERT_EQ(full.status, 0) << full.err;
  EXPECT_EQ(
      full.out,
      "stackgen: stackgen-suite: realisations 1-40 of stackgen.ctl, seed 7, model usgs-b (the USGS class of "
      "the base's Vs30, 399.3 m/s), layering toro: 40 written, 40 converted with status 0\n");
  const auto suite = files_of(dir / "stackgen-suite");
  ASSERT_EQ(suite.size(), 40u * 3 + 2);
  EXPECT_TRUE(suite.contains("stackgen-000040.out"));
  // suite.csv: the header and a row per realisation, each converted with status 0.
  std::istringstream csv(suite.at("suite.csv"));
  std::vector<std::string> rows;
  for (std::string line; std::getline(csv, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 41u);
  EXPECT_EQ(rows[0],
            "file,realisation,seed,model,layering,layers,H_m,Vs30_m_s,Vs_avg_m_s,T0_s,class_asce7_16,class_"
            "asce7_22,"
            "class_en1998_1,status");
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_TRUE(rows[i].starts_with("stackgen-0000" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                                    "," + std::to_string(i) + ",7,usgs-b,toro,"))
        << rows[i];
    EXPECT_TRUE(rows[i].ends_with(",0")) << rows[i];
  }
  // The model file's first line names the seed and the model; the control file names its files.
  EXPECT_TRUE(suite.at("stackgen-000007.txt")
                  .starts_with("Realisation 000007 of seed 7 by stackgen --vary (Toro 1995: usgs-b"));
  EXPECT_NE(suite.at("stackgen-000007.ctl").find("\nstackgen-000007.txt\n"), std::string::npos);
  EXPECT_NE(suite.at("stackgen-000007.ctl").find("\nstackgen-000007.out\n"), std::string::npos);
  EXPECT_NE(suite.at("stackgen-000007.out").find("[seed 7, realisation 000007]"), std::string::npos);
  // The picture: well-formed, a line for each realisation, the base, the median and percentiles.
  const testing_support::XmlDocument svg = testing_support::parse_xml(suite.at("suite.svg"));
  ASSERT_EQ(svg.error, "");
  int lines = 0;
  testing_support::for_each_element(svg.root, [&](const testing_support::XmlElement& e) {
    const std::string* c = e.attribute("class");
    lines += c != nullptr && *c == "realisation" ? 1 : 0;
  });
  EXPECT_EQ(lines, 40);
  for (const char* id : {"base", "median", "p16", "p84"})
    EXPECT_NE(testing_support::find_id(svg.root, id), nullptr) << id;

  // Realisations 11-20 alone are the suite's, file for file, and so are their rows; made from the
  // folder above, the control file's names taken from its own folder.
  const auto shard =
      vary(d.path(), {"--first=11", "--vary=10", "--seed=7", "--into", "site/shard", "site/stackgen.ctl"});
  ASSERT_EQ(shard.status, 0) << shard.err;
  const auto part = files_of(dir / "shard");
  ASSERT_EQ(part.size(), 10u * 3 + 2);
  for (const auto& [name, bytes] : part) {
    if (name.starts_with("stackgen-")) {
      EXPECT_EQ(bytes, suite.at(name)) << name;
    }
  }
  std::string rows_11_to_20;
  for (std::size_t i = 11; i <= 20; ++i) rows_11_to_20 += rows[i] + "\n";
  EXPECT_EQ(part.at("suite.csv"), rows[0] + "\n" + rows_11_to_20);
}

TEST(VaryCommand, AStoppedSuiteIsCompletedToTheSameBytes) {
  ScratchDir d;
  const fs::path dir = example(d);
  ASSERT_EQ(vary(dir, {"--vary", "12", "--layering", "keep", "stackgen.ctl"}).status, 0);
  const auto whole = files_of(dir / "stackgen-suite");
  // As a kill leaves it: realisations 9-12 not yet made, 8's conversion missing, suite.csv cut
  // inside a row; and a left replacement file of another run.
  for (int n = 9; n <= 12; ++n)
    for (const char* ext : {".txt", ".ctl", ".out"})
      fs::remove(dir / "stackgen-suite" / ("stackgen-0000" + std::to_string(n) + ext));
  fs::remove(dir / "stackgen-suite" / "stackgen-000008.out");
  const std::string csv = whole.at("suite.csv");
  put(dir / "stackgen-suite" / "suite.csv", csv.substr(0, csv.find("stackgen-000006,") + 20));
  const auto again = vary(dir, {"--vary", "12", "--layering", "keep", "stackgen.ctl"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find(": 7 written (5 already there), 12 converted with status 0"), std::string::npos)
      << again.out;
  EXPECT_EQ(files_of(dir / "stackgen-suite"), whole);
}

TEST(VaryCommand, RefusesBadInputAndWritesNothing) {
  struct Case {
    const char* scenario;
    std::vector<std::string> args;
    int status;
    const char* error;  // the start of standard error
  };
  // clang-format off
  const Case cases[] = {
      {"no realisations",     {"--vary", "0"},                                             2, "stackgen: --vary takes a number of realisations from 1 to 10000000: '0'"},
      {"negative",            {"--vary", "-3"},                                            2, "stackgen: --vary takes a number of realisations from 1 to 10000000: '-3'"},
      {"not a number",        {"--vary", "ten"},                                           2, "stackgen: --vary takes a number of realisations from 1 to 10000000: 'ten'"},
      {"above 10^7",          {"--vary", "10000001"},                                      2, "stackgen: --vary takes a number of realisations from 1 to 10000000"},
      {"unknown model",       {"--vary", "5", "--vs-model", "usgs-e"},                     2, "stackgen: unknown velocity model 'usgs-e': one of"},
      {"sigma out of range",  {"--vary", "5", "--vs-model", "custom:2.5,0.9,5,0.9,0,0.2"}, 2, "stackgen: custom velocity model 'custom:2.5,0.9,5,0.9,0,0.2': SIGMA 2.5 is not above 0 and at most 2"},
      {"rho out of range",    {"--vary", "5", "--vs-model=custom:0.3,1.5,5,0.9,0,0.2"},    2, "stackgen: custom velocity model 'custom:0.3,1.5,5,0.9,0,0.2': RHO0 1.5 is not from 0 to 1"},
      {"delta 0",             {"--vary", "5", "--vs-model", "custom:0.3,0.9,0,0.9,0,0.2"}, 2, "stackgen: custom velocity model 'custom:0.3,0.9,0,0.9,0,0.2': DELTA 0 m is not above 0"},
      {"layering",            {"--vary", "5", "--layering", "random"},                     2, "stackgen: --layering takes toro or keep: 'random'"},
      {"limits",              {"--vary", "5", "--vs-limits", "500,100"},                   2, "stackgen: --vs-limits takes MIN,MAX in m/s"},
      {"truncate",            {"--vary", "5", "--truncate", "0.1"},                        2, "stackgen: --truncate takes a number of standard deviations"},
      {"unknown option",      {"--vary", "5", "--frob"},                                   2, "stackgen: unknown option '--frob' with --vary"},
      {"twice",               {"--vary", "5", "--seed", "1", "--seed", "2"},               2, "stackgen: option '--seed' is given twice"},
      {"folder is a file",    {"--vary", "5", "--into", "model.txt"},                      8, "stackgen: model.txt: is a file, not a folder: --into names the folder of the suite"},
      {"missing control",     {"--vary", "5", "missing.ctl"},                              8, "stackgen: missing.ctl: the base of a suite must check clean (stackgen --check missing.ctl)"},
      {"missing in a folder", {"--vary", "5", "sub/missing.ctl"},                          8, "stackgen: sub/missing.ctl: the base of a suite must check clean (cd sub && stackgen --check missing.ctl)"},
  };
  // clang-format on
  for (const Case& c : cases) {
    ScratchDir d;
    const fs::path dir = example(d);
    const auto before = files_of(dir);
    std::vector<std::string> args = c.args;
    if (!std::string(c.scenario).starts_with("missing")) args.push_back("stackgen.ctl");
    const auto r = vary(dir, args);
    EXPECT_EQ(r.status, c.status) << c.scenario;
    EXPECT_TRUE(r.err.starts_with(c.error)) << c.scenario << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.scenario;
    EXPECT_EQ(files_of(dir), before) << c.scenario;
  }
}

TEST(VaryCommand, RefusesABaseNotCleanAnotherSuiteAndAnInput) {
  ScratchDir d;
  const fs::path dir = example(d);
  // A layer of no thickness: the check warns of it, and a suite refuses the base.
  const std::string model = slurp(dir / "model.txt");
  std::string flat = model;
  flat.replace(flat.find("             8.0"), 16, "             0.0");
  put(dir / "flat.txt", flat);
  std::string control = slurp(dir / "stackgen.ctl");
  control.replace(control.find("model.txt"), 9, "flat.txt");
  put(dir / "flat.ctl", control);
  auto before = files_of(dir);
  auto r = vary(dir, {"--vary", "3", "flat.ctl"});
  EXPECT_EQ(r.status, 8);
  EXPECT_TRUE(r.err.starts_with(
      "stackgen: flat.ctl: the base of a suite must check clean (stackgen --check flat.ctl)\n"
      "stackgen: flat.txt:8:"))
      << r.err;
  EXPECT_EQ(files_of(dir), before);

  // The site's findings count as --check's do: a damping in percent where Q is read, a halfspace
  // softer than the layer above it (the suite's rule "no layer faster than the halfspace" would
  // otherwise cut that layer's Vs in every realisation without a word).
  struct SiteCase {
    const char* name;
    const char* from;
    const char* to;
    const char* place;  // the first warning's place, after the refusal's line
  };
  for (const SiteCase& t : {
           SiteCase{"damping-percent", "      25.0\n", "       2.0\n",
                    "site.txt:9:101: layer 3: the damping"},
           SiteCase{"halfspace-softer", "      2.500      2.400", "      0.400      2.400",
                    "site.txt:2:23: "},
       }) {
    std::string edited = model;
    ASSERT_NE(edited.find(t.from), std::string::npos) << t.name;
    edited.replace(edited.find(t.from), std::string_view(t.from).size(), t.to);
    put(dir / "site.txt", edited);
    std::string site_control = slurp(dir / "stackgen.ctl");
    site_control.replace(site_control.find("model.txt"), 9, "site.txt");
    put(dir / "site.ctl", site_control);
    before = files_of(dir);
    r = vary(dir, {"--vary", "3", "site.ctl"});
    EXPECT_EQ(r.status, 8) << t.name;
    EXPECT_TRUE(
        r.err.starts_with("stackgen: site.ctl: the base of a suite must check clean (stackgen --check "
                          "site.ctl)\nstackgen: " +
                          std::string(t.place)))
        << t.name << "\n"
        << r.err;
    EXPECT_EQ(files_of(dir), before) << t.name;
  }

  // A folder holding a suite of another seed: refused, unless --force.
  ASSERT_EQ(vary(dir, {"--vary", "3", "--seed", "1", "stackgen.ctl"}).status, 0);
  before = files_of(dir);
  r = vary(dir, {"--vary", "3", "--seed", "2", "stackgen.ctl"});
  EXPECT_EQ(r.status, 8);
  EXPECT_TRUE(r.err.starts_with(
      "stackgen: stackgen-suite: holds files of another suite (--force writes this one over them):"))
      << r.err;
  EXPECT_EQ(files_of(dir), before);
  r = vary(dir, {"--vary", "3", "--seed", "2", "--force", "stackgen.ctl"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(slurp(dir / "stackgen-suite" / "suite.csv").find("stackgen-000001,1,2,"), std::string::npos);
  // A file of a suite of another control file's name is another suite's too.
  put(dir / "stackgen-suite" / "other-000001.txt", model);
  r = vary(dir, {"--vary", "3", "--seed", "2", "stackgen.ctl"});
  EXPECT_EQ(r.status, 8);
  EXPECT_EQ(r.err,
            "stackgen: stackgen-suite: holds files of another suite (--force writes this one over them):\n"
            "stackgen:   stackgen-suite/other-000001.txt\n");

  // A realisation's file that is an input: the model file itself, in the suite's folder.
  fs::create_directory(dir / "in");
  put(dir / "in" / "x-000001.txt", model);
  control = slurp(dir / "stackgen.ctl");
  control.replace(control.find("model.txt"), 9, "in/x-000001.txt");
  put(dir / "x.ctl", control);
  before = files_of(dir);
  r = vary(dir, {"--vary", "2", "--into", "in", "x.ctl"});
  EXPECT_EQ(r.status, 8);
  EXPECT_EQ(r.err, "stackgen: in/x-000001.txt: is an input of the suite: it is never written over\n");
  EXPECT_EQ(files_of(dir), before);
}

TEST(VaryCommand, ADiskFullLeavesWholeFilesAndRowsForThemAndTheSameCommandCompletes) {
  // In-process on a platform whose 40th write fails (ENOSPC): every name absolute, so
  // that the test's own directory is never the run's.
  ScratchDir d;
  const fs::path dir = example(d);
  std::string control = slurp(dir / "stackgen.ctl");
  control.replace(control.find("model.txt"), 9, (dir / "model.txt").string());
  put(dir / "abs.ctl", control);
  const std::string ctl = (dir / "abs.ctl").string();
  std::vector<std::string> held;  // the texts the arguments' views look at
  auto args = [&](const fs::path& into) {
    held = {"--vary", "20", "--seed", "3", "--into", into.string(), ctl};
    const std::vector<std::string_view> views(held.begin(), held.end());
    return stackgen::parse_command_line(views);
  };
  recio::Console console;
  console.out = ::open((d.path() / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  console.err = ::open((d.path() / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_EQ(stackgen::run_vary(args(dir / "whole"), console, recio::native_system()), 0)
      << slurp(d.path() / "err");
  const auto whole = files_of(dir / "whole");

  testing_support::FaultySystem full;
  full.inject(testing_support::Call::Write, 40, testing_support::Fault::Error, ENOSPC);
  EXPECT_EQ(stackgen::run_vary(args(dir / "part"), console, full), 12);
  EXPECT_NE(slurp(d.path() / "err").find("No space left on device"), std::string::npos);
  const auto part = files_of(dir / "part");
  EXPECT_LT(part.size(), whole.size());
  // Only whole files of the suite (no replacement left), and a row only for a realisation whose
  // files are all there.
  for (const auto& [name, bytes] : part) {
    if (name == "suite.csv") continue;
    ASSERT_TRUE(whole.contains(name)) << name;
    EXPECT_EQ(bytes, whole.at(name)) << name;
  }
  std::istringstream rows(part.contains("suite.csv") ? part.at("suite.csv") : "");
  std::string row;
  std::getline(rows, row);
  int kept = 0;
  while (std::getline(rows, row)) {
    ++kept;
    const std::string stem = row.substr(0, row.find(','));
    EXPECT_NE(whole.at("suite.csv").find(row), std::string::npos) << row;
    for (const char* ext : {".txt", ".ctl", ".out"}) EXPECT_TRUE(part.contains(stem + ext)) << row;
  }
  EXPECT_GT(kept, 5);
  // The same command again, with room on the disk: the suite as made in one run.
  EXPECT_EQ(stackgen::run_vary(args(dir / "part"), console, recio::native_system()), 0)
      << slurp(d.path() / "err");
  EXPECT_EQ(files_of(dir / "part"), whole);
  ::close(console.out);
  ::close(console.err);
}

TEST(VaryCommand, ACustomModelAndKeptLayersResume) {
  ScratchDir d;
  const fs::path dir = example(d);
  const std::vector<std::string> args = {
      "--vary",      "4",        "--vs-model",  "custom:0.3,0.9,5,0.9,0,0.2",
      "--layering",  "keep",     "--truncate",  "2",
      "--vs-limits", "100,2000", "stackgen.ctl"};
  ASSERT_EQ(vary(dir, args).status, 0);
  const auto first = files_of(dir / "stackgen-suite");
  EXPECT_NE(first.at("suite.csv").find("stackgen-000001,1,1,\"custom:0.3,0.9,5,0.9,0,0.2\",keep,3,24.50,"),
            std::string::npos)
      << first.at("suite.csv");
  EXPECT_TRUE(
      first.at("stackgen-000001.txt")
          .starts_with(
              "Realisation 000001 of seed 1 by stackgen --vary (Toro 1995: custom:0.3,0.9,5,0.9,0,0.2 "
              "sigma 0.3, rho0 0.9, DELTA 5 m, rho200 0.9, z0 0 m, b 0.2; layering keep; normals "
              "within +-2; Vs from 100 to 2000 m/s) of Site A"));
  const auto again = vary(dir, args);
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("0 written (4 already there)"), std::string::npos) << again.out;
  EXPECT_EQ(files_of(dir / "stackgen-suite"), first);
  // Another truncation is another suite.
  std::vector<std::string> other = args;
  other[7] = "3";
  EXPECT_EQ(vary(dir, other).status, 8);
}

}  // namespace
