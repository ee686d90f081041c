// The bench's floor (bench/layer_floor.cpp, a hand-written reader and writer of the same lines that
// bench/whole_run times stackgen against) writes the very bytes stackgen writes, so that the two are
// timed doing the same work: the shipped example, and generated models of 9999 layers whose fields
// take the shapes a model's columns hold (fixed point of 1 to 4 decimals, E with a signed exponent,
// negative values) under each kind of damping entry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "support/generated_model.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"

namespace {

using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

// A model of n layers with varied fields: a Park-Miller sequence (as bench/whole_run's) gives at
// most five significant digits per value, in the shapes of the columns 68-110.
std::string varied_model(int n) {
  std::string s =
      "Varied model\n"
      "Halfspace Vs, density      3.200      2.600 third value (cols 81-86):             30.0\n"
      "\nLayers above the halfspace\n";
  char line[200];
  std::snprintf(line, sizeof line, "Number of layers:                %4d\nlayer  material\n", n);
  s += line;
  std::uint64_t x = 20240611;
  auto next = [&x] { return static_cast<double>(x = x * 16807 % 2147483647) / 2147483647; };
  for (int i = 1; i <= n; ++i) {
    const double t = 0.5 + 99.4 * next(), vs = 0.1 + 3.4 * next(), rho = 1.5 + 1.4 * next(), u = next();
    char damping[16];
    if (i % 3 == 0) {
      std::snprintf(damping, sizeof damping, "%10.3E", 0.0001 + 0.19 * u);  // 1/Q
    } else if (i % 3 == 1) {
      std::snprintf(damping, sizeof damping, "%10.2f", 5 + 95 * u);  // Q
    } else {
      std::snprintf(damping, sizeof damping, "%10.3E", -2.5E-5 * u);  // negative, small
    }
    std::snprintf(line, sizeof line, "%5d  %-15s%45.1f%10.3f %10.4f %10.3E %10s\n", i, "material", 0.0,
                  i % 5 == 0 ? -t : t, vs, rho * 1000, damping);
    s += line;
  }
  return s;
}

std::string control_file(const std::string& model, const std::string& damping) {
  return "! Section 1\n" + model +
         "\n! Section 2\nout.txt\n! Section 3: copied\n| a second comment line\nTitle one\n"
         "! Section 4\n   Title two, after blanks   \n! Section 5\n  2  0.50\n! Section 6\n  1.0\n"
         "! Section 7\n     4   0.00\n! Section 8\n" +
         damping + "\n";
}

// The output of stackgen and of the floor for the same control file, in two folders.
void expect_same_output(const std::string& model_name, const std::string& model, const std::string& damping) {
  ScratchDir with_stackgen, with_floor;
  for (const ScratchDir* dir : {&with_stackgen, &with_floor}) {
    write_file(dir->file(model_name), model);
    write_file(dir->file("a.ctl"), control_file(model_name, damping));
  }
  const testing_support::Outcome run =
      testing_support::run_program(with_stackgen.path(), {.args = {"a.ctl"}});
  ASSERT_EQ(run.status, 0) << run.err;
  const int floor_status = testing_support::in_directory(with_floor.path(), [] {
    ::execl(STACKGEN_FLOOR, "layer_floor", "a.ctl", static_cast<char*>(nullptr));
    return 127;
  });
  ASSERT_EQ(floor_status, 0);
  const std::string expected = read_file(with_stackgen.file("out.txt"));
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(expected == read_file(with_floor.file("out.txt")))
      << "the floor's output differs from stackgen's for " << model_name << ", damping " << damping;
}

TEST(BenchFloor, WritesTheBytesStackgenWrites) {
  const std::string example = read_file(STACKGEN_SOURCE_DIR "/examples/model.txt");
  ASSERT_FALSE(example.empty());
  struct Case {
    const char* model_name;
    std::string model;
    const char* damping;
  };
  const Case cases[] = {
      {"model.txt", example, "-1"},
      {"many.txt", testing_support::generated_model(9999), "25"},
      {"varied.txt", varied_model(9999), "-1"},
      {"varied.txt", varied_model(500), "0.05"},
  };
  for (const Case& c : cases) expect_same_output(c.model_name, c.model, c.damping);
}

}  // namespace
