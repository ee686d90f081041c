// The statements of the main program: one entry per statement, the one place that pairs a statement's
// number with what it does and what it reads or writes by name. The conversion takes its sites from
// here (`site(Stmt::Layer)` is line 185 of _MAIN__), and the check names what was read through it.
//
//   Stmt::ModelName   94   READ (A) of the control file, section 1: the model-file name (60 characters)
//   Stmt::Pair1       131  list-directed READ, section 5: integer and real of the first parameter pair
//   Stmt::ModelHead   163  READ kModelHead of model line 2: halfspace Vs (23-32, E10.3), density, third
//   Stmt::Layer       185  READ kLayerIn of a layer line: thickness 68-77, Vs 79-88, density, damping
//   Stmt::LayerOut    192  WRITE kLayerOut to the output file: layer, thickness, Vs, density, damping
//   find_statement(185) -> the entry of Stmt::Layer;  find_statement(119) -> nullptr (skipcmnt's own)
//
// A new statement: a Stmt, its entry here (in the order of the enum; a static_assert checks it) and
// `site(Stmt::...)` at its place in program/stackgen.cpp; the check then finds its fields by name. A
// statement with no entry fails StatementTable.EveryStatementOfTheProgramIsInTheTable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "program/formats.h"
#include "recio/diagnostic.h"

namespace stackgen {

// Every statement of the main program, in the order of the source.
enum class Stmt : std::uint8_t {
  Prompt,
  PromptAnswer,
  AnswerTooLong,
  ControlExists,
  NoFileMessage,
  NoControlFile,
  ControlOpen,
  Section1Comments,
  ModelName,
  Section2Comments,
  OutputName,
  OutputOpen,
  Section3Comments,
  Section3Copy,
  FirstTitle,
  FirstTitleOut,
  Section4Comments,
  Section4Copy,
  SecondTitle,
  SecondTitleOut,
  Section5Comments,
  Section5Copy,
  Pair1,
  Pair1Out,
  Section6Comments,
  Section6Copy,
  Parameter2,
  Parameter2Out,
  Section7Comments,
  Section7Copy,
  LayerIndexPair,
  Section8Comments,
  DampingOverride,
  ControlClose,
  ModelOpen,
  ModelLine1,
  ModelHead,
  ModelLines3And4,
  LayerCount,
  ModelLine6,
  LayerIndexOut,
  ModelInfoOut,
  LayersAboveOut,
  LayerCountOut,
  Explanation1Out,
  Explanation2Out,
  Layer,
  LayerOut,
  ModelClose,
  HalfspaceNoteOut,
  HalfspaceOut,
  OutputClose,
};
inline constexpr std::size_t kStatementCount = static_cast<std::size_t>(Stmt::OutputClose) + 1;

// What a statement does.
enum class Action : std::uint8_t {
  Write,     // a formatted WRITE
  Read,      // a formatted READ of an entry or a model line
  ReadList,  // a list-directed READ
  Comments,  // a call of skipcmnt: the comment lines before an entry, passed over
  Skip,      // a call of skip, or a READ without items: records passed over
  Copy,      // the WRITEs of the comment block skipcmnt read
  Inquire,
  Open,
  Close,
  Stop,  // the end of a run: its diagnostic
};

// The file a statement works on.
enum class FileKind : std::uint8_t { Console, Control, Model, Output };

// A value the program reads or writes, by name.
enum class Field : std::uint8_t {
  None,
  ControlName,
  ModelName,
  OutputName,
  FirstTitle,
  SecondTitle,
  Pair1Integer,
  Pair1Real,
  Parameter2,
  LayerIndex,
  ThirdValueOverride,
  DampingOverride,
  HalfspaceVs,
  HalfspaceDensity,
  ThirdValue,
  LayerCount,
  Thickness,
  Vs,
  Density,
  Damping,
  LayerNumber,
  DampingWritten,  // written only: the layer's number, and the damping the output gets
};
inline constexpr std::size_t kFieldCount = static_cast<std::size_t>(Field::DampingWritten) + 1;

struct FieldInfo {
  Field field;
  std::string_view name;  // as the check names it: "the layer count (columns 34-37)"
  std::size_t length;     // a text item's length (the program's variable); 0 for a number
  int decimals;           // the implied decimals of a real in fixed columns (E10.3: 3); -1 for none
};

// clang-format off
inline constexpr FieldInfo kFields[kFieldCount] = {
    {Field::None,               "value",                               0,  -1},
    {Field::ControlName,        "control-file name",                   60, -1},
    {Field::ModelName,          "model-file name",                     60, -1},
    {Field::OutputName,         "output-file name",                    60, -1},
    {Field::FirstTitle,         "first title",                         80, -1},
    {Field::SecondTitle,        "second title",                        80, -1},
    {Field::Pair1Integer,       "integer of the first parameter pair", 0,  -1},
    {Field::Pair1Real,          "real of the first parameter pair",    0,  -1},
    {Field::Parameter2,         "second parameter",                    0,  -1},
    {Field::LayerIndex,         "layer index",                         0,  -1},
    {Field::ThirdValueOverride, "third-value override",                0,  2},   // F6.2
    {Field::DampingOverride,    "damping override",                    0,  -1},
    {Field::HalfspaceVs,        "halfspace Vs",                        0,  3},   // E10.3
    {Field::HalfspaceDensity,   "halfspace density",                   0,  3},   // E10.3
    {Field::ThirdValue,         "third value",                         0,  1},   // F6.1
    {Field::LayerCount,         "layer count",                         0,  -1},
    {Field::Thickness,          "thickness",                           0,  3},   // 4(1X, E10.3)
    {Field::Vs,                 "Vs",                                  0,  3},
    {Field::Density,            "density",                             0,  3},
    {Field::Damping,            "damping",                             0,  3},
    {Field::LayerNumber,        "layer",                               0,  -1},
    {Field::DampingWritten,     "damping written",                     0,  -1},
};
// clang-format on

inline constexpr std::size_t kMaxFields = 5;

struct StatementEntry {
  Stmt id;
  int number;  // its number in _MAIN__, as tracebacks show it
  Action action;
  FileKind file;
  std::string_view where;  // what the user wrote there: "section 5", "model line 2", "a layer line"
  std::array<Field, kMaxFields> fields;  // the items it reads or writes, in order
  const recio::Format* format;           // nullptr: list-directed, or no transfer

