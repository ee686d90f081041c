// The site quantities of the model a check read (src/site/): the check's model as the site library's,
// each value with its place in the user's file, the figures, the units verdict, and the warning --fmax
// gives for each layer too thick for the target frequency.
//
//   site_of(c, model, {})                    -> the shipped example: H 24.5 m, Vs30 399.3 m/s, T0 0.292 s;
//                                               place(vs_place of layer 1) = {model.txt, 7, 79, 88}
//   site_of(c, model, {.fmax = 25})          -> every layer of the example too thick: 3 sub-layers each
//   site_of(c, model, ...) where c.stop      -> computed = false: a run that stops converts no model
//   frequency_warnings(s, model), fmax 25    -> "model.txt:7:68: layer 1: fmax = Vs / (4 thickness) is
//                                               11.25 Hz, below the 25 Hz asked for (--fmax): split the
//                                               layer into 3 sub-layers of 1.33 m" (code
//                                               "layer-too-thick-for-fmax")
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/text.h"
#include "check/check.h"
#include "site/site.h"
#include "site/units_check.h"

namespace stackgen::check {

// Where a value of the site model was read: its file, line and columns (from 1).
struct ValuePlace {
  std::string_view file;  // the name as the Collected the figures are of holds it
  std::int64_t line = 0;
  std::size_t first = 0, last = 0;
};

struct SiteOf {
  bool computed = false;  // false when the conversion would stop: no figures, no block
  sitecalc::Model model;
  sitecalc::SiteFigures figures;
  sitecalc::UnitsVerdict units;
  // The places, indexed by sitecalc::Place. A layer's values are derived from the check's model,
  // never stored: place 4 (k - 1) + j is value j (thickness, Vs, density, damping) of layer k, its
  // line and columns as `layers` has them (a view of the Model site_of was given, which lasts as
  // long as it: Result holds both). The places after them (the halfspace's) are each a line of
  // lines and its columns.
  std::span<const Layer> layers;
  struct Line {
    std::string_view file;
    std::int64_t line = 0;
  };
  struct Columns {
    std::uint32_t line = 0;  // in lines
    std::uint32_t first = 0, last = 0;
  };
  std::vector<Line> lines;
  std::vector<Columns> places;

  std::optional<ValuePlace> place(sitecalc::Place p) const;
  std::string place_text(sitecalc::Place p) const;  // "model.txt:7:79", "" for none
};

SiteOf site_of(const Collected& c, const Model& m, const SiteOptions& options);

// One warning for each layer whose fmax is below the --fmax target, at the layer's thickness; and
// one where the profile's f0 differs from the measured --f0 by more than its tolerance (code
// "f0-mismatch", at the halfspace's Vs).
std::vector<Warning> frequency_warnings(const SiteOf& s, const SiteOptions& options = {});

// The report's "site" block written to `out` as it is made (nothing when not computed).
void write_site_text(text::Out& out, const SiteOf& s);

}  // namespace stackgen::check
