// An observer of the statements: what each READ took from its unit and stored, and what each WRITE
// wrote. It sits below the statements: it knows their values only as the typed `Observed`.
//
//   READ 146 (1X, I5, 1X, F6.2) of "     4  30.00", line 17 of a.ctl
//     -> record_read(99, "a.ctl", 17, "     4  30.00", site 146, false)
//        field_seen(0, 1, 5, "    4"),  field_stored(0, {Int, 4})
//        field_seen(1, 7, 6, " 30.00"), field_stored(1, {Real, 30.0})
//   list-directed READ 131 of "  2  0.50"
//     -> record_read(...), field_seen(0, 2, 1, "2"), field_stored(...), field_seen(1, 5, 4, "0.50"),
//        field_stored(...), list_ended(9, false)      (the scan stopped after "0.50")
//   WRITE 200 (1X, F5.2, 1X, F5.2) of 1200.0, 2.4
//     -> field_written(0, {Real, 1200}, 1, 5, "*****"), field_written(1, {Real, 2.4}, 7, 5, " 2.40"),
//        record_written(98, "out.txt", " *****  2.40", site 200)
//
// A READ or WRITE over its format's layout (recio/format.h) may tell a record's fields at once
// (fields_stored, record_written_with): the same events, in the same order, as the calls above.
// Columns are counted from 0. A field that fails its editor is seen and never stored; the diagnostic
// follows. The views and values last only for the call. The observer is given to the run
// (run_program) and so to the unit table, which the statements ask for it: a conversion has none,
// and then every statement only tests a null pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>

#include "recio/diagnostic.h"

namespace recio {

// A value a statement stored or wrote: an integer, a real (single precision) or a text (as stored:
// blank-padded to its variable's length; a text written: as written).
struct Observed {
  enum class Kind : std::uint8_t { Int, Real, Text };
  Kind kind = Kind::Int;
  std::int32_t i = 0;
  float r = 0;
  std::string_view t;
};

// A field of a record with its value: item `index`, at column `start` (from 0), `width` wide, its
// characters `text` (a view of the record), the value stored or written.
struct ObservedField {
  std::size_t index = 0;
  std::size_t start = 0, width = 0;
  std::string_view text;
  Observed value;
};

// Room for the fields of one record (at most `N`, a format's slots) that is not filled beforehand:
// a READ of a layer line tells its four fields from it, 9999 times.
template <std::size_t N>
class ObservedFields {
 public:
  void push(const ObservedField& f) { new (room_ + n_++ * sizeof(ObservedField)) ObservedField(f); }
  std::span<const ObservedField> view() const {
    return {std::launder(reinterpret_cast<const ObservedField*>(room_)), n_};
  }

 private:
  static_assert(std::is_trivially_destructible_v<ObservedField>);
  alignas(ObservedField) unsigned char room_[N * sizeof(ObservedField)];
  std::size_t n_ = 0;
};

class Observer {
 public:
  virtual ~Observer() = default;

  // A READ took a record from a unit: the file's name and the record's number in it (the console:
  // "" and 0), the record exactly as read, the statement; `continued` when the statement had taken a
  // record before (a free-form entry that goes on, a format passed with items left).
  virtual void record_read(int unit, std::string_view file, std::int64_t line, std::string_view record,
                           const Site& site, bool continued) = 0;
  // Item `index` of the statement is about to be edited from the characters `text`, which start at
  // column `start` of the record last read and are `width` wide as the format cut them (for a
  // free-form value: the value's own length).
  virtual void field_seen(std::size_t index, std::size_t start, std::size_t width, std::string_view text) = 0;
  // The field last seen was stored into item `index`: the value its variable now holds.
  virtual void field_stored(std::size_t index, const Observed& value) = 0;
  // Fields of the record last read, each seen and then stored with no condition between them (the
  // fields a READ over its format's layout takes by its short path, told at once): the same as
  // field_seen and field_stored for each in turn, which is what it does unless it is overridden.
  virtual void fields_stored(std::span<const ObservedField> fields) {
    for (const ObservedField& f : fields) {
      field_seen(f.index, f.start, f.width, f.text);
      field_stored(f.index, f.value);
    }
  }
  // A list-directed statement ended: its scan stopped at column `stop` of the record last read (the
  // rest of that record is passed over), after a slash when `slash`.
  virtual void list_ended(std::size_t stop, bool slash) = 0;
  // A WRITE edited item `index`, of value `value`, into the field at `column`, `width` wide, as `text`.
  virtual void field_written(std::size_t index, const Observed& value, int column, int width,
                             std::string_view text) = 0;
  // An OPEN has its file's name: as the statement gave it, or as it was answered at the file-name
  // prompt when the statement's name was blank (before the name is tested or the file created).
  virtual void file_named(int /*unit*/, std::string_view /*name*/, bool /*answered*/, const Site& /*site*/) {}
  // A WRITE completed a record and hands it to the unit, connected to the file `file` ("" for the
  // console).
  virtual void record_written(int unit, std::string_view file, std::string_view record, const Site& site) = 0;
  // A WRITE over its format's layout completed a record, its fields written as `fields` (columns and
  // texts of `record`): the same as field_written for each in turn and then record_written, which is
  // what it does unless it is overridden.
  virtual void record_written_with(int unit, std::string_view file, std::string_view record, const Site& site,
                                   std::span<const ObservedField> fields) {
    for (const ObservedField& f : fields)
      field_written(f.index, f.value, static_cast<int>(f.start), static_cast<int>(f.width), f.text);
    record_written(unit, file, record, site);
  }
};

}  // namespace recio
