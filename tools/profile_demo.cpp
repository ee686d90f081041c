// Writes the profile picture of a hand-made model to standard output, for looking at it:
//
//   build/tools/profile_demo example > example.svg   the shipped example (3 layers)
//   build/tools/profile_demo one                     one layer over the halfspace
//   build/tools/profile_demo many                    9999 layers with varied values and some warnings
//   build/tools/profile_demo hostile                 NaN, infinities, negative thickness, odd titles
//   build/tools/profile_demo marked                  9999 layers, a warning at every third
//
// Render with `rsvg-convert -o example.png example.svg`.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "check/profile_svg.h"

namespace {

using stackgen::Profile;

Profile example() {
  Profile p;
  p.title1 = "Site A: three soil layers over weathered rock";
  p.title2 = "Vs in km/s, density in g/cm3, damping as Q";
  p.layers = {{1, 4.0f, 0.18f, 1.8f, 10.0f, "silty sand"},
              {2, 8.0f, 0.30f, 1.9f, 15.0f, "dense sand"},
              {3, 12.5f, 0.52f, 2.0f, 25.0f, "gravel"}};
  p.halfspace_vs = 2.5f;
  p.halfspace_density = 2.4f;
  return p;
}

Profile one() {
  Profile p;
  p.title1 = "One layer";
  p.title2 = "a soft cover over rock";
  p.layers = {{1, 7.5f, 0.25f, 1.85f, 0.05f}};
  p.halfspace_vs = 1.2f;
  p.halfspace_density = 2.3f;
  return p;
}

Profile many() {
  Profile p;
  p.title1 = "A 9999-layer model";
  p.title2 = "Vs growing with depth, with an inversion near 1500 m and damping given as Q";
  for (int i = 1; i <= 9999; ++i) {
    const double z = i * 0.2;
    // A gradient with a little scatter from layer to layer, an inversion over 400 layers, and Q in
    // steps of 1000 layers.
    const float vs = static_cast<float>(0.15 + 0.4 * std::sqrt(z / 100) + 0.01 * std::sin(i * 0.37) -
                                        (i > 5000 && i < 5400 ? 0.3 : 0.0));
    const float density = static_cast<float>(1.7 + 0.004 * std::sqrt(z) + 0.05 * std::sin(i * 0.002));
    const float q = static_cast<float>(10 + 5 * (i / 1000));
    p.layers.push_back({i, 0.1f + 0.2f * static_cast<float>(i % 3), vs, density, q});
  }
  p.halfspace_vs = 3.1f;
  p.halfspace_density = 2.6f;
  p.marks = {{5001, "Vs drops by more than half below this layer"}, {5400, "Vs rises again"}};
  return p;
}

Profile hostile() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  Profile p;
  p.title1 = "Tom & Jerry's <site> \"A\" \x01\xff\xc3";
  p.title2 = "";
  p.layers = {{1, 4.0f, 0.2f, 1.8f, 0.05f},
              {2, nan, 0.3f, 1.9f, 10.0f},
              {3, -3.0f, nan, 2.0f, inf},
              {4, 10.0f, 0.4f, -inf, 20.0f},
              {5, 6.0f, 0.6f, 2.1f, 30.0f}};
  p.halfspace_vs = nan;
  p.halfspace_density = 2.4f;
  p.marks = {{0, "halfspace slower than layer 5?"}, {4, "density <missing> & more"}, {42, "no such layer"}};
  return p;
}

Profile marked() {
  Profile p = many();
  p.title1 = "A 9999-layer model with a warning at every third layer";
  p.marks.clear();
  for (int i = 3; i <= 9999; i += 3) p.marks.push_back({i, "layer " + std::to_string(i) + " looks odd"});
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc > 1 ? argv[1] : "example";
  Profile p;
  if (which == "example") {
    p = example();
  } else if (which == "one") {
    p = one();
  } else if (which == "many") {
    p = many();
  } else if (which == "hostile") {
    p = hostile();
  } else if (which == "marked") {
    p = marked();
  } else {
    std::fprintf(stderr, "usage: profile_demo [example|one|many|hostile|marked]\n");
    return 2;
  }
  const std::string svg = stackgen::profile_svg(p);
  std::fwrite(svg.data(), 1, svg.size(), stdout);
  return 0;
}
