// Units and swaps: a Vs or density in another unit than the output's (m/s, ft/s; kg/m3, kN/m3, pcf),
// the two exchanged, a value read as an infinity or NaN; on each layer line and on line 2.
#include "check/site_pass.h"

namespace stackgen::check::site_check::pass {
namespace {

class Units final : public Pass {
 public:
  using Pass::Pass;

  void run() {
    for (const LayerLine& l : in_.layers) {
      // A shifted line, or one with a tab: the check's own warning of it says what was read.
      if (shifted_.contains(l.line.number) || l.line.text.find('\t') != std::string::npos) continue;
      non_finite(l);
      swap_or_units(l.line, l.fields[kVs], l.fields[kDensity], l.number);
    }
    if (in_.head && in_.head->text.find('\t') == std::string::npos) {
      swap_or_units(*in_.head, in_.halfspace[0], in_.halfspace[1], kHalfspace);
      softer_halfspace();
    }
    title_vs_unit();
  }

 private:
  // A title that gives Vs in ft/s or in m/s over Vs values plausible in km/s, the unit the output takes
  // (a Vs above 10 is vs-unit's, which advises from the title's unit): the site's figures cannot be
  // trusted, so the check says so. In ft/s, values plausible as km/s are ft/s divided by 1000: km/s =
  // value x 0.3048 (1 ft = 0.3048 m). In m/s, they are most likely km/s already, under a title not
  // brought along.
  void title_vs_unit() {
    const bool feet = title_units_.vs_feet.title != 0;
    const sitecalc::TitleUnit& unit = feet ? title_units_.vs_feet : title_units_.vs_metres;
    const TextEntry* title = title_of(unit);
    if (title == nullptr) return;
    const std::string& word = unit.word;
    const LayerLine* first = nullptr;
    for (const LayerLine& l : in_.layers) {
      const Field& vs = l.fields[kVs];
      if (shifted_.contains(l.line.number) || !vs.stored || !std::isfinite(vs.value)) continue;
      if (vs.value > kMaxVs) return;  // the values say their unit: vs-unit
      if (first == nullptr && vs.value > 0) first = &l;
    }
    if (first == nullptr) return;
    const Field& vs = first->fields[kVs];
    const std::string said = "the titles give Vs in " + word + " (" + std::string(title->line.file) +
                             " line " + std::to_string(title->line.number) + ": " +
                             quoted(trimmed(title->line.text)) + ")";
    if (feet) {
      Finding& f = add(
          "vs-feet", first->line, vs.first,
          where(first->number) + ": " + said + ", but the output takes Vs in km/s, and the Vs read (" +
              shown(vs.value) +
              " here) are no speeds of soil or rock in ft/s; if they are ft/s divided by 1000, write each "
              "Vs in km/s (x 0.3048: " +
              shown(vs.value) + " is " + real_text(vs.value * kFoot) + " km/s) and km/s for \"" + word +
              "\" in the title",
          first->number);
      for (const LayerLine& l : in_.layers) {
        const Field& v = l.fields[kVs];
        if (!shifted_.contains(l.line.number) && v.stored && std::isfinite(v.value) &&
            l.line.text.find('\t') == std::string::npos)
          f.edits.push_back(field_edit(l.line, v, real_text(v.value * kFoot)));
      }
      if (in_.head && in_.halfspace[0].stored && std::isfinite(in_.halfspace[0].value))
        f.edits.push_back(field_edit(*in_.head, in_.halfspace[0], real_text(in_.halfspace[0].value * kFoot)));
      title_edit(f, *title, unit);
    } else {
      Finding& f = add("vs-title-m-per-s", first->line, vs.first,
                       where(first->number) + ": " + said + ", but the Vs read (" + shown(vs.value) +
                           " here) are plausible only in km/s, the unit the output takes; if they are km/s, "
                           "write km/s for \"" +
                           word + "\" in the title",
                       first->number);
      title_edit(f, *title, unit);
    }
  }

  // The title's word of the unit (title_units: where it stands) becomes "km/s".
  static void title_edit(Finding& f, const TextEntry& title, const sitecalc::TitleUnit& u) {
    f.edits.push_back(Edit{Edit::Kind::Columns, std::string(title.line.file), title.line.number, u.at + 1,
                           u.at + u.word.size(), "km/s"});
  }

  void non_finite(const LayerLine& l) {
    for (std::size_t j = 0; j < 3; ++j) {
      const Field& f = l.fields[j];
      if (!f.stored || std::isfinite(f.value)) continue;
      add("value-not-finite", l.line, f.first,
          where(l.number) + ": the " + std::string(kItemName[j]) + " " + quoted(trimmed(f.text)) +
              " is read as " + shown(f.value) + ": no layer has an infinite or undefined " +
              std::string(kItemName[j]) + "; write its value",
          l.number)
          .supersedes.push_back(Supersedes{"", std::string(l.line.file), l.line.number, f.first});
    }
  }

