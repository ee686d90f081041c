// The check of a site: the passes (check/site_pass.h) run in order over what was read, and the
// advice, the edits' application and the texts the check's own warnings share.
#include "check/site_findings.h"

#include "check/site_pass.h"

namespace stackgen::check::site_check {

using namespace pass;

namespace {

// Each finding's advice: what its text says to do, after its last "; ".
std::vector<Finding> advised(std::vector<Finding> found) {
  for (Finding& f : found) {
    // The last separator counts, since a text may hold several: "... says 8; 7 layer lines follow
    // (...); write 7 in ..." yields "write 7 in ...". A pass must therefore put its advice at the
    // end of the text; a text without "; " gets none.
    const std::size_t at = f.text.rfind("; ");
    f.advice = at == std::string::npos ? "" : f.text.substr(at + 2);
  }
  return found;
}

}  // namespace

// The two early returns differ: a UTF-16 file keeps what the encoding pass found, while a model
// file named as the control file gives the kind pass's findings alone and drops the earlier ones.
std::vector<Finding> findings(const Input& in) {
  std::vector<Finding> out = encoding_pass(in, {});
  // A file in UTF-16: nothing else is worth reading.
  if (std::any_of(out.begin(), out.end(), [](const Finding& f) { return f.code == "encoding-utf16"; }))
    return advised(std::move(out));
  // A model file named as the control file: what it reads as is no control file's.
  if (std::vector<Finding> kind = kind_pass(in, out); !kind.empty()) return advised(std::move(kind));
  // The order matters, because each pass sees only the findings of those before it: Pass collects
  // the shifted lines in its constructor, so a pass placed ahead of shift_pass would not know
  // them.
  for (const auto pass : {shift_pass, text_pass, unit_pass, depth_pass, damping_pass, count_pass}) {
    // Pass holds a reference to the findings so far, so a pass's own are gathered apart and
    // appended after it returns.
    std::vector<Finding> more = pass(in, out);
    out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
  return advised(std::move(out));
}

Depths depths(const Input& in) {
  Depths d;
  // Thicknesses 4, 8 and 12.5 give tops 0, 4, 12 and bottoms 4, 12, 24.5, with the halfspace at
  // 24.5. Without layers the halfspace is at 0.
  double z = 0;
  for (const LayerLine& l : in.layers) {
    d.top.push_back(z);
    z += l.fields[kThickness].value;
    d.bottom.push_back(z);
  }
  d.halfspace = z;
  return d;
}

std::string count_short_text(std::int64_t count_line, std::int64_t count, std::int64_t lines,
                             std::int64_t end_line) {
  // The two plurals follow different numbers: the lines present, and the lines lacking. A count of
  // 3 with 1 line gives "1 layer line follows" but "the missing layer lines".
  return "the count on line " + std::to_string(count_line) + " says " + std::to_string(count) + "; " +
         plural(lines, "layer line") + (lines == 1 ? " follows" : " follow") + " (line " +
         std::to_string(end_line) + " is the end of the file); write " + std::to_string(lines) + " in " +
         count_columns() + " of line " + std::to_string(count_line) + ", or add the missing layer " +
         (count - lines == 1 ? "line" : "lines");
}

std::string vs_advice(double vs, bool feet) {
  // Both readings are always worked out and `feet` only decides which comes first: 760 gives 0.76
  // from m/s and 0.2316 from ft/s.
  const std::string m = real_text(vs / 1000.0), ft = real_text(vs * kFoot / 1000.0);
  return feet ? "the titles say ft/s: write " + ft + " (ft/s x 0.0003048); if it is in m/s, " + m
              : "if it is in m/s, write " + m + " (m/s / 1000); if in ft/s, " + ft + " (ft/s x 0.0003048)";
}

std::string vs_low_advice(double vs) {
  // If even 1000 times the value is below the lowest plausible Vs, no rescaling is offered. The
  // negated comparison sends a NaN here too.
  if (!(vs * 1000.0 >= kMinVsKms)) return "check its columns and its decimal point";
  const std::string twice = real_text(vs * 1000.0);
  // The smallest move that reaches kMinVsKms wins: 0.015 needs one place (0.15), 0.0005 needs two
  // (0.05).
  for (int places = 1; places <= 2; ++places) {
    const double moved = vs * (places == 1 ? 10.0 : 100.0);
    if (moved < kMinVsKms) continue;
    std::string s = "if its decimal point is misplaced, write " + real_text(moved) + " (the point " +
                    std::to_string(places) + (places == 1 ? " place" : " places") + " to the right)";
    // The x 1000 reading is added only when it stays within kMaxVs: 0.0005 gets 0.5 as well, but
    // 0.015 would become 15 and does not.
    if (vs * 1000.0 <= kMaxVs) s += "; if it is m/s divided by 1000 twice, write " + twice + " (x 1000)";
    return s;
  }
  // Reached when two places are not enough, as for 0.00018. Three places and x 1000 are the same
  // step, so one number serves both readings.
  return "if it is m/s divided by 1000 twice (or its point is 3 places off), write " + twice + " (x 1000)";
}

std::string density_advice(double d) {
  // The size of the value picks the unit: 18 is taken as kN/m3 (1.835), 120 as pcf (1.922), 1900
  // as kg/m3 (1.9). density_gcm3 in site_pass.h uses the same bounds of 30 and 300, so the two
  // must change together.
  const std::string kn = real_text(d / kGravity), pcf = real_text(d * kPcf), kg = real_text(d / 1000.0);
  if (d < 30.0)
    return "if it is a unit weight in kN/m3, write " + kn + " (" + shown(d) +
           " / 9.80665); a density in kg/m3 "
           "would be 1000 times as large";
  if (d < 300.0)
    return "if it is a unit weight in pcf (lb/ft3), write " + pcf + " (" + shown(d) + " x 0.016018)";
  return "if it is in kg/m3, write " + kg + " (kg/m3 / 1000)";
}

std::string escaped(std::string_view s, bool letters) {
  // Characters that print nothing or look like a blank: the C1 controls, the spaces and format
  // characters of U+2000-U+206F, the soft hyphen, the byte-order mark.
  const auto invisible = [](std::uint32_t cp) {
    // Only characters beyond ASCII are asked about, so the first test covers U+0080 to U+00A0, the
    // non-breaking space included.
    return cp < 0xA1 || cp == 0xAD || (cp >= 0x2000 && cp <= 0x206F) || cp == 0x3000 || cp == 0xFEFF;
  };
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // Tested before the control characters, which would otherwise show a tab as "\x09".
    if (c == '\t') {
      out += "\\t";
      ++i;
    } else if (c < 0x20 || c == 0x7f) {
      out += escape_byte(c);
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      std::uint32_t cp = 0;
      const std::size_t n = utf8_at(s, i, cp);
      if (n > 0 && letters && !invisible(cp)) {
        out += s.substr(i, n);
      } else {
        out += n > 0 ? code_point(cp) : escape_byte(c);
      }
      // A byte that starts no valid sequence is passed alone, so the loop moves on and the next
      // byte is tried afresh: C2 A0 gives "U+00A0", a lone A0 gives "\xa0".
      i += n > 0 ? n : 1;
    }
  }
  return out;
}

std::string applied(const std::string& text, const std::vector<Edit>& edits, const std::string& file) {
  std::vector<Edit> mine;
  for (const Edit& e : edits)
    if (e.file == file) mine.push_back(e);
  // A whole-file edit replaces the text outright, and every other edit for that file is ignored.
  for (const Edit& e : mine)
    if (e.kind == Edit::Kind::WholeFile) return e.text;
  std::stable_sort(mine.begin(), mine.end(), [](const Edit& a, const Edit& b) {
    return a.line != b.line ? a.line > b.line : a.first > b.first;
  });
  // The lines with their ends.
  std::vector<std::string> lines, ends;
  // Each line's end is kept apart as found ("\r\n", "\n", or nothing on a last line without one),
  // so untouched lines come back byte for byte and columns never count a carriage return.
  for (std::size_t a = 0; a < text.size();) {
    std::size_t b = text.find('\n', a);
    const std::size_t next = b == std::string::npos ? text.size() : b + 1;
    if (b == std::string::npos) b = text.size();
    std::size_t data = b;
    if (data > a && text[data - 1] == '\r') --data;
    lines.push_back(text.substr(a, data - a));
    ends.push_back(text.substr(data, next - data));
    a = next;
  }
  for (const Edit& e : mine) {
    if (e.line < 1 || static_cast<std::size_t>(e.line) > lines.size()) continue;
    const std::size_t i = static_cast<std::size_t>(e.line - 1);
    if (e.kind == Edit::Kind::RemoveLine) {
      // The line and its end go together, as the two vectors are matched by index.
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      ends.erase(ends.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    std::string& l = lines[i];
    // A short line is padded with blanks up to the edit's last column; replace would throw if its
    // start lay beyond the end of the string.
    if (l.size() < e.last) l.resize(e.last, ' ');
    // Columns count from 1 with both ends included, so 101 to 110 replaces ten characters from
    // offset 100.
    l.replace(e.first - 1, e.last - e.first + 1, e.text);
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += lines[i] + ends[i];
  return out;
}

}  // namespace stackgen::check::site_check
