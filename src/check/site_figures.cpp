// The site quantities of the model a check read: the check's model handed to src/site/ with the
// place of every value, and the warnings of --fmax.
#include "check/site_figures.h"

#include <charconv>
#include <string_view>

#include "check/finder.h"
#include "site/site_text.h"

namespace stackgen::check {
namespace {

constexpr std::size_t kLayerValues = 4;  // a layer line's thickness, Vs, density and damping
// Places number the values four to a layer, so a column array of another length would make one
// layer's numbers run into the next layer's.
static_assert(std::tuple_size_v<decltype(Layer::columns)> == kLayerValues);

// "25", "12.5": a target or a depth as the user gave it (shortest form).
std::string shortest(double v) {
  char buf[32];
  // General format with 7 significant digits drops trailing zeros, so 25.0 gives "25". to_chars
  // writes no terminating null, which is why the string is built up to r.ptr.
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 7);
  return std::string(buf, r.ptr);
}

}  // namespace

// One number covers two ranges: below four times the layer count it is worked out from `layers`,
// and from there on it is an index into `places`. With 3 layers, place 5 is the Vs of the second
// layer (5 / 4 = 1, 5 % 4 = 1) and place 12 is places[0]. A negative number or one past both
// ranges has no place.
std::optional<ValuePlace> SiteOf::place(sitecalc::Place p) const {
  if (p < 0) return std::nullopt;
  std::size_t at = static_cast<std::size_t>(p);
  if (at < kLayerValues * layers.size()) {
    const Layer& l = layers[at / kLayerValues];
    const Layer::Columns& c = l.columns[at % kLayerValues];
    // An empty name marks a value without columns; site_of makes the same test before it hands out
    // a number.
    if (c.name.empty()) return std::nullopt;
    return ValuePlace{l.file, l.line, c.first, c.last};
  }
  at -= kLayerValues * layers.size();
  if (at >= places.size()) return std::nullopt;
  const Columns& c = places[at];
  return ValuePlace{lines[c.line].file, lines[c.line].line, c.first, c.last};
}

std::string SiteOf::place_text(sitecalc::Place p) const {
  const std::optional<ValuePlace> at = place(p);
  if (!at) return "";
  return std::string(at->file) + ":" + std::to_string(at->line) + ":" + std::to_string(at->first);
}

SiteOf site_of(const Collected& c, const Model& m, const SiteOptions& options) {
  SiteOf s;
  // `computed` stays false here, and frequency_warnings and write_site_text both return at once on
  // it.
  if (c.stop) return s;
  s.computed = true;
  // The columns of the formats' fields (the program's formats place none beyond column 110): 32 bits.
  s.layers = m.layers;
  // place() subtracts this same product, so `layers` must keep the length it has here for the
  // later numbers to resolve.
  const std::size_t derived = kLayerValues * m.layers.size();  // the layers' places (SiteOf::place)
  // Appends a place and returns its number, the first one being 12 for a model of 3 layers. A line
  // is added only when it differs from the last one, so two values read from the same line share
  // one entry.
  auto place_of = [&](std::string_view file, std::int64_t line, std::size_t first, std::size_t last) {
    if (s.lines.empty() || s.lines.back().line != line || s.lines.back().file != file)
      s.lines.push_back({file, line});
    s.places.push_back({static_cast<std::uint32_t>(s.lines.size() - 1), static_cast<std::uint32_t>(first),
                        static_cast<std::uint32_t>(last)});
    return static_cast<sitecalc::Place>(derived + s.places.size() - 1);
  };
  s.model.layers.reserve(m.layers.size());
  std::size_t index = 0;
  for (const Layer& l : m.layers) {
    sitecalc::Layer sl;
    sl.thickness = l.thickness;
    sl.vs = l.vs;
    sl.density = l.density;
    sl.damping = l.damping;
    // The layer line's fields in the order the statement reads them: thickness, Vs, density, damping.
    sitecalc::Place* where[] = {&sl.thickness_place, &sl.vs_place, &sl.density_place, &sl.damping_place};
    // place() undoes this sum: the density (i = 2) of the third layer (index 2) gets 10, and 10 /
    // 4 and 10 % 4 give both back. A value without columns leaves the place at its default.
    for (std::size_t i = 0; i < l.columns.size(); ++i)
      if (!l.columns[i].name.empty()) *where[i] = static_cast<sitecalc::Place>(kLayerValues * index + i);
    s.model.layers.push_back(sl);
    ++index;
  }
  s.model.halfspace_vs = m.halfspace_vs;
  s.model.halfspace_density = m.halfspace_density;
  // The halfspace's values are already taken from the model above; this loop finds only where they
  // were read. A read that is skipped leaves the places at their defaults, and if several qualify
  // the last one wins.
  for (const Read& r : c.reads) {
    if (!r.is(Stmt::ModelHead) || !r.own() || !finding::complete(r)) continue;
    for (const Field& f : r.fields) {
      // An item at or past the entry's field count has no name to look up, so it is passed over
      // before the index is used.
      if (f.item >= fields_in(*r.entry)) continue;
      const stackgen::Field name = r.entry->fields[f.item];
      const Record& rec = r.records[f.record];
      // f.start counts from 0 and a place from 1, both ends included: a start of 78 and a width of
      // 10 give columns 79 to 88.
      if (name == stackgen::Field::HalfspaceVs)
        s.model.halfspace_vs_place = place_of(rec.file, rec.line, f.start + 1, f.start + f.width);
      if (name == stackgen::Field::HalfspaceDensity)
        s.model.halfspace_density_place = place_of(rec.file, rec.line, f.start + 1, f.start + f.width);
    }
  }
  // The model goes in whole, so this and the units verdict come after the layers, the halfspace
  // and their places are set.
  s.figures = sitecalc::site_figures(s.model, options.depths, options.fmax);
  const std::string_view titles[] = {m.title1, m.title2};
  s.units = sitecalc::units_plausibility(s.model, titles);
  return s;
}

