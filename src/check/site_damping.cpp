// Damping (docs/guide.md, "The model file" and section 8): a layer's damping is written as given and
// the other program takes a value above 1.0 as Q, one of 1.0 or less as 1/Q; section 8's override,
// when it is not negative, replaces every layer's, a value above 1.0 turned into 1/Q first. The
// damping ratio is xi = 1/(2Q), so 1/Q = 2 xi: 3 % of critical damping is 1/Q = 0.06 (Q = 16.7).
#include "check/site_pass.h"

namespace stackgen::check::site_check::pass {
namespace {

class Damping final : public Pass {
 public:
  using Pass::Pass;

  void run() {
    // A line that is the halfspace again (depth_pass): its blank damping is part of that finding.
    std::set<std::int64_t> halfspace;
    for (const Finding& f : so_far_)
      if (f.code == "halfspace-as-layer") halfspace.insert(f.line);
    for (std::size_t i = 0; i < in_.layers.size(); ++i) {
      const LayerLine& l = in_.layers[i];
      // A shifted line, or one with a tab: the check's own warning of it says what was read; a blank
      // line inside the block is the count pass's.
      if (shifted_.contains(l.line.number) || l.line.text.find('\t') != std::string::npos) continue;
      if (blank_inside_block(in_, i)) continue;
      if (!halfspace.contains(l.line.number)) damping(l);
    }
    if (!override_applies_) mixed(halfspace);
    damping_override();
  }

 private:
  static std::string percent_text(double inverse_q) {
    return shown(std::round(inverse_q * 50.0 * 10.0) / 10.0);
  }

  // "read as Q = 3, that is 1/Q = 0.333 (16.7 % damping)"
  static std::string read_as(double v) {
    const double inv = v > 1.0 ? 1.0 / v : v;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", inv);
    return (v > 1.0 ? "read as Q = " + shown(v) + ", that is 1/Q = " + buf : "read as 1/Q = " + shown(v)) +
           " (" + percent_text(inv) + " % damping)";
  }

  static bool lone_sign(std::string_view t) {
    const std::string s = trimmed(t);
    return s == "-" || s == "+";
  }

  void damping(const LayerLine& l) {
    if (override_applies_) return;  // section 8 replaces every layer's damping
    const Field& f = l.fields[kDamping];
    if (!f.stored) return;
    const double v = f.value;
    // The texts only for a finding (this runs for every layer line).
    const auto w = [&] {
      return where(l.number) + ": the damping (columns " + columns(f.first, f.last) + ") ";
    };
    static const std::string write =
        "write the layer's damping as 1/Q (twice the damping ratio: 0.06 for 3 %) or as Q (above 1.0)";
    if (f.beyond_end) {
      add("damping-missing", l.line, f.first,
          w() + "lies beyond the end of the line (it ends in column " + std::to_string(l.line.text.size()) +
              "), so it is read as 0: no damping; " + write,
          l.number);
    } else if (f.blank) {
      add("damping-missing", l.line, f.first, w() + "is blank, so it is read as 0: no damping; " + write,
          l.number);
    } else if (lone_sign(f.text)) {
      add("damping-lone-sign", l.line, f.first,
          w() + "holds a lone " + quoted(trimmed(f.text)) + ", which is read as 0: no damping; " + write,
          l.number);
    } else if (!std::isfinite(v)) {
      add("damping-not-finite", l.line, f.first,
          w() + quoted(trimmed(f.text)) + " is read as " + shown(v) + " and written so; " + write, l.number);
    } else if (v < 0) {
      // Among layers that give Q, a 1/Q of -v is advised as Q = 1/(-v), so it draws no mixed finding.
      const bool as_q = -v <= 1.0 && others_all_q(l);
      const std::string meant = as_q ? real_text(-1.0 / v) : real_text(-v);
      Finding& fd = add(
          "damping-negative", l.line, f.first,
          w() + shown(v) + " from " + quoted(f.text) + " is negative: a damping below 0 adds energy; write " +
              (as_q ? meant + " (Q, as the other layers give it: 1/Q = " + shown(-v) + ")" : shown(-v)) +
              " if " + shown(-v) + " is meant",
          l.number);
      fd.edits.push_back(field_edit(l.line, f, meant));
    } else if (v >= kPercentMin && v <= kPercentMax) {
      const double inv = v / 50.0;  // v % is xi = v/100, 1/Q = 2 xi
      // Among layers that give Q, the advice is Q too (Q = 1/(1/Q)): 1/Q among them is another slip.
      const bool as_q = others_all_q(l);
      const std::string meant = as_q ? real_text(1.0 / inv) : real_text(inv);
      Finding& fd = add("damping-percent", l.line, f.first,
                        w() + shown(v) + " from " + quoted(f.text) + " is " + read_as(v) +
                            ": is it a percentage? " + shown(v) + " % is 1/Q = " + real_text(inv) +
                            (as_q ? ", Q = " + meant : "") + " (the damping ratio is 1/(2Q), so 1/Q = 2 x " +
                            shown(v / 100.0) + "); write " + meant + " if " + shown(v) + " % is meant",
                        l.number);
      fd.edits.push_back(field_edit(l.line, f, meant));
    } else if (v > kMaxInverseQ && v < kPercentMin) {
      add("damping-high", l.line, f.first,
          w() + shown(v) + " from " + quoted(f.text) + " is " + read_as(v) +
              ", more than a soil or rock takes (1/Q above 0.3); check the value: 1/Q is twice the damping "
              "ratio, "
              "so 5 % damping is 0.1 (Q = 10)",
          l.number);
    } else if (v == 0 && soil(l) && others_damped(l)) {
      add("damping-zero", l.line, f.first,
          w() + "is 0 (no damping) in a soil layer (Vs " + shown(l.fields[kVs].value) +
              ") while other layers have damping; " + write,
          l.number);
    }
  }

