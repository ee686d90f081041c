// A model file of n layers in the shipped example's columns, for tests that need a large one: the
// values vary with the layer's number, and `shift` changes every thickness, so that two models of
// the same size convert to different outputs.
//
//   generated_model(2) -> a title, the halfspace line, the count "   2", and layers 1 and 2
#pragma once

#include <cstdio>
#include <string>

namespace testing_support {

inline std::string generated_model(int n, int shift = 0) {
  char head[200];
  std::snprintf(head, sizeof head,
                "Site B: many layers\n"
                "Halfspace Vs, density      2.500      2.400 third value (cols 81-86):             30.0\n"
                "\nLayers above the halfspace\nNumber of layers:                %4d\nlayer  material\n",
                n);
  std::string s = head;
  for (int i = 1; i <= n; ++i) {
    char line[160];
    std::snprintf(line, sizeof line, "%5d  %-50s%-10s%10.1f %10.3f %10.2f %10.1f\n", i, "silty sand", "0.0",
                  4.0 + (i + shift) % 7, 0.18 + (i % 13) / 100.0, 1.8 + (i % 5) / 10.0, 10.0 + i % 11);
    s += line;
  }
  return s;
}

}  // namespace testing_support
