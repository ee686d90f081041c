// The halfspace, depths and thicknesses: the halfspace repeated as the last layer, a depth column
// in the passed-over columns that disagrees with the thicknesses (or shows them to be depths),
// thicknesses in feet by the titles, or in km by their sum.
#include <optional>

#include "check/site_pass.h"
#include "site/site_text.h"
#include "site/units_check.h"

namespace stackgen::check::site_check::pass {
namespace {

class Depths final : public Pass {
 public:
  using Pass::Pass;

  void run() {
    halfspace_as_layer();
    depth_column();
    thickness_in_feet();
    thickness_in_km();
    duplicated_depth();
    water_layer();
  }

 private:
  void halfspace_as_layer() {
    if (!in_.head || in_.layers.empty() || in_.ended_in_layers) return;
    const LayerLine& l = in_.layers.back();
    const Field& t = l.fields[kThickness];
    if (!l.fields[kDensity].stored || !(t.blank || t.value == 0)) return;
    if (!same_value(l.fields[kVs].value, in_.halfspace[0].value) ||
        !same_value(l.fields[kDensity].value, in_.halfspace[1].value) || in_.halfspace[0].value <= 0)
      return;
    Finding& f = add("halfspace-as-layer", l.line, t.first,
                     where(l.number) + ": the last layer line repeats the halfspace of line 2 (Vs " +
                         shown(in_.halfspace[0].value) + ", density " + shown(in_.halfspace[1].value) +
                         ") with " + (t.blank ? "a blank" : "a zero") +
                         " thickness: the halfspace is given on line 2 only and is no layer; remove line " +
                         std::to_string(l.line.number) + " and write the layer count " +
                         std::to_string(in_.layers.size() - 1) + " in " + count_columns() + " of line 5",
                     l.number);
    f.edits.push_back(Edit{Edit::Kind::RemoveLine, std::string(l.line.file), l.line.number, 0, 0, ""});
    if (in_.count_line)
      f.edits.push_back(Edit{Edit::Kind::Columns, std::string(in_.count_line->file), in_.count_line->number,
                             kCountFirst, kCountLast,
                             right_aligned(std::to_string(in_.layers.size() - 1), 4)});
    f.supersedes.push_back(Supersedes{"", std::string(l.line.file), l.line.number, t.first});
  }

  // A number in the passed-over columns that reads as each layer's top or bottom depth.
  void depth_column() {
    const auto& layers = in_.layers;
    const std::size_t n = layers.size();
    if (n < 2) return;
    for (const LayerLine& l : layers)
      if (!l.fields[kThickness].stored || shifted_.contains(l.line.number)) return;
    // The candidates: the numbers among the first line's passed-over columns. A line's value in a
    // candidate's columns is looked for in those columns only, and beyond the first two lines only
    // for a candidate they make a depth column.
    for (const Token& cand : tokens(layers[0].line.text, 1, kPrefixEnd)) {
      if (!cand.number) continue;
      std::vector<std::optional<Token>> hits(n);
      hits[0] = cand;
      hits[1] = number_in(layers[1].line.text, cand);
      if (!hits[1]) continue;
      const double t0 = layers[0].fields[kThickness].value;
      const bool top = hits[0]->value == 0 && close_to(hits[1]->value, t0, hits[1]->decimals);
      // A bottom column: the first thickness on the first line, and on the second the sum of two (or,
      // when the thicknesses are depths, the second thickness itself).
      const double t1 = layers[1].fields[kThickness].value;
      const bool bottom = !top && t0 > 0 && close_to(hits[0]->value, t0, hits[0]->decimals) &&
                          (close_to(hits[1]->value, t0 + t1, hits[1]->decimals) ||
                           close_to(hits[1]->value, t1, hits[1]->decimals));
      if (!top && !bottom) continue;
      for (std::size_t i = 2; i < n; ++i) hits[i] = number_in(layers[i].line.text, cand);
      bool numbers = true;  // the layer numbers, not depths
      for (std::size_t i = 0; i < n; ++i)
        numbers = numbers && hits[i] && hits[i]->value == static_cast<double>(layers[i].number);
      if (numbers) continue;
      std::vector<const Token*> col;
      for (const std::optional<Token>& h : hits) col.push_back(h ? &*h : nullptr);
      depth_findings(col, top);
      return;
    }
  }

  // The last number of a line's passed-over columns (1 to kPrefixEnd) that shares a column with
  // `cand`: the tokens are those of tokens(s, 1, kPrefixEnd), looked for from the one about the
  // candidate's first column on.
  static std::optional<Token> number_in(std::string_view s, const Token& cand) {
    const std::size_t end = std::min(s.size(), kPrefixEnd);
    std::size_t i = std::min(cand.first - 1, end);
    while (i > 0 && !is_token_blank(s[i - 1])) --i;  // to the start of the token about it
    std::optional<Token> hit;
    while (i < end) {
      if (is_token_blank(s[i])) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < end && !is_token_blank(s[j])) ++j;
      if (i + 1 > cand.last) break;
      const Token t = token_of(s, i, j);
      if (t.number && t.last >= cand.first) hit = t;
      i = j;
    }
    return hit;
  }