  // One layer's damping on the other side of 1.0 from all the others' (at least two): 0.05 read as
  // 1/Q among Q of 10 to 25, or 20 read as Q among 1/Q of 0.04 to 0.1; the same damping written in the
  // others' convention is 1/v (Q = 1/(1/Q)). A layer with a finding of its own is left to it.
  void mixed(const std::set<std::int64_t>& halfspace) {
    std::vector<const LayerLine*> damped;
    for (const LayerLine& l : in_.layers) {
      const Field& f = l.fields[kDamping];
      if (shifted_.contains(l.line.number) || halfspace.contains(l.line.number)) continue;
      if (f.stored && std::isfinite(f.value) && f.value > 0) damped.push_back(&l);
    }
    if (damped.size() < 3) return;
    std::size_t inverse = 0;  // values of 1.0 or less, read as 1/Q
    for (const LayerLine* l : damped) inverse += l->fields[kDamping].value <= 1.0 ? 1 : 0;
    if (inverse != 1 && inverse != damped.size() - 1) return;
    const bool odd_is_inverse = inverse == 1;
    // A rock layer's Q in the hundreds under soil layers of 1/Q is a usual way of writing it.
    double lo = 0, hi = 0;
    const LayerLine* odd = nullptr;
    for (const LayerLine* l : damped) {
      const double v = l->fields[kDamping].value;
      if ((v <= 1.0) == odd_is_inverse) {
        odd = l;
        continue;
      }
      lo = lo == 0 ? v : std::min(lo, v);
      hi = std::max(hi, v);
    }
    if (!odd_is_inverse && !soil(*odd)) return;
    for (const Finding& f : out_)
      if (f.line == odd->line.number && f.file == odd->line.file) return;
    const Field& f = odd->fields[kDamping];
    const double v = f.value;
    const std::string range = lo == hi ? shown(lo) : shown(lo) + " to " + shown(hi);
    const std::string as = real_text(1.0 / v);
    const std::string others =
        std::string(odd_is_inverse ? "above 1.0, read as Q (" : "1.0 or less, read as 1/Q (") + range + ")";
    Finding& fd =
        add("damping-mixed", odd->line, f.first,
            where(odd->number) + ": the damping (columns " + columns(f.first, f.last) + ") " + shown(v) +
                " from " + quoted(f.text) + " is " + read_as(v) + ", while every other layer's is " + others +
                ": one file in both conventions is likely a slip; write " + as + " if " +
                (odd_is_inverse ? "1/Q = " : "Q = ") + shown(v) + " is meant, in the others' " +
                (odd_is_inverse ? "convention (Q)" : "convention (1/Q)"),
            odd->number);
    fd.edits.push_back(field_edit(odd->line, f, as));
  }

