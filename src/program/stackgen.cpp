// The main program: one straight sequence of statements. Each statement that can fail carries its
// number in its Site, which is what a traceback shows (" Error occurs at or near line 146 of _MAIN__");
// a call of a utility hands its own Site on, so the utility's failing statement is followed by
// " Called from or near line N of _MAIN__".
//
// Units: the control file is opened on 99, the output file on 98 while 99 is still connected, and the
// model file on 99 again once the control file is closed; all three numbers come from get_lun. Each
// file is opened once and closed once; a diagnostic on the way closes whatever is open, so the output
// file then holds exactly the records written before it.
//
// Output records (the longest is a layer line of 5 + 4 * 12 = 53 characters, or a copied comment
// line of 80):
//   pair 1       25, 3.5          -> |    25     3.50|
//   parameter 2  0.5              -> |    0.50|
//   layer        1 10 250 1.8 .02 -> |    1  1.0000E+01  2.5000E+02  1.8000E+00  2.0000E-02|
//   halfspace    3.5, 2.8         -> |  3.50  2.80|     100.0, 2.8 -> | *****  2.80|
#include "program/stackgen.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "program/formats.h"
#include "program/lines.h"
#include "program/statement_table.h"
#include "recio/run.h"
#include "recio/statements.h"
#include "recio/unrolled.h"

