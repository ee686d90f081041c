// What the conversion reads and writes, by meaning: the layer's observer (recio/observer.h) hands over
// bytes, item indices and untyped items; `Reading` turns them into events that name the statement
// (its entry in program/statement_table.h) and the field, carry the typed value and the field's place
// in the user's file (file, line, first and last column, from 1). A check, a report in another form
// (JSON, a table) or a site-aware check builds on these events, never on statement numbers.
//
//   READ 185 of "   ...   10.0  ..." (model.txt line 7)
//     -> record(statement Layer, own, unit 99, {"model.txt", 7}, text, continued=false)
//        field_read({Layer, Field::Thickness, item 0, {"model.txt", 7, 68, 77}, " 1.000E+01", stored,
//                    Value::Real 10})  ... Vs, Density, Damping
//   WRITE 192 of layer 1  -> field_written({LayerOut, Field::LayerNumber, output line 9, columns 2-5,
//                            "    1", Value::Int 1}) ... then record_written(LayerOut, 9)
//   OPEN 103 of a blank entry answered "out.txt" -> file_named(OutputOpen, unit 98, "out.txt", answered)
//
// Attached through the run frame: run_observed(console, control, reading, hook, sys) runs the main
// program with the layer's observer set before its first statement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "program/statement_table.h"
#include "recio/console.h"
#include "recio/observer.h"
#include "recio/run.h"
#include "recio/system.h"

namespace stackgen {

// A place in a user's file: its name ("" for the console), its line (0: none), and the first and last
// column of a field (from 1; 0 for a whole record).
struct Place {
  std::string_view file;
  std::int64_t line = 0;
  std::size_t first = 0, last = 0;
};

// A value as the program stored it: an integer, a real, or a text (blank-padded to the item's length),
// as the layer's observer hands it over (recio/observer.h); a field seen and not yet stored has none.
using Value = recio::Observed;

// The statement an event belongs to: the main program's (its table entry, nullptr for none), and
// whether the READ is its own or a utility's that it called (skipcmnt, skip).
struct StatementAt {
  const StatementEntry* entry = nullptr;
  int number = 0;  // the main program's statement, as the traceback shows it
  int inner = 0;   // the READ's own statement (a utility's: its number there)
  bool own() const { return inner == number; }
};

struct FieldEvent {
  StatementAt statement;
  Field field = Field::None;  // by name (Field::None: an item the table does not name)
  std::size_t item = 0;       // its place in the statement
  Place place;
  std::string_view text;  // the characters as the format cut them (a free-form value's own)
  bool stored = false;    // false: the editor refused it, and the diagnostic follows
  Value value;            // when stored
};

class Reading {
 public:
  virtual ~Reading() = default;
  // A READ took a record (`continued`: the statement had taken one before).
  virtual void record(const StatementAt&, int unit, Place place, std::string_view text, bool continued) = 0;
  // A field about to be edited, then (when its editor took it) the same field stored with its value.
  virtual void field_seen(const FieldEvent&) = 0;
  virtual void field_read(const FieldEvent&) = 0;
  // Fields seen and stored at once, in order (events as field_read gives them): the same as
  // field_seen (the event without its value) and field_read for each, which it does unless overridden.
  virtual void fields_read(std::span<const FieldEvent> fields) {
    for (const FieldEvent& e : fields) {
      FieldEvent seen = e;
      seen.stored = false;
      seen.value = {};
      field_seen(seen);
      field_read(e);
    }
  }
  // A list-directed READ ended at column `stop` (from 0) of its last record, after a slash when `slash`.
  virtual void list_ended(std::size_t stop, bool slash) = 0;
  // A field written to the output file (place: its line there and columns), and the record when whole.
  virtual void field_written(const FieldEvent&) = 0;
  virtual void record_written(const StatementAt&, int unit, std::string_view file) = 0;
  // A record's fields written at once, before its record_written: the same as field_written for
  // each, which it does unless overridden.
  virtual void fields_written(std::span<const FieldEvent> fields) {
    for (const FieldEvent& e : fields) field_written(e);
  }
  // An OPEN has its name, as the entry gave it or as answered at the prompt.
  virtual void file_named(const StatementAt&, int unit, std::string_view name, bool answered) = 0;
};

// Runs the main program (as stackgen::run does, with `control` as a name from the command line) with
// `reading` told what every statement reads and writes; `ended` as for recio::run_program.
int run_observed(const recio::Console& console, const std::optional<std::string>& control, Reading& reading,
                 const recio::EndedHook& ended, recio::System& sys);

}  // namespace stackgen