// The measured f0 and its tolerance come from `options`, but the fmax target comes from s.figures,
// where site_of had it worked out. With default options only the layer warnings can appear.
std::vector<Warning> frequency_warnings(const SiteOf& s, const SiteOptions& options) {
  std::vector<Warning> out;
  if (!s.computed) return out;
  // --f0: the measured f0 against the profile's, at the halfspace's Vs (site/site_text.h).
  if (options.f0) {
    Warning w;
    w.text = sitecalc::measured_f0_text(s.figures, *options.f0, options.f0_tolerance);
    // Without a known place the warning is still given, with its file, line and column left at
    // their defaults.
    if (const std::optional<ValuePlace> at = s.place(s.model.halfspace_vs_place)) {
      w.file = at->file;
      w.line = at->line;
      w.column = at->first;
    }
    w.code = s.figures.f0.known ? "f0-mismatch" : "f0-not-compared";
    w.layer = kHalfspace;
    // An empty text means there is nothing to report, and the warning filled in above is dropped.
    if (!w.text.empty()) out.push_back(std::move(w));
  }
  if (!s.figures.target) return out;
  const std::string hz = shortest(*s.figures.target) + " Hz";
  for (const sitecalc::LayerFrequency& lf : s.figures.frequencies) {
    if (!lf.too_thick) continue;
    // lf.layer counts from 1, the model's vector from 0.
    const std::size_t index = static_cast<std::size_t>(lf.layer - 1);
    const sitecalc::Layer& layer = s.model.layers[index];
    const std::optional<ValuePlace> at = s.place(layer.thickness_place);
    Warning w;
    if (at) {
      w.file = at->file;
      w.line = at->line;
      w.column = at->first;
    }
    // A count of 0 stands for more sub-layers than kMaxSublayers, so it is tested before the
    // division. Otherwise the thickness is shared equally: 4 m in 3 sub-layers is 1.33 m each.
    const std::string split =
        lf.sublayers == 0
            ? "more than " + std::to_string(sitecalc::kMaxSublayers) + " sub-layers would be needed"
            : "split it into " + std::to_string(lf.sublayers) + " sub-layers of " +
                  sitecalc::format_metres(lf.thickness / static_cast<double>(lf.sublayers)) + " m";
    w.text = "layer " + std::to_string(lf.layer) + ": fmax = Vs / (4 thickness) is " +
             sitecalc::format_hertz(lf.fmax.value) + " Hz (Vs " + sitecalc::format_speed(lf.vs) +
             " m/s, thickness " + sitecalc::format_metres(lf.thickness) + " m), below the " + hz +
             " asked for with --fmax: " + split;
    w.code = "layer-too-thick-for-fmax";
    w.layer = lf.layer;
    out.push_back(std::move(w));
  }
  return out;
}

void write_site_text(text::Out& out, const SiteOf& s) {
  if (!s.computed) return;
  // The block's file name is the one holding the first layer's thickness; it is empty when the
  // model has no layer or that value has no place.
  const std::optional<ValuePlace> model =
      s.model.layers.empty() ? std::nullopt : s.place(s.model.layers[0].thickness_place);
  sitecalc::write_site_block(
      out, s.figures, s.units, [&](sitecalc::Place p) { return s.place_text(p); },
      model ? std::string_view(model->file) : std::string_view());
}

}  // namespace stackgen::check
