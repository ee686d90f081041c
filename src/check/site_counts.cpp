// The layer count against the lines: more layer lines after the last one read than the count says
// (the count too small; a count too large is the stop's own finding, count_short_text); a blank line
// inside the layer block, which a run reads as a layer of zeros.
#include "check/site_pass.h"

namespace stackgen::check::site_check::pass {
namespace {

class Counts final : public Pass {
 public:
  using Pass::Pass;

  void run() {
    const std::int64_t blanks = blank_lines();
    count_long(blanks);
  }

 private:
  // A blank line read as a layer, with a layer line after it: the line is a slip, not a layer, and
  // raising the count would keep it. Returns the number of such lines.
  std::int64_t blank_lines() {
    const auto& layers = in_.layers;
    std::int64_t n = 0;
    for (std::size_t i = 0; i < layers.size(); ++i) {
      const LayerLine& l = layers[i];
      if (!blank_inside_block(in_, i)) continue;
      ++n;
      const std::string at = std::to_string(l.line.number);
      Finding& f = add("layer-line-blank", l.line, 1,
                       "model line " + at + " is blank, inside the layer block: a run reads it as layer " +
                           std::to_string(l.number) +
                           " with thickness, Vs and density 0, and each layer line below it as the next "
                           "layer; remove line " +
                           at,
                       l.number);
      f.edits.push_back(Edit{Edit::Kind::RemoveLine, std::string(l.line.file), l.line.number, 0, 0, ""});
      f.supersedes.push_back(Supersedes{"", std::string(l.line.file), l.line.number, 0});
    }
    return n;
  }

  // More layer lines than the count: the lines after the last one read that look like layer lines
  // (none to say when the blank lines read as layers make up the difference).
  void count_long(std::int64_t blanks) {
    if (in_.ended_in_layers || in_.after.empty() || in_.count_value <= 0 || !in_.count_line ||
        in_.layers.empty())
      return;
    std::int64_t next = in_.layers.back().line.number + 1;
    std::int64_t more = 0;
    for (const Line& l : in_.after) {
      if (l.number != next) break;
      std::size_t start = 0;
      std::vector<Token> v;
      const std::size_t from = kLayerFirst[0] - kMaxShift;
      for (const Token& t : tokens(l.text, from)) {
        // the tail of a label or depth that begins left of the window ("12.0" in columns 58-61 of
        // the example's depth column) is no value of its own
        const bool cut = t.first == from && from >= 2 && l.text.size() >= from - 1 &&
                         l.text[from - 2] != ' ' && l.text[from - 2] != '\t';
        if (t.number && !cut) v.push_back(t);
      }
      if (v.size() != 4 && shift_of(l.text, start) == 0) break;
      ++more;
      ++next;
    }
    if (more == 0) return;
    if (blanks > 0) {
      // Removing the blank lines gives the count its lines: the blank lines' findings say so; the
      // lines not read are read then.
      if (more == blanks) {
        for (Finding& f : out_)
          f.supersedes.push_back(Supersedes{"model-lines-unread", std::string(in_.after.front().file),
                                            in_.after.front().number, 0});
        return;
      }
    }
    const std::int64_t total = static_cast<std::int64_t>(in_.layers.size()) + more;
    const Line& c = *in_.count_line;
    const std::string last = std::to_string(next - 1);
    const std::string unread = more == 1 ? " is the last and is not read"
                                         : " is the last, lines " +
                                               std::to_string(in_.layers.back().line.number + 1) + "-" +
                                               last + " are not read";
    Finding& f =
        add("count-mismatch", c, kCountFirst,
            "model line 5: the count on line " + std::to_string(c.number) + " says " +
                std::to_string(in_.count_value) + "; " + plural(total, "layer line") + " follow (line " +
                last + unread + "); write " + std::to_string(total) + " in " + count_columns(),
            kNoLayer);
    f.edits.push_back(Edit{Edit::Kind::Columns, std::string(c.file), c.number, kCountFirst, kCountLast,
                           right_aligned(std::to_string(total), 4)});
    f.supersedes.push_back(
        Supersedes{"model-lines-unread", std::string(in_.after.front().file), in_.after.front().number, 0});
  }
};

}  // namespace

std::vector<Finding> count_pass(const Input& in, const std::vector<Finding>& so_far) {
  Counts p(in, so_far);
  p.run();
  return p.take();
}

}  // namespace stackgen::check::site_check::pass
