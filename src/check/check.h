// The check of a control file and its model file (`stackgen --check`): the conversion itself runs,
// statement for statement, on a platform that writes nothing (recio/dry_run.h), with an observer
// that collects every record and field it reads and every field it writes; the warnings are then
// found in what was collected, and a report shows it all. The steps, put together once in
// check_file (check/result.h), which every mode renders:
//
//   collect("stackgen.ctl")  -> Collected: the READs (statement, records with file and line, fields
//                               with columns, text and value), the fields written to the output
//                               file, the diagnostic that would stop the run, the unread model lines
//   warnings(collected)      -> "model.txt:5:38: model line 5: the layer count (columns 34-37) runs
//                               on into column 38 ('0'), ..." (layer kNoLayer; on a layer line the
//                               layer's number, on the halfspace's fields kHalfspace)
//   stop_of(collected)       -> "model.txt:10:1: layer 4 (line 10): the file ends after line 9: An
//                               endfile record was detected in a READ statement (unit=99).
//                               (diagnostic 21, status 12)"
//   model_of(collected)      -> titles, layers (thickness, Vs, density, damping as written),
//                               halfspace Vs and density
//   status_of(...)           -> 0, 1 or the severity
//
// Columns in what is collected count from 0; every text shown to the user, and every Finding's place,
// counts them from 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "program/statement_table.h"
#include "recio/console.h"
#include "recio/diagnostic.h"
#include "recio/observer.h"
#include "recio/system.h"

namespace stackgen::check {

// The columns of a record the check keeps: every field the program reads lies in the first columns, and
// each warning looks at most a few columns past a field; the rest of a longer record is known by its
// length, and by whether it holds anything but blanks. So a check holds no more of a line of 10^8
// characters than of a short one.
inline constexpr std::size_t kKeptColumns = 1024;

// What a value is: an integer, a real or a text (the observer's kinds, recio/observer.h).
using ValueKind = recio::Observed::Kind;

// The fields of a statement's entry (StatementEntry::field_count), counted once when the program is
// compiled: the check asks for it for every field of every layer line.
inline constexpr auto kFieldCounts = [] {
  std::array<std::uint8_t, kStatementCount> n{};
  for (std::size_t i = 0; i < kStatementCount; ++i)
    n[i] = static_cast<std::uint8_t>(kStatementTable[i].field_count());
  return n;
}();
inline std::size_t fields_in(const StatementEntry& e) {
  const std::less<const StatementEntry*> before;
  if (!before(&e, kStatementTable) && before(&e, kStatementTable + kStatementCount))
    return kFieldCounts[static_cast<std::size_t>(&e - kStatementTable)];
  return e.field_count();  // an entry of a test's own
}

// A record a READ took: its file and its line there, as read (its first kKeptColumns characters).
struct Record {
  std::string_view file;  // the name as Collected::names holds it (once for all of a file's records)
  std::int64_t line = 0;
  std::string_view text;   // a view of the file's bytes the Collected keeps, or of its own copy
  std::size_t length = 0;  // the record's own length
  bool more = false;       // a character other than a blank beyond `text`
};

// A field of a formatted READ, or a value of a free-form one. (64 bytes: a check of 9999 layers keeps
// 39996 of them; a column or an index fits in 32 bits, as a record the check keeps is at most
// kKeptColumns long, and a free-form value lies within the first 2^32 characters of its record.)
struct Field {
  std::uint32_t item = 0;                        // the item's place in the statement
  stackgen::Field name = stackgen::Field::None;  // what it is, by name (None: a utility's item)
  bool stored = false;                           // false: its editor refused it, and the diagnostic followed
  ValueKind kind = ValueKind::Int;
  std::uint32_t record = 0;  // the index of its record in Read::records
  std::uint32_t start = 0;   // column, from 0
  std::uint32_t width = 0;   // as the format cut it; a free-form value's own length
  std::int32_t i = 0;
  float r = 0;
  std::string_view text;  // its characters (beyond the record's end: none; at most kKeptColumns), a view
                          // of its record's text or of the Collected's copy
  std::string_view t;     // a text item, as stored (blank-padded to the item's length): the Collected's copy
};
static_assert(sizeof(Field) <= 64);

// One READ statement of the main program.
struct Read {
  int statement = 0;  // the main program's statement (a utility's READ: the statement that called it)
  int inner = 0;      // the READ's own statement (a utility's READ; otherwise = statement)
  const StatementEntry* entry = nullptr;  // the main program's statement in the table (nullptr: none)
  int unit = 0;
  bool list = false;   // list-directed
  bool slash = false;  // ... its scan stopped after a slash (beside `list`: 80 bytes, not 88)
  std::vector<Record> records;
  std::vector<Field> fields;  // in the order of their items, each item at most once
  std::size_t stop = 0;       // list-directed: where the scan stopped in the last record