  static bool soil(const LayerLine& l) {
    const double v = l.fields[kVs].value;
    return v > 0 && vs_kms(v, false) < kSoilVs;
  }

  // Every other layer's damping a Q (above 1.0 and not a percentage's 1 to 5), at least two of them.
  bool others_all_q(const LayerLine& l) const {
    int n = 0;
    for (const LayerLine& o : in_.layers) {
      if (&o == &l) continue;
      const Field& f = o.fields[kDamping];
      if (!f.stored || !std::isfinite(f.value) || f.value <= kPercentMax) return false;
      ++n;
    }
    return n >= 2;
  }

  bool others_damped(const LayerLine& l) const {
    for (const LayerLine& o : in_.layers)
      if (&o != &l && o.fields[kDamping].stored && std::isfinite(o.fields[kDamping].value) &&
          o.fields[kDamping].value > 0)
        return true;
    return false;
  }

  void damping_override() {
    const Entry& e = in_.damping_override;
    if (!e.present) return;
    // A decimal comma ("0,05" read as 0): the check's own warning of it says what was read.
    const std::string_view s = e.line_text;
    if (e.last + 1 < s.size() && s[e.last] == ',' && s[e.last + 1] >= '0' && s[e.last + 1] <= '9') return;
    const double v = e.value;
    const Line line{e.file, e.line, e.line_text};
    const std::string w = "section 8: the damping override " + quoted(e.text) + " ";
    const std::string keep = "; write -1 to keep each layer's own damping";
    const auto keep_edit = [&](Finding& f) {
      f.edits.push_back(Edit{Edit::Kind::Columns, std::string(e.file), e.line, e.first, e.last, "-1"});
    };
    bool any_damped = false;
    for (const LayerLine& l : in_.layers) any_damped = any_damped || l.fields[kDamping].value != 0;
    if (e.no_value) {
      // Written as an explicit 0 would be: no warning over a model without damping.
      if (any_damped)
        keep_edit(add("override-no-value", line, e.first,
                      "section 8: the damping override " + quoted(e.text) +
                          " gives no value (a slash ends the entry, an empty value or n* gives none), so "
                          "the override keeps 0, which is not \"off\": it replaces every layer's damping "
                          "by 0 (no damping at all)" +
                          keep,
                      kNoLayer));
    } else if (lone_sign(e.text)) {
      keep_edit(add("override-lone-sign", line, e.first,
                    w + "is a lone sign, read as 0: every layer's damping becomes 0" + keep, kNoLayer));
    } else if (!std::isfinite(v)) {
      keep_edit(add("override-not-finite", line, e.first,
                    w + "is read as " + shown(v) + ": every layer's damping becomes " +
                        (std::isnan(v) ? "NaN" : "0 (Q is infinite)") + keep,
                    kNoLayer));
    } else if (v == 0 && any_damped) {
      keep_edit(add(
          "override-zero", line, e.first,
          w + "is 0, which is not \"off\": it replaces every layer's damping by 0 (no damping at all)" + keep,
          kNoLayer));
    } else if (v >= kPercentMin && v <= kPercentMax) {
      const double inv = v / 50.0;
      Finding& f = add("override-percent", line, e.first,
                       w + "is " + read_as(v) + " for every layer: is it a percentage? " + shown(v) +
                           " % is 1/Q = " + real_text(inv) + " (the damping ratio is 1/(2Q), so 1/Q = 2 x " +
                           shown(v / 100.0) + "); write " + real_text(inv) + " if " + shown(v) +
                           " % is meant for every layer, or -1 to keep each layer's own damping",
                       kNoLayer);
      f.edits.push_back(
          Edit{Edit::Kind::Columns, std::string(e.file), e.line, e.first, e.last, real_text(inv)});
    } else if (v > kMaxInverseQ && v < kPercentMin) {
      keep_edit(add("override-high", line, e.first,
                    w + "is " + read_as(v) +
                        " for every layer, more than a soil or rock takes (1/Q above 0.3); "
                        "1/Q is twice the damping ratio, so 5 % damping is 0.1" +
                        keep,
                    kNoLayer));
    }
  }
};

}  // namespace

std::vector<Finding> damping_pass(const Input& in, const std::vector<Finding>& so_far) {
  Damping p(in, so_far);
  p.run();
  return p.take();
}

}  // namespace stackgen::check::site_check::pass
