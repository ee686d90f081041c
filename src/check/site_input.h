// What the check of a site looks at: plain data filled from what the conversion read (the adaptor,
// check/site_adaptor.h, does it), so that the site's findings (check/site_findings.h) depend on no
// part of the check's collection. Columns count from 1 here, as the user counts them.
//
//   model line 8  "    2  dense sand      4.0              8.0      0.300       1.90        3.0"
//   -> LayerLine{line 8, fields: thickness {68, 77, "       8.0", 8}, Vs {79, 88, ...}, density ...,
//                damping {101, 110, "       3.0", 3}}
//   section 8 "2" on control line 20 -> Entry{present, "stackgen.ctl", 20, 1, 1, "2", 2}
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stackgen::check::site_check {

// A line of one of the user's files, as the conversion delimited it (without its line end).
struct Line {
  std::string_view file;  // a view of the name as the check holds it
  std::int64_t number = 0;
  std::string_view text;  // a view of the line as the check keeps it (check::Record::text)
};

// A fixed-column field: its columns, its characters and the value the conversion stored.
struct Field {
  std::size_t first = 0, last = 0;  // columns, from 1
  std::string_view text;            // the characters in the columns (shorter at a short line's end), a view
  double value = 0;                 // as stored (a float widened; 0 when not stored)
  bool stored = false;              // false: the conversion stopped at this field
  bool blank = false;               // blanks only (or no character at all)
  bool beyond_end = false;          // the line ends before the field's first column
};

// A layer line: thickness, Vs, density, damping.
enum Item : std::size_t { kThickness = 0, kVs = 1, kDensity = 2, kDamping = 3 };
struct LayerLine {
  int number = 0;  // 1 to N
  Line line;
  std::array<Field, 4> fields;
};

// A free-form or text entry of the control file.
struct Entry {
  bool present = false;  // read (and stored)
  std::string file;
  std::int64_t line = 0;
  std::size_t first = 0, last = 0;  // the value's columns, from 1
  std::string text;                 // the value's characters
  double value = 0;                 // a number entry's stored value
  std::string line_text;            // the whole line
  bool no_value = false;            // a free-form entry that gives none ("/", ",", "2*"): it keeps 0
};

// A title or a file-name entry: its line and the number of bytes the program keeps of it.
struct TextEntry {
  bool present = false;
  Line line;
  std::size_t limit = 0;  // 80 for a title, 60 for a name
  std::string what;       // "first title", "model-file name", ...
};

struct Input {
  // The files' raw bytes (empty when the file could not be read), viewed where the run kept them.
  std::string control_file;
  std::string_view control_bytes;
  std::string model_file;
  std::string_view model_bytes;

  // The control file.
  std::vector<TextEntry> texts;  // the names and the titles, in the order read
  std::vector<Entry> numbers;    // sections 5 to 8's values (free-form), as read
  Entry damping_override;        // section 8

  // The model file.
  std::optional<Line> head;        // line 2
  std::array<Field, 2> halfspace;  // Vs, density
  std::optional<Line> count_line;  // line 5
  Field count;                     // columns 34-37
  std::int64_t count_value = 0;
  std::vector<LayerLine> layers;  // the layer lines read, complete or not
  bool ended_in_layers = false;   // the model file ended before the count's layers
  std::int64_t end_line = 0;      // ... at this line (one past its last)
  std::vector<Line> after;        // the non-blank model lines after the last one read
  bool stopped = false;           // the conversion would stop
};

}  // namespace stackgen::check::site_check
