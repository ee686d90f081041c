// A control file that converts the model file written from a table: a template's (or the shipped
// example's) with the model-file entry (section 1) and the output-file entry (section 2) filled in.
//
//   control_text(example, "site-a.txt", "site-a.out", ...) -> the example with "site-a.txt" on its
//       line 3 and "site-a.out" on its line 5, the first title "Model from site-a.csv"
//   control_text(template, ...)  -> the template's lines as they are (line ends included), but for
//       the two entries; a template without its eight sections is refused
//
// Sections are found as the program finds them: a comment block is its first line, whatever it
// holds, and every following line that begins with '!' or '|'; the next line is the entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace table {

// The shipped example's control file (examples/stackgen.ctl), the template without --control-from.
extern const std::string_view kExampleControl;

struct ControlText {
  std::string text;
  std::string error;  // "" when written
};

// `titles`: replace the two titles too (sections 3 and 4), as for the example.
ControlText control_text(std::string_view template_text, const std::string& model, const std::string& output,
                         const std::optional<std::pair<std::string, std::string>>& titles);

// Whether a text has the eight sections of a control file (an existing file that may be replaced).
bool is_control_file(std::string_view text);

}  // namespace table