  // A halfspace softer than the layer above it (0.2 under 0.4): the velocity inversion the site's
  // figures note is, at the halfspace, nearly always a slip: the halfspace's Vs typed in other units,
  // or the last layer's values and the halfspace's exchanged. Both Vs plausible in km/s (a Vs in other
  // units is the unit finding's), the last layer's line read whole and not shifted.
  void softer_halfspace() {
    const Field& hs = in_.halfspace[0];
    if (in_.layers.empty() || !hs.stored || !std::isfinite(hs.value) || !plausible_vs(hs.value)) return;
    const LayerLine& l = in_.layers.back();
    const Field& vs = l.fields[kVs];
    if (shifted_.contains(l.line.number) || l.line.text.find('\t') != std::string::npos) return;
    if (!vs.stored || !std::isfinite(vs.value) || !plausible_vs(vs.value) || !(hs.value < vs.value)) return;
    const std::string n = std::to_string(l.number);
    add("halfspace-softer", *in_.head, hs.first,
        "model line 2: the halfspace Vs " + shown(hs.value) + " (columns " + columns(hs.first, hs.last) +
            ") is below the Vs " + shown(vs.value) + " of layer " + n + " above it (line " +
            std::to_string(l.line.number) +
            "): a halfspace softer than the soil over it is nearly always a slip, the halfspace's Vs typed "
            "in "
            "other units or layer " +
            n +
            "'s values and the halfspace's swapped; write the halfspace's Vs "
            "in km/s, or exchange the Vs and density of line 2 and line " +
            std::to_string(l.line.number) + " if they are swapped",
        kHalfspace);
  }

  void swap_or_units(const Line& line, const Field& vs, const Field& density, int layer) {
    if (!vs.stored || !density.stored || !std::isfinite(vs.value) || !std::isfinite(density.value)) return;
    if (vs.value <= 0 || density.value <= 0) return;
    const double v = vs.value, d = density.value;
    // The texts only for a finding (this runs for every layer line).
    const auto w = [&] { return where(layer); };
    const std::string_view vs_name = layer == kHalfspace ? "halfspace Vs" : "Vs";
    const std::string_view density_name = layer == kHalfspace ? "halfspace density" : "density";
    // Swapped: as given the density is not plausible; exchanged, both are (in any of the units).
    if (!plausible_density(density_gcm3(d)) && plausible_density(density_gcm3(v)) &&
        plausible_vs(vs_kms(d, feet_vs())) &&
        !(plausible_vs(vs_kms(v, feet_vs())) && d < kMinDensity && d > 0.9)) {
      Finding& f =
          add("vs-density-swapped", line, vs.first,
              w() + ": the Vs (columns " + columns(vs.first, vs.last) + ") " + shown(v) +
                  " and the density (columns " + columns(density.first, density.last) + ") " + shown(d) +
                  " look swapped: a density of " + shown(d) + " is not plausible, but " + shown(v) +
                  " is one and " + shown(d) + " is a Vs; exchange the two values (Vs in columns " +
                  columns(vs.first, vs.last) + ", density in " + columns(density.first, density.last) + ")",
              layer);
      f.edits.push_back(field_edit(line, vs, trimmed(density.text)));
      f.edits.push_back(field_edit(line, density, trimmed(vs.text)));
      f.supersedes.push_back(Supersedes{"vs-implausible", std::string(line.file), line.number, vs.first});
      f.supersedes.push_back(Supersedes{"value-does-not-fit", std::string(line.file), line.number, vs.first});
      f.supersedes.push_back(
          Supersedes{"density-implausible", std::string(line.file), line.number, density.first});
      f.supersedes.push_back(
          Supersedes{"value-does-not-fit", std::string(line.file), line.number, density.first});
      return;
    }
    if (v > kMaxVs) {
      const double kms = vs_kms(v, feet_vs());
      Finding& f = add("vs-unit", line, vs.first,
                       w() + ": the " + std::string(vs_name) + " " + shown(v) + " from " + quoted(vs.text) +
                           " is above 10: not plausible in km/s, the "
                           "unit the output takes Vs in; " +
                           vs_advice(v, feet_vs()),
                       layer);
      f.edits.push_back(field_edit(line, vs, real_text(kms)));
      // Under a title that gives ft/s or m/s: the title then says km/s, as the value does.
      for (const sitecalc::TitleUnit* u : {&title_units_.vs_feet, &title_units_.vs_metres})
        if (const TextEntry* title = title_of(*u); title != nullptr) {
          title_edit(f, *title, *u);
          f.text += ", and km/s for \"" + u->word + "\" in the title";
          break;
        }
      f.supersedes.push_back(Supersedes{"vs-implausible", std::string(line.file), line.number, vs.first});
      f.supersedes.push_back(Supersedes{"value-does-not-fit", std::string(line.file), line.number, vs.first});
    }
    if (d > kMaxDensity) {
      Finding& f =
          add("density-unit", line, density.first,
              w() + ": the " + std::string(density_name) + " " + shown(d) + " from " + quoted(density.text) +
                  " is above 5.0: not plausible in g/cm3, the unit the output takes density in; " +
                  density_advice(d),
              layer);
      f.edits.push_back(field_edit(line, density, real_text(density_gcm3(d))));
      f.supersedes.push_back(
          Supersedes{"density-implausible", std::string(line.file), line.number, density.first});
      f.supersedes.push_back(
          Supersedes{"value-does-not-fit", std::string(line.file), line.number, density.first});
    }
  }
};

}  // namespace

std::vector<Finding> unit_pass(const Input& in, const std::vector<Finding>& so_far) {
  Units p(in, so_far);
  p.run();
  return p.take();
}

}  // namespace stackgen::check::site_check::pass