  bool is(Stmt s) const { return entry != nullptr && entry->id == s; }
  bool own() const { return inner == statement; }  // the statement's own READ, not a utility's
  // The name of item `item` of the statement ("value" when the table has none).
  std::string_view item_name(std::size_t item) const {
    return entry != nullptr && item < fields_in(*entry) ? field_info(entry->fields[item]).name : "value";
  }
  FileKind file_kind() const { return entry != nullptr ? entry->file : FileKind::Console; }
  // A free-form READ that ended without a value for item `item` (a slash, an empty value between
  // commas or `n*`): the item keeps what it held, and the run writes that. A READ that stopped is no
  // such READ (its last field is the refused one).
  bool unset(std::size_t item) const {
    if (!list || records.empty()) return false;
    for (const Field& f : fields)
      if (f.item == item || !f.stored) return false;
    return true;
  }
  // The columns (from 0) of the last record's characters other than blanks: where an unset value's
  // warning points (`first` = `last` = 0 for a blank record).
  std::pair<std::size_t, std::size_t> written_span() const {
    const std::string_view t = records.back().text;
    const std::size_t a = t.find_first_not_of(' ');
    if (a == std::string::npos) return {0, 0};
    return {a, t.find_last_not_of(' ')};
  }
};

// A field written to the output file.
// (88 bytes, not 96: the numbers together after the text; a check of 9999 layers keeps one a layer.)
struct Written {
  const StatementEntry* entry = nullptr;
  std::size_t item = 0;
  std::int64_t line = 0;  // the output file's line
  std::string text;
  int statement = 0;
  std::int32_t i = 0;
  float r = 0;
  int column = 0;
  int width = 0;
  int layer = 0;  // the layer lines written so far (with this one's, when it is on a layer line)
  ValueKind kind = ValueKind::Int;
};
static_assert(sizeof(Written) <= 88);

// The diagnostic that would stop the conversion, with the failing unit as the unit table had it.
struct Stop {
  recio::Ended ended;
  std::string file;       // "" when the unit is the console or was not connected
  std::int64_t line = 0;  // its record last read
};

// The model lines after the last one read that are not blank: how many, the first and the last; and
// the lines that follow the last one read directly, none blank (at most kFollowingKept, each as a
// Record keeps it), where a layer count too small leaves layer lines.
inline constexpr std::size_t kFollowingKept = 9999;  // the most layers line 5's I4 counts
struct Unread {
  std::string file;
  std::size_t count = 0;
  std::int64_t first = 0, last = 0;
  std::vector<Record> following;
};

// A name an OPEN of the run took: as its entry gave it, or as answered at the prompt.
struct Named {
  int statement = 0;
  const StatementEntry* entry = nullptr;
  int unit = 0;
  std::string name;
  bool answered = false;
};

// A model file that is no regular file (a FIFO, a device): never opened by the check, which takes it
// as empty; what its stat says it is ("a block device", "a FIFO, pipe, socket or character device").
struct NotRead {
  std::string file;
  std::string what;
};

// The most of a file's bytes the check keeps (a model file of 9999 layers is about 1.1 MB).
inline constexpr std::size_t kKeptBytes = 16u << 20;

struct Collected {
  Collected() = default;
  // Moved, never copied: the records view the names held here.
  Collected(const Collected&) = delete;
  Collected& operator=(const Collected&) = delete;
  Collected(Collected&&) = default;
  Collected& operator=(Collected&&) = default;

  // The name of a file the records are of, held once: a view that lasts as long as this.
  std::string_view name(std::string_view file) { return *names.emplace(file).first; }
  std::set<std::string, std::less<>> names;

