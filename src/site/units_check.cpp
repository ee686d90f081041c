#include "site/units_check.h"

#include <cmath>
#include <initializer_list>

#include "site/site_text.h"

namespace stackgen::sitecalc {
namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A byte before a word that makes it part of another (a letter, "/" or "-": "km/s", "X-ft"; a digit
// is a number's, as in "10ft"), and one after it (those or a digit: "FT-2", "MPS3").
bool joins_before(char c) { return is_letter(c) || c == '/' || c == '-'; }
bool joins_after(char c) { return joins_before(c) || (c >= '0' && c <= '9'); }

// The first of `words` in `title` as a whole word (nothing that joins it before or after it, in any
// case; "Ft." with its capital is Fort), from `from`; npos if none.
std::size_t find_word(std::string_view title, std::initializer_list<std::string_view> words,
                      std::string_view& found, std::size_t from = 0) {
  for (std::size_t i = from; i < title.size(); ++i) {
    if (i > 0 && joins_before(title[i - 1])) continue;
    for (std::string_view w : words) {
      if (title.size() - i < w.size()) continue;
      bool same = true;
      for (std::size_t k = 0; k < w.size() && same; ++k) same = lower(title[i + k]) == w[k];
      const std::size_t end = i + w.size();
      if (!same || (end < title.size() && joins_after(title[end]))) continue;
      if (title.compare(i, 3, "Ft.") == 0) continue;  // Fort
      found = title.substr(i, w.size());
      return i;
    }
  }
  return std::string_view::npos;
}

// "/ 1000", "/1000" or "divided by 1000" after a unit's word (and a closing bracket): that unit over
// 1000.
bool over_1000(std::string_view title, std::size_t end) {
  std::string_view rest = title.substr(std::min(end, title.size()));
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == ')' || rest.front() == ']'))
    rest.remove_prefix(1);
  std::string low;
  for (char c : rest.substr(0, 16)) low += lower(c);
  return low.starts_with("/ 1000") || low.starts_with("/1000") || low.starts_with("divided by 1000");
}

}  // namespace

TitleUnits title_units(std::span<const std::string_view> titles) {
  TitleUnits u;
  bool km_s = false, metres = false;
  std::string_view w;
  for (std::string_view t : titles) {
    km_s = km_s || find_word(t, {"km/sec", "km/s", "kps"}, w) != std::string_view::npos;
    metres = metres || find_word(t, {"metres", "meters", "metre", "meter", "m"}, w) != std::string_view::npos;
  }
  for (std::size_t k = 0; k < titles.size(); ++k) {
    const std::string_view t = titles[k];
    const int title = static_cast<int>(k) + 1;
    if (std::size_t at = find_word(t, {"ft/sec", "ft/s", "fps"}, w);
        !km_s && at != std::string_view::npos && !u.vs_feet.title)
      u.vs_feet = {title, std::string(w), at};
    for (std::size_t at = find_word(t, {"m/sec", "m/s", "mps"}, w);
         !km_s && at != std::string_view::npos && !u.vs_metres.title;
         at = find_word(t, {"m/sec", "m/s", "mps"}, w, at + 1))
      if (!over_1000(t, at + w.size())) u.vs_metres = {title, std::string(w), at};
    if (std::size_t at = find_word(t, {"feet", "foot", "ft"}, w);
        !metres && at != std::string_view::npos && !u.length_feet.title)
      u.length_feet = {title, std::string(w), at};
  }
  return u;
}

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

  // The titles' units (title_units): one flag for feet (of Vs or of length, the first title that
  // names either), one for m/s.
  const TitleUnits u = title_units(titles);
  auto before = [](const TitleUnit& a, const TitleUnit& b) {
    return a.title && (!b.title || a.title < b.title || (a.title == b.title && a.at < b.at));
  };
  const TitleUnit* feet = before(u.vs_feet, u.length_feet) ? &u.vs_feet : &u.length_feet;
  for (auto [kind, unit] :
       {std::pair{UnitsFlag::kTitleFeet, feet}, std::pair{UnitsFlag::kTitleMetresPerSecond, &u.vs_metres}}) {
    if (!unit->title) continue;
    UnitsFlag f;
    f.kind = kind;
    f.where = unit->title;
    f.word = unit->word;
    v.flags.push_back(f);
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