namespace stackgen {
namespace {

using recio::Io;
using recio::Site;

// Console texts. Both written records begin with a blank, which standard output takes as carriage
// control.
constexpr std::string_view kPrompt = " Enter name of control file (cr=stackgen.ctl; ctl-brk to quit): ";
constexpr std::string_view kDefaultName = "stackgen.ctl";
constexpr std::string_view kNoFile = " ******* FILE DOES NOT EXIST ******* ";
static_assert(kPrompt.size() == 64 && kNoFile.size() == 37);

// The fixed comment lines of the output file.
constexpr std::string_view kBang = "!";
constexpr std::string_view kModelInfo = "!Information from the model:";
constexpr std::string_view kLayersAbove = "!  Nlayers above the actual halfspace:";
constexpr std::string_view kEachLayer1 = "For each layer- thickness, Vs, density, 1/Q (if > 1.0, ";
constexpr std::string_view kEachLayer2 = "the program assumes";
constexpr std::string_view kEachLayer3 = "that the value represents Q; note that damping in percent ";
constexpr std::string_view kEachLayer4 = "= 100*0.5*1/Q):";
constexpr std::string_view kHalfspaceNote = "Halfspace Vs and density (1/Q is automatically set to 0.0):";
// "!", the two blanks of 2X and the pieces: 77, 76 and 62 characters.
static_assert(1 + 2 + kEachLayer1.size() + kEachLayer2.size() == 77);
static_assert(1 + 2 + kEachLayer3.size() + kEachLayer4.size() == 76);
static_assert(1 + 2 + kHalfspaceNote.size() == 62);

// Our own rule: the output file may not be one of the program's input files. Its number lies beyond
// those of the record I/O layer.
constexpr recio::Message kOutputIsInput{
    1001, recio::Severity::Error, recio::Echo::None,
    "The output file named in the control file is one of its input files (unit={unit})."};

constexpr std::string_view text(std::span<const char> t, std::int32_t n) {
  return std::string_view(t.data(), static_cast<std::size_t>(n));
}

}  // namespace

const recio::Message kNoControlFile{1002, recio::Severity::Error, recio::Echo::None,
                                    "The control file named on the command line does not exist."};

void main_program(Io& io, const std::optional<std::string>& control) {
  // The program's variables, alive for the whole run. Every number starts at 0, which is what an entry
  // ended early by a slash leaves in place.
  bool exists = false;
  std::array<char, 60> control_name;
  std::int32_t control_length = 0;
  std::array<char, 60> model_name;
  std::int32_t model_length = 0;
  std::array<char, 60> output_name;
  std::int32_t output_length = 0;
  Line80 first_title;
  std::int32_t first_title_length = 0;
  Line80 second_title;
  std::int32_t second_title_length = 0;
  CommentLines comment_lines;  // as many lines as a block has
  std::int32_t comment_count = 0;
  std::int32_t control_unit = 0;
  std::int32_t output_unit = 0;
  std::int32_t model_unit = 0;
  std::int32_t pair1_integer = 0;
  float pair1_real = 0.0f;
  float parameter2 = 0.0f;
  std::int32_t layer_index = 0;
  float third_value_override = 0.0f;
  float damping_override = 0.0f;
  float halfspace_vs = 0.0f;
  float halfspace_density = 0.0f;
  float third_value = 0.0f;
  std::int32_t layer_count = 0;
  float thickness = 0.0f;
  float vs = 0.0f;
  float density = 0.0f;
  float damping = 0.0f;
  float damping_written = 0.0f;
  std::int32_t layer = 0;

  // Console dialogue: ask until a file of the given name exists. Ctrl-Break is the way out. A name
  // given by the caller is tested once, and the run ends when it names nothing.
  std::string_view control_file;
  exists = false;
  if (control) {
    control_file = *control;
    exists = io.exists(control_file, site(Stmt::ControlExists));
    if (!exists)
      recio::report(recio::Diagnostic::of(kNoControlFile, control_unit), site(Stmt::NoControlFile));
  }
  while (!exists) {
    control_name.fill(' ');
    recio::write(io, Io::kStdout, kPromptOut, site(Stmt::Prompt), kPrompt);
    recio::read(io, Io::kStdin, kText, site(Stmt::PromptAnswer), std::span<char>(control_name));
    // An answer longer than a prompt takes is refused whole, whatever its first 60 characters name.
    if (io.stdin_line_size() > recio::kPromptAnswer) {
      recio::write(io, Io::kStdout, kText, site(Stmt::AnswerTooLong), recio::kAnswerTooLong);
      continue;
    }
    // Positions 1 to 4 only: an answer that begins with four blanks is replaced, whatever follows.
    if (text(control_name, 4) == "    ") {
      control_name.fill(' ');
      kDefaultName.copy(control_name.data(), kDefaultName.size());
    }
    trim_c(control_name, control_length);
    exists = io.exists(text(control_name, control_length), site(Stmt::ControlExists));
    if (!exists) recio::write(io, Io::kStdout, kText, site(Stmt::NoFileMessage), kNoFile);
    control_file = text(control_name, control_length);
  }

  // The control file, sections 1 and 2: the model-file name and the output-file name. Their comment
  // blocks are not written anywhere.
  get_lun(io, control_unit);
  io.open(control_unit, control_file, "unknown", site(Stmt::ControlOpen));
  skipcmnt(io, control_unit, comment_lines, comment_count, site(Stmt::Section1Comments));
  model_name.fill(' ');
  recio::read(io, control_unit, kText, site(Stmt::ModelName), std::span<char>(model_name));
  trim_c(model_name, model_length);
  skipcmnt(io, control_unit, comment_lines, comment_count, site(Stmt::Section2Comments));
  output_name.fill(' ');
  recio::read(io, control_unit, kText, site(Stmt::OutputName), std::span<char>(output_name));
  trim_c(output_name, output_length);

  // The output file. An output entry that names the control file or the model file would overwrite an
  // input: the OPEN refuses it before anything is created or written.
  get_lun(io, output_unit);
  const std::string_view inputs_of_output[] = {control_file, text(model_name, model_length)};
  io.open(output_unit, text(output_name, output_length), "unknown", site(Stmt::OutputOpen),
          {inputs_of_output, &kOutputIsInput});

  // The comment block the last skipcmnt read (its comment_count lines), copied line by line, all 80
  // characters of each, by the WRITE statement `line`.
  auto copy_comments = [&](Stmt line) {
    for (std::string_view kept : comment_lines) {
      const Line80 padded = CommentLines::padded(kept);
      recio::write(io, output_unit, kText, site(line), text(padded, 80));
    }
  };

  // Section 3: comment block copied, first title.
  skipcmnt(io, control_unit, comment_lines, comment_count, site(Stmt::Section3Comments));
  copy_comments(Stmt::Section3Copy);
  first_title.fill(' ');
  recio::read(io, control_unit, kText, site(Stmt::FirstTitle), std::span<char>(first_title));
  trim_c(first_title, first_title_length);
  recio::write(io, output_unit, kText, site(Stmt::FirstTitleOut), text(first_title, first_title_length));

  // Section 4: comment block copied, second title.
  skipcmnt(io, control_unit, comment_lines, comment_count, site(Stmt::Section4Comments));
  copy_comments(Stmt::Section4Copy);
  second_title.fill(' ');
  recio::read(io, control_unit, kText, site(Stmt::SecondTitle), std::span<char>(second_title));
  trim_c(second_title, second_title_length);
  recio::write(io, output_unit, kText, site(Stmt::SecondTitleOut), text(second_title, second_title_length));

  // Section 5: comment block copied, the first parameter pair (an integer and a real, free-form).
  skipcmnt(io, control_unit, comment_lines, comment_count, site(Stmt::Section5Comments));
  copy_comments(Stmt::Section5Copy);
  recio::read_list(io, control_unit, site(Stmt::Pair1), pair1_integer, pair1_real);
  recio::write(io, output_unit, kPair1Out, site(Stmt::Pair1Out), pair1_integer, pair1_real);

  // Section 6: comment block copied, the second parameter (a real, free-form).
  skipcmnt(io, control_unit, comment_lines, comment_count, site(Stmt::Section6Comments));
  copy_comments(Stmt::Section6Copy);
  recio::read_list(io, control_unit, site(Stmt::Parameter2), parameter2);
  recio::write(io, output_unit, kParam2Out, site(Stmt::Parameter2Out), parameter2);

  // Section 7: comment block copied, the layer-index pair in fixed columns (written after the model
  // file's head is known).
  skipcmnt(io, control_unit, comment_lines, comment_count, site(Stmt::Section7Comments));
  copy_comments(Stmt::Section7Copy);
  recio::read(io, control_unit, kLayerIndexPair, site(Stmt::LayerIndexPair), layer_index,
              third_value_override);

  // Section 8: comment block not copied, the damping override (free-form). A Q value (above 1.0)
  // becomes 1/Q: the single-precision quotient, which IEEE division rounds to the nearest float. A NaN
  // is not greater than 1.0 and stays a NaN.
  skipcmnt(io, control_unit, comment_lines, comment_count, site(Stmt::Section8Comments));
  recio::read_list(io, control_unit, site(Stmt::DampingOverride), damping_override);
  if (damping_override > 1.0f) damping_override = 1.0f / damping_override;
  io.close(control_unit, site(Stmt::ControlClose));

  // The model file's head: record 1 passed over, the halfspace and the third value from record 2,
  // records 3 and 4 passed over, the layer count from record 5, record 6 passed over. A model name
  // that named no file when the output file was opened may name it now by another path: the OPEN
  // refuses the output file as the model too.
  get_lun(io, model_unit);
  const std::string_view output_of_model[] = {text(output_name, output_length)};
  io.open(model_unit, text(model_name, 60), "unknown", site(Stmt::ModelOpen),
          {output_of_model, &kOutputIsInput});
  recio::read_list(io, model_unit, site(Stmt::ModelLine1));
  recio::read(io, model_unit, kModelHead, site(Stmt::ModelHead), halfspace_vs, halfspace_density,
              third_value);
  skip(io, model_unit, 2, site(Stmt::ModelLines3And4));
  recio::read(io, model_unit, kLayerCountIn, site(Stmt::LayerCount), layer_count);
  skip(io, model_unit, 1, site(Stmt::ModelLine6));

  // The model section of the output file. The layer index is capped at one past the layer count
  // (I4 holds at most 9999, so the sum cannot overflow); there is no lower bound. The third-value
  // override replaces the model's value only when it is greater than 0.0 (a NaN is not).
  if (layer_index > layer_count + 1) layer_index = layer_count + 1;
  if (third_value_override > 0.0f) third_value = third_value_override;
  recio::write(io, output_unit, kLayerIndexPair, site(Stmt::LayerIndexOut), layer_index, third_value);
  recio::write(io, output_unit, kText, site(Stmt::ModelInfoOut), kModelInfo);
  recio::write(io, output_unit, kText, site(Stmt::LayersAboveOut), kLayersAbove);
  recio::write(io, output_unit, kLayerCountOut, site(Stmt::LayerCountOut), layer_count);
  recio::write(io, output_unit, kExplanation, site(Stmt::Explanation1Out), kBang, kEachLayer1, kEachLayer2);
  recio::write(io, output_unit, kExplanation, site(Stmt::Explanation2Out), kBang, kEachLayer3, kEachLayer4);

  // One layer record read, one layer line written, each statement unrolled whole with its format
  // (recio/unrolled.h). The damping override applies when it is not less
  // than 0.0 (a NaN included); otherwise the model's damping is written as read, a Q above 1.0 too.
  for (layer = 1; layer <= layer_count; ++layer) {
    recio::read<kLayerIn>(io, model_unit, site(Stmt::Layer), thickness, vs, density, damping);
    damping_written = damping_override < 0.0f ? damping : damping_override;
    recio::write<kLayerOut>(io, output_unit, site(Stmt::LayerOut), layer, thickness, vs, density,
                            damping_written);
  }
  io.close(model_unit, site(Stmt::ModelClose));

  // The halfspace, then the end of the output file.
  recio::write(io, output_unit, kHalfspaceNoteOut, site(Stmt::HalfspaceNoteOut), kBang, kHalfspaceNote);
  recio::write(io, output_unit, kHalfspaceOut, site(Stmt::HalfspaceOut), halfspace_vs, halfspace_density);
  io.close(output_unit, site(Stmt::OutputClose));
}

int run(const recio::Console& console) { return run(console, recio::native_system()); }

int run(const recio::Console& console, recio::System& sys) {
  return recio::run_program(
      console, [](Io& io) { main_program(io); }, sys);
}

}  // namespace stackgen
