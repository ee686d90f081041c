/*
 * Turns a template into a control file by swapping only the entries that name files, and
 * optionally the two titles. The text is first cut into offset ranges, a walk over these finds the
 * line number of each section's entry, and the copy then replaces those lines and keeps the bytes
 * between them. The same walk decides whether a text counts as a control file, so both uses agree
 * on what a section is.
 */
#include "table/control_file.h"

#include <vector>

namespace table {

// Each entry needs at least one line above it, since entries() skips a block's first line unread.
const std::string_view kExampleControl =
    "! stackgen control file: the example of the user's guide (docs/guide.md).\n"
    "! Section 1: the model file to convert (its name, up to 60 characters)\n"
    "model.txt\n"
    "! Section 2: the output file (created, or overwritten, by stackgen)\n"
    "stackgen.out\n"
    "! First title. This block and those of the next four sections are copied into\n"
    "! the output file, where they stand above the line they describe.\n"
    "Site A: three soil layers over weathered rock\n"
    "! Second title\n"
    "Vs in km/s, density in g/cm3, damping as Q\n"
    "! First parameter pair: an integer and a real\n"
    "  2  0.50\n"
    "! Second parameter: a real\n"
    "  1.0\n"
    "! Layer index (columns 2-6) and third value (columns 8-13); a third value of\n"
    "! 0.00 or less keeps the one of the model file\n"
    "     4   0.00\n"
    "! Section 8: damping for every layer: a negative value keeps the model's\n"
    "! values; 0.0 to 1.0 is 1/Q; above 1.0 is Q, written as 1/Q\n"
    "-1\n";

namespace {

// The lines of a text, each with its line end; and where each section's entry is.
struct Line {
  std::size_t start = 0, length = 0;  // the line without its end
};

std::vector<Line> lines_of(std::string_view t) {
  std::vector<Line> out;
  std::size_t i = 0;
  while (i < t.size()) {
    std::size_t e = t.find('\n', i);
    const std::size_t next = e == std::string_view::npos ? t.size() : e + 1;
    if (e == std::string_view::npos) e = t.size();
    std::size_t len = e - i;
    // The '\r' stays outside the length, so control_text() copies it with the '\n': "a\r\nb" gives
    // {0, 1} and {3, 1}.
    if (len > 0 && t[i + len - 1] == '\r') --len;
    out.push_back({i, len});
    i = next;
  }
  return out;
}

// The line numbers (from 0) of the eight entries; fewer when the text ends first.
std::vector<std::size_t> entries(std::string_view t, const std::vector<Line>& lines) {
  std::vector<std::size_t> found;
  std::size_t i = 0;
  while (found.size() < 8 && i < lines.size()) {
    ++i;  // the first line of a block, whatever it holds
    // An empty line ends the comment block and is itself taken as the entry.
    while (i < lines.size() && lines[i].length > 0 && (t[lines[i].start] == '!' || t[lines[i].start] == '|'))
      ++i;
    if (i >= lines.size()) break;
    // Stepping past the entry puts the next pass on the following block's first line; the shipped
    // example gives 2, 4, 7 and so on.
    found.push_back(i++);
  }
  return found;
}

}  // namespace

ControlText control_text(std::string_view t, const std::string& model, const std::string& output,
                         const std::optional<std::pair<std::string, std::string>>& titles) {
  ControlText out;
  const std::vector<Line> lines = lines_of(t);
  const std::vector<std::size_t> at = entries(t, lines);
  if (at.size() < 8) {
    out.error = "it is not a control file: it ends after " + std::to_string(at.size()) + " of its 8 sections";
    return out;
  }
  std::vector<std::pair<std::size_t, std::string>> replace = {{at[0], model}, {at[1], output}};
  if (titles) {
    replace.push_back({at[2], titles->first});
    replace.push_back({at[3], titles->second});
  }
  std::size_t pos = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    // Copies the line end left over from the previous line; nothing for the first.
    out.text.append(t.substr(pos, l.start - pos));
    pos = l.start + l.length;
    bool replaced = false;
    for (const auto& [line, text] : replace)
      if (line == i) out.text += text, replaced = true;
    if (!replaced) out.text.append(t.substr(l.start, l.length));
  }
  // The last line's end, if it has one.
  out.text.append(t.substr(pos));
  return out;
}

// Only the layout counts: entry values are not checked, and lines after the eighth entry are
// ignored.
bool is_control_file(std::string_view text) { return entries(text, lines_of(text)).size() == 8; }

}  // namespace table
