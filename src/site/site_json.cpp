/*
 * Turns the computed site figures and the verdict on their units into one JSON object. Nothing is
 * worked out here but the site classes, which come from Vs30 through site_class and feet_class.
 * The order of the calls on the writer is the order of the keys in the output, so a key has to be
 * followed by its one value before the next key. A figure that is not known keeps its key and gets
 * null, and the wording of flags and issues comes from describe, shared with the text block.
 */
#include "site/site_json.h"

#include "site/site_class.h"
#include "site/site_text.h"

namespace stackgen::sitecalc {
namespace {

// A figure, null where unknown or where no figure means anything (UnitsVerdict::no_figures: the text
// block and the summary show none either).
void figure(JsonWriter& w, JsonWriter::Key key, const Figure& f, bool none = false) {
  // The key goes out before the test, so a reader finds it whether or not there is a figure behind
  // it.
  w.key(key);
  if (f.known && !none)
    w.number(f.value);
  else
    w.null();
}

void place_of(JsonWriter& w, Place p, const PlaceJson& place) {
  // An empty std::function would throw when called, so it is tested first. The key is written here
  // and the callback must then add exactly one value, or the object is left broken.
  if (!place || p == kNoPlace) return;
  w.key("place");
  place(w, p);
}

}  // namespace

std::string_view issue_code(Fault f) {
  switch (f) {
    case Fault::kThicknessZero:
      return "thickness-zero";
    case Fault::kThicknessNegative:
      return "thickness-negative";
    case Fault::kThicknessNotFinite:
      return "thickness-not-finite";
    case Fault::kVsNotPositive:
      return "vs-not-positive";
    case Fault::kVsNotFinite:
      return "vs-not-finite";
    case Fault::kDensityNotPositive:
      return "density-not-positive";
    case Fault::kDensityNotFinite:
      return "density-not-finite";
    case Fault::kDepthNotPositive:
      return "depth-not-positive";
    case Fault::kTargetNotPositive:
      return "target-not-positive";
    case Fault::kOutOfRange:
      return "out-of-range";
    case Fault::kDampingNegative:
      return "damping-negative";
    case Fault::kDampingNotFinite:
      return "damping-not-finite";
  }
  return "";
}

std::string_view units_code(UnitsFlag::Kind k) {
  switch (k) {
    // The limits inside these two codes are plain text: changing a limit in the units check does
    // not change them.
    case UnitsFlag::kVsAboveLimit:
      return "vs-above-10";
    case UnitsFlag::kVsBelowLimit:
      return "vs-below-0.03";
    case UnitsFlag::kColumnUnderMetre:
      return "column-under-1-m";
    case UnitsFlag::kNoThickness:
      return "no-thickness";
    case UnitsFlag::kTitleFeet:
      return "title-feet";
    case UnitsFlag::kTitleMetresPerSecond:
      return "title-m-per-s";
  }
  return "";
}

void write_site_json(JsonWriter& w, const SiteFigures& f, const UnitsVerdict& units, const PlaceJson& place) {
  w.begin_object();
  w.key("units").begin_object().key("thickness").string("m").key("vs").string("km/s");
  w.key("trusted").boolean(units.trusted()).key("flags").begin_array();
  for (const UnitsFlag& u : units.flags) {
    w.begin_object().key("code").string(units_code(u.kind)).key("text").string(describe(u));
    // The meaning of `where` depends on the kind: a layer number for the Vs and thickness flags, a
    // title number in the last branch. That branch takes whatever kind is not named above it, so a
    // new kind needs its own test here.
    if (u.kind == UnitsFlag::kVsAboveLimit || u.kind == UnitsFlag::kVsBelowLimit) {
      w.key("layer").integer(u.where).key("count").integer(u.count).key("value").number(u.value);
    } else if (u.kind == UnitsFlag::kColumnUnderMetre) {
      w.key("value").number(u.value);
    } else if (u.kind == UnitsFlag::kNoThickness) {
      w.key("layer").integer(u.where).key("count").integer(u.count);
    } else {
      w.key("title").integer(u.where).key("word").string(u.word);
    }
    place_of(w, u.place, place);
    w.end_object();
  }
  w.end_array().end_object();

  // Suspect units alone do not blank the figures: they stay beside "trusted": false and the flags.
  // The nulls below come when no_figures() holds.
  const bool none = units.no_figures();
  figure(w, "H_m", f.depth, none);
  figure(w, "travel_time_s", f.travel_time, none);
  figure(w, "vs_avg_m_s", f.vs_avg, none);
  figure(w, "T0_s", f.period, none);
  figure(w, "f0_Hz", f.f0, none);
  figure(w, "f0_amplification", f.f0_amplification, none);
  figure(w, "second_peak_Hz", f.second_peak, none);
  figure(w, "second_peak_amplification", f.second_amplification, none);
  w.key("transfer_top_Hz").number(f.transfer.high_hz);
  w.key("vs_z").begin_array();
  auto average = [&](const DepthAverage& a) {
    w.begin_object().key("depth_m").number(a.depth);
    figure(w, "vs_m_s", a.vs, none);
    w.key("from_halfspace_m");
    if (none)
      w.null();
    else
      w.number(a.from_halfspace);
    w.end_object();
  };
  average(f.vs30);
  for (const DepthAverage& a : f.at_depths) average(a);
  w.end_array();

  w.key("classes").begin_object();
  auto cls = [&](JsonWriter::Key key, SiteClass c) {
    w.key(key);
    if (c == SiteClass::kNone)
      w.null();
    else
      w.string(class_code(c));
  };
  // One test for all five classes: without a Vs30 that may be shown, they are all null.
  const bool known = f.vs30.vs.known && !none;
  const double v = f.vs30.vs.value;
  cls("asce7_16", known ? site_class(Standard::kAsce7_16, v) : SiteClass::kNone);
  cls("asce7_22", known ? site_class(Standard::kAsce7_22, v) : SiteClass::kNone);
  cls("en1998_1", known ? site_class(Standard::kEc8, v) : SiteClass::kNone);
  // The ft/s classes can differ from the two above. A Vs30 of 761 is over 760 and so B by the
  // metric limits of ASCE 7-16, but it is 2496.7 ft/s, not over 2500, and so C here.
  cls("asce7_16_ft", known ? feet_class(Standard::kAsce7_16, v) : SiteClass::kNone);
  cls("asce7_22_ft", known ? feet_class(Standard::kAsce7_22, v) : SiteClass::kNone);
  w.end_object();
  w.key("en1998_1_type_e").begin_object().key("decided").boolean(f.ec8_e.decided && !none);
  w.key("flagged").boolean(f.ec8_e.flagged && !none).key("base_m");
  if (f.ec8_e.has_base && !none)
    w.number(f.ec8_e.cover);
  else
    w.null();
  w.end_object();

  w.key("interfaces").begin_array();
  for (const Interface& x : f.interfaces) {
    w.begin_object().key("upper").integer(x.upper).key("lower").integer(x.lower);
    figure(w, "depth_m", x.depth);
    figure(w, "ratio", x.ratio);
    w.end_object();
    w.part();
  }
  w.end_array().key("largest_ratio");
  // This is an index into "interfaces" counted from 0, unlike the layer numbers, which count from
  // 1. A negative value means there is no largest ratio to point at.
  if (f.strongest >= 0)
    w.integer(f.strongest);
  else
    w.null();
  w.key("inversions").begin_array();
  for (const Inversion& x : f.inversions) {
    w.begin_object().key("upper").integer(x.upper).key("lower").integer(x.lower);
    figure(w, "depth_m", x.depth);
    w.key("vs_upper_m_s").number(x.vs_upper).key("vs_lower_m_s").number(x.vs_lower).end_object();
    w.part();
  }
  w.end_array().key("target_Hz");
  if (f.target)
    w.number(*f.target);
  else
    w.null();

  w.key("layers").begin_array();
  for (const LayerFrequency& l : f.frequencies) {
    w.begin_object().key("layer").integer(l.layer);
    figure(w, "top_m", l.top);
    w.key("thickness_m").number(l.thickness).key("vs_m_s").number(l.vs);
    figure(w, "fmax_Hz", l.fmax);
    w.key("too_thick").boolean(l.too_thick).key("sublayers");
    if (l.sublayers > 0)
      w.integer(l.sublayers);
    else
      w.null();  // more than kMaxSublayers
    w.end_object();
    w.part();
  }
  w.end_array();

  w.key("issues").begin_array();
  for (const Issue& i : f.issues) {
    w.begin_object().key("code").string(issue_code(i.fault)).key("text").string(describe(i));
    w.key("layer");
    // Layer 0 is the halfspace and must pass this test; a negative number marks an issue that
    // belongs to no layer, such as a bad target frequency.
    if (i.layer >= 0)
      w.integer(i.layer);
    else
      w.null();
    w.key("value").number(i.value);
    place_of(w, i.place, place);
    w.end_object();
    w.part();
  }
  w.end_array().end_object();
}

}  // namespace stackgen::sitecalc
