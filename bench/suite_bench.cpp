// A suite of 10,000 realisations of the shipped example, generated and converted (stackgen --vary),
// against a batch converting 10,000 ready control files (stackgen FILE.ctl...) of the same example:
// the suite should take at most twice the batch's time. Also the generator alone (no files).
//
// Measured (RelWithDebInfo, a machine shared with other builds, medians of 3): the suite 8.4 s, the
// batch 5.0 s (1.66 times); one realisation of the example's model 2.1 us. A realisation's two files
// of its own are most of the difference (each created, written and renamed into place; synced only
// when they replace a file).
//
//   build/bench/suite_bench                 both, one iteration each (about 2 x 1 s)
//   build/bench/suite_bench --benchmark_filter=Realise   the model alone, per realisation
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/options.h"
#include "cli/vary_command.h"
#include "suite/toro.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRealisations = 10000;

// A scratch folder with the example, the current directory while it lives.
struct Scratch {
  fs::path dir, before;
  Scratch() {
    before = fs::current_path();
    dir = fs::temp_directory_path() / ("stackgen-suite-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* f : {"stackgen.ctl", "model.txt"})
      fs::copy_file(fs::path(STACKGEN_SOURCE_DIR) / "examples" / f, dir / f);
    fs::current_path(dir);
  }
  ~Scratch() {
    fs::current_path(before);
    fs::remove_all(dir);
  }
};

recio::Console quiet() {
  recio::Console c;
  c.out = ::open("/dev/null", O_WRONLY);
  return c;
}

void BM_VarySuite(benchmark::State& state) {
  Scratch s;
  const recio::Console console = quiet();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(s.dir / "suite");
    state.ResumeTiming();
    const std::string count = std::to_string(kRealisations);
    const std::string_view args[] = {"--vary", count, "--into", "suite", "stackgen.ctl"};
    const int status =
        stackgen::run_vary(stackgen::parse_command_line(args), console, recio::native_system());
    if (status != 0) state.SkipWithError("the suite did not convert");
  }
  ::close(console.out);
  state.SetItemsProcessed(state.iterations() * kRealisations);
}

void BM_BatchConvert(benchmark::State& state) {
  Scratch s;
  const recio::Console console = quiet();
  // 10,000 control files of the example, each with its own output file.
  std::ifstream in("stackgen.ctl", std::ios::binary);
  const std::string control((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> files;
  for (int i = 1; i <= kRealisations; ++i) {
    std::string c = control;
    const std::string out = "run-" + std::to_string(i) + ".out";
    c.replace(c.find("stackgen.out"), 12, out);
    files.push_back("run-" + std::to_string(i) + ".ctl");
    std::ofstream(files.back(), std::ios::binary) << c;
  }
  for (auto _ : state) {
    if (stackgen::convert_files(files, console, recio::native_system()) != 0)
      state.SkipWithError("the batch did not convert");
  }
  ::close(console.out);
  state.SetItemsProcessed(state.iterations() * kRealisations);
}

void BM_Realise(benchmark::State& state) {
  stackgen::suite::Base base;
  base.layers = {{4, 0.18, 1.8, 10}, {8, 0.3, 1.9, 15}, {12.5, 0.52, 2.0, 25}};
  base.halfspace_vs = 2.5;
  stackgen::suite::Options o;
  o.model = stackgen::suite::velocity_model("usgs-b").model;
  o.vs_max = 2.5;
  std::uint64_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(stackgen::suite::realise(base, o, 7, ++n));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_VarySuite)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false);
BENCHMARK(BM_BatchConvert)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false);
BENCHMARK(BM_Realise);

}  // namespace

BENCHMARK_MAIN();
