#include "site/units_check.h"

#include <array>
#include <cmath>

#include "site/site_text.h"

namespace stackgen::sitecalc {
namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The words of a unit, longest first so that "ft/sec" is one word, not "ft".
constexpr std::array<std::string_view, 6> kFeetWords{"ft/sec", "ft/s", "feet", "foot", "fps", "ft"};
constexpr std::array<std::string_view, 3> kMetreSecondWords{"m/sec", "m/s", "mps"};

// The first of `words` in `title` as a whole word (no letter before or after it, in any case), as
// the title writes it; empty if none.
std::string_view find_word(std::string_view title, std::span<const std::string_view> words) {
  for (std::size_t i = 0; i < title.size(); ++i) {
    if (i > 0 && is_letter(title[i - 1])) continue;
    for (std::string_view w : words) {
      if (title.size() - i < w.size()) continue;
      bool same = true;
      for (std::size_t k = 0; k < w.size() && same; ++k) same = lower(title[i + k]) == w[k];
      const std::size_t end = i + w.size();
      if (same && (end == title.size() || !is_letter(title[end]))) return title.substr(i, w.size());
    }
  }
  return {};
}

}  // namespace

UnitsVerdict units_plausibility(const Model& m, std::span<const std::string_view> titles) {
  UnitsVerdict v;
  // Vs above the km/s limit, and above 0 but below the lower one, layers then the halfspace. A Vs
  // not above 0, or NaN, is the check's business, not a unit's.
  UnitsFlag fast, slow;
  fast.kind = UnitsFlag::kVsAboveLimit;
  slow.kind = UnitsFlag::kVsBelowLimit;
  fast.count = slow.count = 0;
  auto look = [&](int where, double vs, Place place) {
    // The model's values are single precision: "0.03" as read is just below the double 0.03, so the
    // lower limit is compared in single precision too, as the check compares it.
    const bool below = vs > 0 && static_cast<float>(vs) < static_cast<float>(kVsKmPerSecondMin);
    UnitsFlag* f = vs > kVsKmPerSecondMax && std::isfinite(vs) ? &fast : below ? &slow : nullptr;
    if (f == nullptr) return;
    if (f->count++ == 0) {
      f->where = where;
      f->value = vs;
      f->place = place;
    }
  };
  for (std::size_t i = 0; i < m.layers.size(); ++i) {
    look(static_cast<int>(i) + 1, m.layers[i].vs, m.layers[i].vs_place);
  }
  look(kHalfspace, m.halfspace_vs, m.halfspace_vs_place);
  if (fast.count > 0) v.flags.push_back(fast);
  if (slow.count > 0) v.flags.push_back(slow);

  // A column thinner than a metre in all (only when every thickness is a number at least 0).
  double h = 0;
  bool good = true;
  for (const Layer& l : m.layers) {
    if (!(std::isfinite(l.thickness) && l.thickness >= 0))
      good = false;
    else
      h += l.thickness;
  }
  // Every layer 0 m thick: the column is blank, or its values stand outside it (tabs, depths alone).
  // The figures would be the halfspace's (a soil site classed as rock, T0 of 0).
  if (good && h == 0 && !m.layers.empty()) {
    UnitsFlag f;
    f.kind = UnitsFlag::kNoThickness;
    f.where = 1;
    f.count = static_cast<int>(m.layers.size());
    f.place = m.layers.front().thickness_place;
    v.flags.push_back(f);
  }
  if (good && h > 0 && h < kColumnMetresMin) {
    UnitsFlag f;
    f.kind = UnitsFlag::kColumnUnderMetre;
    f.value = h;
    v.flags.push_back(f);
  }

  for (std::size_t t = 0; t < titles.size(); ++t) {
    for (auto [kind, words] :
         {std::pair{UnitsFlag::kTitleFeet, std::span<const std::string_view>(kFeetWords)},
          std::pair{UnitsFlag::kTitleMetresPerSecond,
                    std::span<const std::string_view>(kMetreSecondWords)}}) {
      const std::string_view w = find_word(titles[t], words);
      if (w.empty()) continue;
      UnitsFlag f;
      f.kind = kind;
      f.where = static_cast<int>(t) + 1;
      f.word = std::string(w);
      v.flags.push_back(f);
    }
  }
  return v;
}

std::string describe(const UnitsFlag& f) {
  const std::string title = f.where == 1   ? "the first title"
                            : f.where == 2 ? "the second title"
                                           : "title " + std::to_string(f.where);
  // "layer 1 Vs 180 (and 3 more) are", "the halfspace Vs 2500 is"
  const auto values = [&f] {
    std::string s = f.where == kHalfspace ? "the halfspace Vs " : "layer " + std::to_string(f.where) + " Vs ";
    s += format_value(f.value);
    if (f.count > 1) s += " (and " + std::to_string(f.count - 1) + " more)";
    return s + (f.count > 1 ? " are" : " is");
  };
  switch (f.kind) {
    case UnitsFlag::kVsAboveLimit:
      return values() + " above 10: no earth material is that fast in km/s; it looks like m/s";
    case UnitsFlag::kVsBelowLimit:
      return values() +
             " below 0.03: no earth material is that slow in km/s; a misplaced decimal point, or m/s "
             "divided by 1000 twice";
    case UnitsFlag::kColumnUnderMetre:
      return "the layers are " + format_value(f.value) + " m thick in all: the thickness looks like km";
    case UnitsFlag::kNoThickness:
      return std::string(f.count == 1 ? "the layer is" : "every layer is") +
             " 0 m thick: the thickness column is blank or its values stand outside its columns (tabs, or "
             "depths given alone); the figures need each layer's thickness";
    case UnitsFlag::kTitleFeet:
      return title + " mentions \"" + f.word + "\": thickness or Vs may be in feet";
    case UnitsFlag::kTitleMetresPerSecond:
      return title + " mentions \"" + f.word + "\": Vs may be in m/s";
  }
  return "";
}

}  // namespace stackgen::sitecalc