  std::string control;  // the control file's name as given
  std::vector<Read> reads;
  std::vector<Written> written;
  std::int64_t output_lines = 0;  // records a run would write to the output file
  std::string output;             // the output file's name as opened ("" when unknown)
  std::optional<Stop> stop;
  std::vector<std::string> created;       // names a run would create
  Unread unread;                          // non-blank model lines after the last line read (complete runs)
  std::vector<Named> named;               // the names the OPENs took, in order
  std::vector<std::string> touched;       // every name the run opened or created
  std::optional<NotRead> model_not_read;  // the model file, when it is not a regular file
  bool control_defaulted = false;         // no control file was named: `control` is the default
  // A relative model-file name that names no file here but one in the control file's folder: that
  // file's name ("examples/model.txt"), for the stop's advice; "" otherwise.
  std::string model_beside_control;
  // The control file's and the model file's bytes, read once with the run (DryRunSystem::keep_bytes:
  // at most kKeptBytes of each); empty for a file that is no regular file or was never opened. The
  // records view them; a record that is not in them (the console's, a record read again after a
  // BACKSPACE, one beyond kKeptBytes) views its own copy in `texts`.
  std::string_view control_bytes, model_bytes;
  std::vector<std::unique_ptr<std::string>> kept;  // the bytes the views above and the records view
  std::deque<std::string> texts;
  std::string_view copy(std::string_view text) { return texts.emplace_back(text); }
};

// The layer a finding belongs to: 1 to N, or the halfspace, or none.
inline constexpr int kHalfspace = 0;
inline constexpr int kNoLayer = -1;

// An edit of one of the user's files that mends a finding: columns `first` to `last` (from 1) of a
// line replaced by `text`, or the line removed, or the whole file replaced by `text`.
struct Edit {
  enum class Kind { Columns, RemoveLine, WholeFile };
  Kind kind = Kind::Columns;
  std::string file;
  std::int64_t line = 0;
  std::size_t first = 0, last = 0;
  std::string text;
};

// The older findings a finding replaces, named by code and place, never by their text: `code` ("" any
// code) at `file`, `line` (0: any line) and `column` (0: any column).
struct Supersedes {
  std::string code;
  std::string file;
  std::int64_t line = 0;
  std::size_t column = 0;
};

// What a value that does not fit its output columns turns into: line `line` of `output` would hold
// `text` ("*****"). A finding that replaces the value-does-not-fit warning says it too.
struct Overflow {
  std::int64_t line = 0;
  std::string output;
  std::string text;
};
std::string overflow_text(const Overflow& o);  // "line 22 of stackgen.out would hold \"*****\""

// A finding, at a place in one of the user's files: its stable code, its place, the layer it belongs
// to, its message, the edits that mend it and the older findings it replaces.
struct Warning {
  std::string file;
  std::int64_t line = 0;
  std::size_t column = 1;           // from 1
  std::string text;                 // the message: the cause, what was read, what to do
  std::string code;                 // a stable name for scripts and the JSON report (e.g. "damping-percent")
  int layer = kNoLayer;             // the layer it belongs to (a layer's number, kHalfspace)
  std::vector<std::string> detail;  // lines shown under it: the record and a caret under a column
  // (default-initialised with {}: a finding given as its first seven members is complete)
  std::vector<Edit> edits{};
  std::vector<Supersedes> supersedes{};
  std::optional<Overflow> overflow{};  // value-does-not-fit: what the output would hold
  std::string advice{};                // what to do: the end of the text, after its last "; "

  std::string line_text() const;  // "FILE:LINE:COLUMN: text" ("FILE: text" without a line)
};
using Finding = Warning;

// The model as the output file would have it.
// The model as the output file would have it, each layer with where its values stand: the one model
// the report, the picture and a check that knows the site read.
// (176 bytes, not 216: the number beside the values, a column in 32 bits as Field's; a check of 9999
// layers keeps one for each.)
struct Layer {
  int number = 0;
  float thickness = 0, vs = 0, density = 0, damping = 0;  // damping: as written (section 8's, or read)
  float damping_read = 0;                                 // the model's own
  std::int64_t line = 0;                                  // in the model file
  std::string_view file;  // the model file (its name held by the Collected the model is of)
  std::string name;       // columns 8-56 of its line, which the program passes over (the material), trimmed
  // The columns (from 1) of thickness, Vs, density and damping in the layer's line, and their names.
  struct Columns {
    std::string_view name;
    std::uint32_t first = 0, last = 0;
  };
  std::array<Columns, 4> columns{};
};
static_assert(sizeof(Layer) <= 176);
struct Model {
  std::string title1, title2;
  std::vector<Layer> layers;
  float halfspace_vs = 0, halfspace_density = 0;
};

// How values and places are shown: a real as its shortest exact form ("0.18", "1200", "1e+30"), a
// text in quotes with a tab as \t (a text longer than kQuotedLength: its first kQuotedLength
// characters and its length, "\"abc...\"... (100000000 characters)"), columns from 1 ("34-37", "7").
inline constexpr std::size_t kQuotedLength = 80;
std::string number_text(float v);
std::string field_value(const Field& f);  // a number, or a text item's trimmed characters in quotes
std::string quoted(std::string_view text);
std::string quoted(std::string_view text, std::size_t length);  // `text` the start of `length` characters
std::string columns_text(std::size_t start, std::size_t width);

// The check of one control file: runs the conversion on `sys` wrapped so that nothing is written,
// with the console's streams for the file-name prompt of a blank name. The unread lines of the
// model file are read afterwards through `sys` itself.
Collected collect(const std::string& control, const recio::Console& console, recio::System& sys);

std::vector<Warning> warnings(const Collected& c);
std::optional<Warning> stop_of(const Collected& c);
Model model_of(const Collected& c);

// The check's options for the site quantities (check/site_figures.h): --vs-depth Z,..., --fmax HZ and
// --f0 HZ[,TOL].
struct SiteOptions {
  std::vector<double> depths;               // m: VsZ beside Vs30
  std::optional<double> fmax;               // Hz
  std::optional<double> f0 = std::nullopt;  // Hz: --f0, a measured fundamental frequency
  double f0_tolerance = 0.2;                // --f0 HZ,TOL: the fraction f0 may differ by
};

// The exit status: 0 clean, 1 warnings only, the diagnostic's status when the conversion would stop.
// The whole check of a file, and its report: check/result.h.
int status_of(const Collected& c, const std::vector<Warning>& found);

}  // namespace stackgen::check
