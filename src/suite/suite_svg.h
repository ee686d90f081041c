// The picture of a suite (suite.svg): every realisation's Vs against depth in a light line, the base
// profile, and the median and the 16th and 84th percentiles of Vs at each depth. Pure: the caller
// adds the realisations one by one and takes the text. Its numbers are written by integer rounding
// (fixed_text), never by the C library's printf, so that the bytes are the same on every platform.
//
//   SuitePicture p(base, "stackgen.ctl, seed 7, usgs-b, layering toro");
//   p.add(realisation.layers) ... (100 times)
//   p.svg()  -> "<svg ...>" with 100 polylines of class "realisation", one "base", "median", "p16",
//               "p84", the axes (Vs in m/s along the top, depth in m down the side) and a legend
//
// The percentiles are those of a histogram of ln Vs at each of kDepths depths (the middle of kDepths
// equal bands from 0 to H), in kBins bins from the lowest Vs of the base (its layers' and its
// halfspace's) / e^3 to the highest x e^3, each (6 + ln(highest / lowest)) / 1024 of ln Vs wide; a
// percentile is the middle of its bin, within half a bin of the value of its rank (0.42 % of Vs for
// the shipped example, whose Vs run from 0.18 to 2.5 km/s). A suite's
// first kDrawn realisations are drawn, the percentiles take every one (the picture says so when
// fewer are drawn than the suite has).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "suite/toro.h"

namespace stackgen::suite {

// `v` with `decimals` digits after the point (0 to 6), by rounding v 10^decimals to the nearest
// integer, halves away from zero: fixed_text(2.345, 1) = "2.3" (2.345 is below 2.345 exactly),
// fixed_text(-0.04, 1) = "0.0", fixed_text(1200, 0) = "1200".
std::string fixed_text(double v, int decimals);

class SuitePicture {
 public:
  static constexpr std::size_t kDepths = 100, kBins = 1024, kDrawn = 2000;

  SuitePicture(const Base& base, std::string caption);
  void add(const std::vector<RealLayer>& layers);
  std::size_t count() const { return count_; }
  // The percentile q (0 to 1) of Vs (km/s) at the depth band k: the middle of its bin.
  double percentile(std::size_t k, double q) const;
  std::string svg() const;

 private:
  Base base_;
  std::string caption_;
  double depth_ = 0;           // H, m
  double low_ = 0, high_ = 0;  // ln Vs at the histograms' ends
  std::vector<std::uint64_t> bins_;
  std::vector<std::vector<RealLayer>> drawn_;
  std::size_t count_ = 0;
};

}  // namespace stackgen::suite