  constexpr std::size_t field_count() const {
    std::size_t n = 0;
    while (n < kMaxFields && fields[n] != Field::None) ++n;
    return n;
  }
  constexpr bool reads() const { return action == Action::Read || action == Action::ReadList; }
};

// clang-format off
inline constexpr StatementEntry kStatementTable[kStatementCount] = {
    {Stmt::Prompt,            75,  Action::Write,    FileKind::Console, "the console",                  {},                                                   &kPromptOut},
    {Stmt::PromptAnswer,      78,  Action::Read,     FileKind::Console, "the console",                  {Field::ControlName},                                                   &kText},
    {Stmt::AnswerTooLong,     80,  Action::Write,    FileKind::Console, "the console",                  {},                                                   &kText},
    {Stmt::ControlExists,     81,  Action::Inquire,  FileKind::Control, "the control file's name",      {},                                                   nullptr},
    {Stmt::NoFileMessage,     83,  Action::Write,    FileKind::Console, "the console",                  {},                                                   &kText},
    {Stmt::NoControlFile,     85,  Action::Stop,     FileKind::Control, "the control file",             {},                                                   nullptr},
    {Stmt::ControlOpen,       87,  Action::Open,     FileKind::Control, "the control file",             {},                                                   nullptr},
    {Stmt::Section1Comments,  91,  Action::Comments, FileKind::Control, "section 1, comment block",     {},                                                   &kText},
    {Stmt::ModelName,         94,  Action::Read,     FileKind::Control, "section 1",                    {Field::ModelName},                                   &kText},
    {Stmt::Section2Comments,  97,  Action::Comments, FileKind::Control, "section 2, comment block",     {},                                                   &kText},
    {Stmt::OutputName,        100, Action::Read,     FileKind::Control, "section 2",                    {Field::OutputName},                                  &kText},
    {Stmt::OutputOpen,        103, Action::Open,     FileKind::Output,  "the output file",              {},                                                   nullptr},
    {Stmt::Section3Comments,  108, Action::Comments, FileKind::Control, "section 3, comment block",     {},                                                   &kText},
    {Stmt::Section3Copy,      110, Action::Copy,     FileKind::Output,  "the output file",              {},                                                   &kText},
    {Stmt::FirstTitle,        114, Action::Read,     FileKind::Control, "section 3",                    {Field::FirstTitle},                                  &kText},
    {Stmt::FirstTitleOut,     116, Action::Write,    FileKind::Output,  "the output file",              {Field::FirstTitle},                                  &kText},
    {Stmt::Section4Comments,  118, Action::Comments, FileKind::Control, "section 4, comment block",     {},                                                   &kText},
    {Stmt::Section4Copy,      120, Action::Copy,     FileKind::Output,  "the output file",              {},                                                   &kText},
    {Stmt::SecondTitle,       123, Action::Read,     FileKind::Control, "section 4",                    {Field::SecondTitle},                                 &kText},
    {Stmt::SecondTitleOut,    125, Action::Write,    FileKind::Output,  "the output file",              {Field::SecondTitle},                                 &kText},
    {Stmt::Section5Comments,  127, Action::Comments, FileKind::Control, "section 5, comment block",     {},                                                   &kText},
    {Stmt::Section5Copy,      129, Action::Copy,     FileKind::Output,  "the output file",              {},                                                   &kText},
    {Stmt::Pair1,             131, Action::ReadList, FileKind::Control, "section 5",                    {Field::Pair1Integer, Field::Pair1Real},              nullptr},
    {Stmt::Pair1Out,          132, Action::Write,    FileKind::Output,  "the output file",              {Field::Pair1Integer, Field::Pair1Real},              &kPair1Out},
    {Stmt::Section6Comments,  134, Action::Comments, FileKind::Control, "section 6, comment block",     {},                                                   &kText},
    {Stmt::Section6Copy,      136, Action::Copy,     FileKind::Output,  "the output file",              {},                                                   &kText},
    {Stmt::Parameter2,        138, Action::ReadList, FileKind::Control, "section 6",                    {Field::Parameter2},                                  nullptr},
    {Stmt::Parameter2Out,     139, Action::Write,    FileKind::Output,  "the output file",              {Field::Parameter2},                                  &kParam2Out},
    {Stmt::Section7Comments,  142, Action::Comments, FileKind::Control, "section 7, comment block",     {},                                                   &kText},
    {Stmt::Section7Copy,      144, Action::Copy,     FileKind::Output,  "the output file",              {},                                                   &kText},
    {Stmt::LayerIndexPair,    146, Action::Read,     FileKind::Control, "section 7",                    {Field::LayerIndex, Field::ThirdValueOverride},       &kLayerIndexPair},
    {Stmt::Section8Comments,  149, Action::Comments, FileKind::Control, "section 8, comment block",     {},                                                   &kText},
    {Stmt::DampingOverride,   150, Action::ReadList, FileKind::Control, "section 8",                    {Field::DampingOverride},                             nullptr},
    {Stmt::ControlClose,      155, Action::Close,    FileKind::Control, "the control file",             {},                                                   nullptr},
    {Stmt::ModelOpen,         160, Action::Open,     FileKind::Model,   "the model file",               {},                                                   nullptr},
    {Stmt::ModelLine1,        162, Action::Skip,     FileKind::Model,   "model line 1",                 {},                                                   nullptr},
    {Stmt::ModelHead,         163, Action::Read,     FileKind::Model,   "model line 2",                 {Field::HalfspaceVs, Field::HalfspaceDensity, Field::ThirdValue}, &kModelHead},
    {Stmt::ModelLines3And4,   165, Action::Skip,     FileKind::Model,   "model lines 3 and 4",          {},                                                   nullptr},
    {Stmt::LayerCount,        166, Action::Read,     FileKind::Model,   "model line 5",                 {Field::LayerCount},                                  &kLayerCountIn},
    {Stmt::ModelLine6,        167, Action::Skip,     FileKind::Model,   "model line 6",                 {},                                                   nullptr},
    {Stmt::LayerIndexOut,     171, Action::Write,    FileKind::Output,  "the output file",              {Field::LayerIndex, Field::ThirdValue},               &kLayerIndexPair},
    {Stmt::ModelInfoOut,      173, Action::Write,    FileKind::Output,  "the output file",              {},                                                   &kText},
    {Stmt::LayersAboveOut,    174, Action::Write,    FileKind::Output,  "the output file",              {},                                                   &kText},
    {Stmt::LayerCountOut,     176, Action::Write,    FileKind::Output,  "the output file",              {Field::LayerCount},                                  &kLayerCountOut},
    {Stmt::Explanation1Out,   177, Action::Write,    FileKind::Output,  "the output file",              {},                                                   &kExplanation},
    {Stmt::Explanation2Out,   180, Action::Write,    FileKind::Output,  "the output file",              {},                                                   &kExplanation},
    {Stmt::Layer,             185, Action::Read,     FileKind::Model,   "a layer line",                 {Field::Thickness, Field::Vs, Field::Density, Field::Damping}, &kLayerIn},
    {Stmt::LayerOut,          192, Action::Write,    FileKind::Output,  "the output file",              {Field::LayerNumber, Field::Thickness, Field::Vs, Field::Density, Field::DampingWritten}, &kLayerOut},
    {Stmt::ModelClose,        196, Action::Close,    FileKind::Model,   "the model file",               {},                                                   nullptr},
    {Stmt::HalfspaceNoteOut,  198, Action::Write,    FileKind::Output,  "the output file",              {},                                                   &kHalfspaceNoteOut},
    {Stmt::HalfspaceOut,      200, Action::Write,    FileKind::Output,  "the output file",              {Field::HalfspaceVs, Field::HalfspaceDensity},        &kHalfspaceOut},
    {Stmt::OutputClose,       204, Action::Close,    FileKind::Output,  "the output file",              {},                                                   nullptr},
};
// clang-format on

// Entry i is the statement Stmt(i), and field i the Field(i), so that lookups by name are an index.
constexpr bool table_in_order() {
  for (std::size_t i = 0; i < kStatementCount; ++i)
    if (static_cast<std::size_t>(kStatementTable[i].id) != i) return false;
  for (std::size_t i = 0; i < kFieldCount; ++i)
    if (static_cast<std::size_t>(kFields[i].field) != i) return false;
  for (std::size_t i = 1; i < kStatementCount; ++i)
    if (kStatementTable[i].number <= kStatementTable[i - 1].number) return false;
  return true;
}
static_assert(table_in_order(), "the statement table follows the order of Stmt and of the source");

constexpr const StatementEntry& entry(Stmt s) { return kStatementTable[static_cast<std::size_t>(s)]; }
constexpr const FieldInfo& field_info(Field f) { return kFields[static_cast<std::size_t>(f)]; }
constexpr int number_of(Stmt s) { return entry(s).number; }

// The site of a statement of the main program, as a traceback shows it.
constexpr recio::Site site(Stmt s) { return recio::Site{&kMain, number_of(s)}; }

// The entry of the main program's statement `number`; nullptr for a number that is none of them.
constexpr const StatementEntry* find_statement(int number) {
  for (const StatementEntry& e : kStatementTable)
    if (e.number == number) return &e;
  return nullptr;
}

}  // namespace stackgen