  void depth_findings(const std::vector<const Token*>& col, bool top) {
    const auto& layers = in_.layers;
    const std::size_t n = layers.size();
    // Thicknesses that are the depths of the layers' bottoms, as the depth column has them.
    bool cumulative = true, increasing = true;
    std::size_t compared = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double t = layers[i].fields[kThickness].value;
      if (i > 0 && !(t > layers[i - 1].fields[kThickness].value)) increasing = false;
      const Token* b = top ? (i + 1 < n ? col[i + 1] : nullptr) : col[i];
      if (b == nullptr) continue;
      ++compared;
      if (!close_to(t, b->value, b->decimals)) cumulative = false;
    }
    if (cumulative && increasing && compared >= 2) {
      const LayerLine& l = layers[1];
      const Field& t = l.fields[kThickness];
      double sum = 0;
      for (const LayerLine& x : layers) sum += x.fields[kThickness].value;
      std::string list;
      for (std::size_t i = 1; i < n; ++i)
        list += (i > 1 ? ", " : "") +
                shown(layers[i].fields[kThickness].value - layers[i - 1].fields[kThickness].value);
      Finding& f =
          add("thickness-cumulative", l.line, t.first,
              where(l.number) + ": the thicknesses (columns " +
                  columns(kLayerFirst[0], kLayerFirst[0] + kLayerWidth - 1) +
                  ") are the depths of the layers' bottoms, as "
                  "the depth column (columns " +
                  columns(col[0]->first, col[0]->last) + ") has them: a run stacks the layers " + shown(sum) +
                  " deep instead of " + shown(layers.back().fields[kThickness].value) +
                  "; write each layer's thickness, the difference of two depths (layers 2 on: " + list + ")",
              l.number);
      for (std::size_t i = 1; i < n; ++i)
        f.edits.push_back(field_edit(
            layers[i].line, layers[i].fields[kThickness],
            real_text(layers[i].fields[kThickness].value - layers[i - 1].fields[kThickness].value)));
      return;
    }
    double above = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double expected = top ? above : above + layers[i].fields[kThickness].value;
      above += layers[i].fields[kThickness].value;
      const Token* d = col[i];
      if (d == nullptr || close_to(d->value, expected, d->decimals)) continue;
      add("depth-mismatch", layers[i].line, d->first,
          where(layers[i].number) + ": the depth column (columns " + columns(d->first, d->last) +
              ") gives the layer's " + (top ? "top" : "bottom") + " at " + shown(d->value) +
              ", the thicknesses " + (top ? "above it add up to " : "down to its bottom add up to ") +
              shown(expected) +
              ": a thickness or the depth is wrong (the conversion uses the thicknesses only); correct the "
              "one "
              "that is wrong",
          layers[i].number);
      return;  // the first disagreement only: every depth below it differs too
    }
  }

  // A layer of thickness 0 whose passed-over columns give the same depth as the next line's, in the
  // same columns: a line written twice, or one whose thickness was left out.
  //   "    2  dense sand   4.0   0.0 ..." over "    3  gravel   4.0   8.0 ...": layer 2 is 0 thick at 4
  void duplicated_depth() {
    const auto& layers = in_.layers;
    for (std::size_t i = 0; i + 1 < layers.size(); ++i) {
      const LayerLine& l = layers[i];
      const Field& t = l.fields[kThickness];
      if (!t.stored || t.value != 0 || shifted_.contains(l.line.number) ||
          shifted_.contains(layers[i + 1].line.number))
        continue;
      const std::vector<Token> next = tokens(layers[i + 1].line.text, 1, kPrefixEnd);
      std::optional<Token> depth;
      for (const Token& a : tokens(l.line.text, 1, kPrefixEnd)) {
        if (!a.number || a.decimals == 0) continue;  // a depth has a decimal point; a layer number none
        for (const Token& b : next)
          if (b.number && b.value == a.value && b.first <= a.last && a.first <= b.last) depth = a;
      }
      if (!depth) continue;
      Finding& f = add("thickness-zero-duplicate", l.line, t.first,
                       where(l.number) + ": the thickness (columns " + columns(t.first, t.last) +
                           ") is 0, and the depth " + shown(depth->value) + " (columns " +
                           columns(depth->first, depth->last) + ") is that of layer " +
                           std::to_string(layers[i + 1].number) +
                           " on the next line: the line looks "
                           "written twice, or its thickness left out; remove the duplicated line (and "
                           "lower the layer count on line 5 by one), or give its thickness",
                       l.number);
      f.supersedes.push_back(Supersedes{"", std::string(l.line.file), l.line.number, t.first});
    }
  }

  // A first layer of Vs 0 over layers that have one: water over an offshore site, which the model of
  // the ground does not hold (a water layer has no shear-wave velocity).
  void water_layer() {
    const auto& layers = in_.layers;
    if (layers.size() < 2 || in_.ended_in_layers) return;
    const LayerLine& l = layers.front();
    const Field& vs = l.fields[kVs];
    if (!vs.stored || vs.value != 0 || shifted_.contains(l.line.number)) return;
    for (std::size_t i = 1; i < layers.size(); ++i)
      if (!(layers[i].fields[kVs].value > 0)) return;
    Finding& f = add("water-layer", l.line, vs.first,
                     where(l.number) + ": the Vs (columns " + columns(vs.first, vs.last) +
                         ") is 0 in the top layer, over layers that have a Vs: is it water over an offshore "
                         "site? A water layer has no Vs and is no layer of the model, which starts at the "
                         "mudline; remove line " +
                         std::to_string(l.line.number) + " and write the layer count " +
                         std::to_string(layers.size() - 1) + " in " + count_columns() + " of line 5",
                     l.number);
    f.edits.push_back(Edit{Edit::Kind::RemoveLine, std::string(l.line.file), l.line.number, 0, 0, ""});
    if (in_.count_line)
      f.edits.push_back(Edit{Edit::Kind::Columns, std::string(in_.count_line->file), in_.count_line->number,
                             kCountFirst, kCountLast, right_aligned(std::to_string(layers.size() - 1), 4)});
    f.supersedes.push_back(Supersedes{"", std::string(l.line.file), l.line.number, vs.first});
  }

  // Layers thinner than 0.1 m in all (sitecalc::kColumnMetresMin, the units' verdict's limit): the
  // thicknesses look like km, where the output takes m (a column of 25 mm is no site): m = km x 1000.
  void thickness_in_km() {
    double h = 0;
    const LayerLine* first = nullptr;
    for (const LayerLine& l : in_.layers) {
      const Field& t = l.fields[kThickness];
      if (shifted_.contains(l.line.number) || l.line.text.find('\t') != std::string::npos) return;
      if (!t.stored || !std::isfinite(t.value) || t.value < 0) return;
      h += t.value;
      if (first == nullptr && t.value > 0) first = &l;
    }
    if (first == nullptr || !(h < sitecalc::kColumnMetresMin)) return;
    const Field& t = first->fields[kThickness];
    Finding& f =
        add("thickness-km", first->line, t.first,
            where(first->number) + ": the layers are " + sitecalc::format_value(h) +
                " m thick in all: the thicknesses look like km, where the output takes m; write each "
                "thickness in m (km x 1000: " +
                shown(t.value) + " km is " + shown(t.value * 1000) + " m)",
            first->number);
    for (const LayerLine& l : in_.layers)
      f.edits.push_back(
          field_edit(l.line, l.fields[kThickness], real_text(l.fields[kThickness].value * 1000)));
  }

  void thickness_in_feet() {
    if (!feet_length() || in_.layers.empty()) return;
    const TextEntry* title = title_of(title_units_.length_feet);
    if (title == nullptr) return;
    const LayerLine& l = in_.layers.front();
    const sitecalc::TitleUnit& u = title_units_.length_feet;
    Finding& f = add(
        "thickness-feet", l.line, l.fields[kThickness].first,
        where(l.number) + ": the titles give the thickness in ft (" + std::string(title->line.file) +
            " line " + std::to_string(title->line.number) + ": " + quoted(trimmed(title->line.text)) +
            "), but the output takes it in m, as it takes Vs in km/s; write each thickness in m "
            "(ft x 0.3048: " +
            shown(l.fields[kThickness].value) + " ft is " + real_text(l.fields[kThickness].value * kFoot) +
            " m) and m for \"" + u.word + "\" in the title",
        l.number);
    for (const LayerLine& x : in_.layers)
      if (x.fields[kThickness].stored && !shifted_.contains(x.line.number))
        f.edits.push_back(
            field_edit(x.line, x.fields[kThickness], real_text(x.fields[kThickness].value * kFoot)));
    // The title's word of feet becomes "m" (title_units: the first whole word).
    f.edits.push_back(Edit{Edit::Kind::Columns, std::string(title->line.file), title->line.number, u.at + 1,
                           u.at + u.word.size(), "m"});
  }
};

}  // namespace

std::vector<Finding> depth_pass(const Input& in, const std::vector<Finding>& so_far) {
  Depths p(in, so_far);
  p.run();
  return p.take();
}

}  // namespace stackgen::check::site_check::pass
