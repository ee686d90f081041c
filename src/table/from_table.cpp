/*
 * Runs the conversion of a layer table into a model file and, when asked, a control file that
 * names it. parse_options fills an Options, read_file loads the table, and split_cells,
 * read_columns, convert and model_text then work in that order, each on the result of those before
 * it; the first error ends the run with a message that gives its place in the table. Only after
 * that are the target names checked against the inputs, each other and what already exists. The
 * new contents are first staged beside their targets and then renamed over them, the model before
 * the control file, so a failure before the first rename leaves the old files as they were.
 */
#include "table/from_table.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

#include "recio/dry_run.h"
#include "recio/file_unit.h"
#include "recio/input_edit.h"
#include "recio/replace_file.h"
#include "table/columns.h"
#include "table/control_file.h"
#include "table/convert.h"
#include "table/dialect.h"
#include "table/model_writer.h"

namespace table {
namespace {

// Exit statuses. kRefused is for input or a target the command will not accept, kIoError for a
// call that failed or a message that could not be written.
constexpr int kWritten = 0, kUsage = 2, kRefused = 8, kIoError = 12;
// A table of 9999 layers of a hundred characters is about 1 MB; one far larger is no table of layers.
constexpr std::int64_t kMaxTableBytes = 64 * 1024 * 1024;

// Empty strings mean "not given": parse_options refuses empty values and empty file names, so the
// code after it can test control and control_from with empty().
struct Options {
  std::string table, model;
  UnitChoice units;
  HalfspaceChoice halfspace;
  double third_value = 0;
  DialectChoice dialect;
  bool force = false, help = false;
  std::string control, control_from;
};

// Reads an option's number with a decimal point whatever --decimal says, since that option is
// about the table. `half_unit` is written only when the text parses: "2.50" gives 0.005, "2500"
// gives 0.
std::optional<double> plain_number(std::string_view s, double* half_unit = nullptr) {
  const std::optional<Number> n = parse_number(s, '.');
  if (n && half_unit) *half_unit = n->half_unit;
  return n ? std::optional<double>(n->value) : std::nullopt;
}

// The options, or the text of a usage error.
std::optional<std::string> parse_options(const std::vector<std::string>& args, Options& o) {
  std::vector<std::string> files;
  // After "--" every argument is a file name, even one that begins with "-". Only the first
  // kFromTableOption is skipped; a second one falls through to the unknown options.
  bool files_only = false, seen_from_table = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" counts as a file name. So does an empty argument, which is refused further down
    // once both names are known.
    if (files_only || a == "-" || !a.starts_with("-")) {
      files.push_back(a);
      continue;
    }
    if (a == "--") {
      files_only = true;
      continue;
    }
    if (a == kFromTableOption && !seen_from_table) {
      seen_from_table = true;
      continue;
    }
    // Parsing goes on after --help, so a bad option beside it is still a usage error; only the
    // count of files is not checked then.
    if (a == "--help") {
      o.help = true;
      continue;
    }
    if (a == "--force") {
      o.force = true;
      continue;
    }
    // The options with a value: "--opt value" or "--opt=value".
    std::string name = a, value;
    // Split at the first '=' only, so that a value may hold more of them: "--units=KEY=UNIT" gives
    // the name "--units" and the value "KEY=UNIT". An option without a value, written as
    // "--force=x", is not in the list below and ends as unknown.
    const std::size_t eq = a.find('=');
    if (eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
    }
    static constexpr std::string_view kWithValue[] = {
        "--units", "--halfspace", "--third-value", "--delimiter", "--decimal", "--control", "--control-from"};
    bool known = false;
    for (std::string_view k : kWithValue) known = known || name == k;
    if (!known) return "unknown option '" + a + "' with --from-table";
    if (eq == std::string::npos) {
      if (i + 1 == args.size()) return "option '" + name + "' needs a value";
      // The next argument is the value whatever it begins with, so "--third-value -1" works.
      value = args[++i];
    }
    if (value.empty()) return "option '" + name + "' needs a value";
    if (name == "--units") {
      if (auto e = parse_unit_choice(value, o.units)) return "--units: " + *e;
    } else if (name == "--halfspace") {
      // The first comma divides the pair: "2500,2400" is Vs 2500 and density 2400. A decimal comma
      // cannot slip through: "2500,5,2400" leaves "5,2400" for the density, which is no number
      // with a decimal point.
      const std::size_t comma = value.find(',');
      double hv = 0, hd = 0;
      auto vs = comma == std::string::npos ? std::nullopt : plain_number(value.substr(0, comma), &hv);
      auto rho = comma == std::string::npos ? std::nullopt : plain_number(value.substr(comma + 1), &hd);
      if (!vs || !rho)
        return "--halfspace takes VS,DENSITY, two numbers with decimal points (for example 2500,2400)";
      // Only the value and its half unit are carried over; the digit count stays 0, which in a
      // Number means that the significant digits are not known.
      o.halfspace = HalfspaceChoice{true, Number{*vs, hv}, Number{*rho, hd}};
    } else if (name == "--third-value") {
      auto v = plain_number(value);
      if (!v) return "--third-value takes a number (for example 30.0)";
      o.third_value = *v;
    } else if (name == "--delimiter") {
      if (value == ",")
        o.dialect.delimiter = ',';
      else if (value == ";")
        o.dialect.delimiter = ';';
      else if (value == "tab" || value == "\\t" || value == "\t")
        o.dialect.delimiter = '\t';
      else
        return "--delimiter takes ',', ';' or 'tab'";
    } else if (name == "--decimal") {
      if (value == "." || value == ",")
        o.dialect.decimal = value[0];
      else
        return "--decimal takes '.' or ','";
    } else if (name == "--control") {
      o.control = value;
    } else {
      o.control_from = value;
    }
  }
  // Help wins over the file count, so "--from-table --help" needs no names.
  if (o.help) return std::nullopt;
  if (files.size() != 2) return "--from-table takes a table and a model file: --from-table TABLE MODEL";
  o.table = files[0];
  o.model = files[1];
  if (o.table.empty() || o.model.empty()) return "--from-table: a file name is empty";
  return std::nullopt;
}

// A whole file read through the platform.
int read_file(recio::System& sys, const std::string& name, std::string& out, recio::FileInfo& info) {
  // Returns 0 or an errno value. The bytes are appended to `out`, so the caller passes it empty;
  // `info` describes the name as it was before the file was opened, and its id is what later keeps
  // the file from being overwritten.
  if (int err = sys.stat(name.c_str(), info); err != 0) return err;
  if (info.directory) return EISDIR;
  recio::Handle h = recio::kNoHandle;
  if (int err = sys.open(name.c_str(), recio::Access::ReadOnly, h); err != 0) return err;
  int err = 0;
  char buf[64 * 1024];
  for (;;) {
    std::size_t got = 0;
    err = recio::read_some(sys, h, buf, sizeof buf, got);
    if (err != 0 || got == 0) break;
    out.append(buf, got);
    // Counted from the bytes read, not from the size stat reported, so a file that grows or has no
    // true size is stopped as well. `out` passes the limit by at most one buffer.
    if (static_cast<std::int64_t>(out.size()) > kMaxTableBytes) {
      err = EFBIG;
      break;
    }
  }
  // Reached after a failed read too, so the handle is released either way. The read's error takes
  // precedence; an error of the close counts only when the read went well.
  const int closed = sys.close(h);
  return err != 0 ? err : closed;
}

// The lines are views of `text`, which must outlive them. "a\r\nb\nc\rd\ne" gives a, b, c and e:
// the d between the lone CR and the next LF is dropped. A final LF adds no empty line, while an
// empty line in between is kept, so indexes stay record numbers.
void lines_of_model(std::string_view text, std::vector<std::string_view>& lines) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t e = text.find_first_of("\r\n", i);
    if (e == std::string_view::npos) e = text.size();
    lines.push_back(text.substr(i, e - i));
    // CR LF, LF, or a lone CR and whatever follows it up to the LF (as a unit delimits records).
    std::size_t lf = text.find('\n', e);
    i = lf == std::string_view::npos ? text.size() : lf + 1;
  }
}

// A field of a record, blanks beyond the record's end.
std::string field_of(std::string_view record, std::size_t start, std::size_t width) {
  // `start` counts from 0. The result has the full width even for a short record: start 1 and
  // width 3 of "ab" give "b" and two blanks.
  std::string f(width, ' ');
  for (std::size_t k = 0; k < width && start + k < record.size(); ++k) f[k] = record[start + k];
  return f;
}

// A file that must not be overwritten. The id decides, so another path or a link to the same file
// is caught too; role and name only word the message.
struct Input {
  std::string role, name;
  recio::FileId id;
};

// Whether `target` may be replaced; "" when it may, else why not (and the status).
std::string refusal(recio::System& sys, const std::string& target, const std::vector<Input>& inputs,
                    bool force, bool control, int& status) {
  // `status` has a meaning only when a text is returned; it may have been set on the way to an
  // empty one.
  recio::FileInfo info;
  const int err = sys.stat(target.c_str(), info);
  if (err != 0) {
    // A name that reaches nothing is free to be created. EACCES is kept out of this because a file
    // may well stand there that cannot be looked at.
    if (recio::names_nothing(err) && err != EACCES) return "";
    status = kIoError;
    return target + ": cannot be written (" + std::strerror(err) + ")";
  }
  status = kRefused;
  // Comes before the test of `force`, as do the tests for directories and other non-regular files,
  // so --force overrides none of them.
  for (const Input& in : inputs)
    if (in.id == info.id)
      return target + ": it is " + in.role + " " + in.name + "; nothing is written over it";
  if (info.directory) return target + ": it is a directory";
  if (!info.regular) return target + ": it is not a regular file";
  // An empty file holds nothing to lose and is replaced without --force.
  if (force || info.size == 0) return "";
  std::string text;
  recio::FileInfo again;
  if (int e = read_file(sys, target, text, again); e != 0) {
    status = kIoError;
    return target + ": cannot be read (" + std::strerror(e) + ")";
  }
  // Judged by content, not by extension, so a second run replaces its own earlier output without
  // --force. A target above the size limit never gets here: read_file returns EFBIG and it is
  // reported as unreadable.
  if (control ? is_control_file(text) : is_model_file(text)) return "";
  return target + ": it exists and is not a " + std::string(control ? "control" : "model") +
         " file; give --force to replace it";
}

// Whether two names of files to be written name one file, before either is written: by identity
// where both exist, by their folder and last part where neither does (in either letter case on
// Windows: "m.txt" and "M.TXT", also "./m.txt"); one that exists and one that does not are two.
bool same_file(recio::System& sys, const std::string& a, const std::string& b) {
  if (a == b) return true;
  recio::FileInfo ia, ib;
  const int ea = sys.stat(a.c_str(), ia), eb = sys.stat(b.c_str(), ib);
  if (ea == 0 && eb == 0) return ia.id == ib.id;
  recio::NameKey ka, kb;
  // Any other outcome counts as two files, also when stat fails with something else than ENOENT or
  // a key cannot be made. For the control file, from_table_command compares identities again once
  // the model file exists.
  return ea == ENOENT && eb == ENOENT && recio::name_key(sys, a.c_str(), ka) == 0 &&
         recio::name_key(sys, b.c_str(), kb) == 0 && ka == kb;
}

// The bytes written into a new file beside the file `target` reaches (recio/replace_file.h), synced
// and closed; what went wrong, or "".
std::string stage(recio::System& sys, const std::string& target, std::string_view bytes,
                  recio::StagedFile& staged) {
  // Leaves the target itself untouched; only commit_file puts the new bytes under its name.
  const recio::CallError e = recio::stage_file(sys, target, bytes, staged);
  if (!e) return "";
  const std::string call = e.call == "create_new" ? "creating a new file beside it"
                           : e.call == "fsync"    ? "sync"
                                                  : std::string(e.call);
  return target + ": cannot be written (" + call + ": " + std::strerror(e.err) + ")";
}

// Drops the last extension of the last path part: "runs/m.txt" gives "runs/m". A dot in a folder
// ("a.b/m") or at the start of the last part ("runs/.m") is no extension, and the name comes back
// whole.
std::string stem_of(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == 0 ||
      (slash != std::string::npos && dot == slash + 1))
    return name;
  return name.substr(0, dot);
}

// A name as a control file's entry takes it: at most 60 characters, no leading '!' or '|', no blank
// at either end.
std::string entry_refusal(const std::string& name) {
  // The size is in bytes, so a letter of two bytes in UTF-8 counts twice. front() and back() below
  // need a non-empty name: the model name was checked in parse_options, and the output name ends
  // in ".out".
  if (name.size() > 60)
    return "the name '" + name + "' is longer than the 60 characters a control file holds";
  if (name.front() == '!' || name.front() == '|')
    return "the name '" + name + "' begins with '" + name.substr(0, 1) +
           "', which a control file reads as a comment";
  if (name.front() == ' ' || name.back() == ' ')
    return "the name '" + name + "' begins or ends with a blank, which a control file drops";
  return "";
}

}  // namespace

// Tests the layout, not the values: three reals in the second record, a layer count in the fifth,
// and four reals in each layer record from the seventh on. With a count of 3 the text needs at
// least 9 lines, and indexes 6, 7 and 8 are read.
bool is_model_file(std::string_view text) {
  std::vector<std::string_view> lines;
  lines_of_model(text, lines);
  if (lines.size() < 5) return false;
  float r = 0;
  std::int32_t n = 0;
  // `col` counts from 1, hence the subtraction for field_of. Only the reader's code matters; the
  // value left in `r` is not used.
  const auto real = [&](std::string_view rec, std::size_t col, std::size_t w, int d) {
    return recio::read_real(field_of(rec, col - 1, w), d, r).code == recio::kStored;
  };
  if (!real(lines[1], 23, 10, 3) || !real(lines[1], 34, 10, 3) || !real(lines[1], 81, 6, 1)) return false;
  // Here the start is already counted from 0: columns 34 to 37. A negative count has to be refused
  // before the casts below, which would turn it into a huge unsigned number.
  if (recio::read_integer(field_of(lines[4], 33, 4), n).code != recio::kStored || n < 0) return false;
  if (lines.size() < 6 + static_cast<std::size_t>(n)) return false;
  for (std::size_t i = 6; i < 6 + static_cast<std::size_t>(n); ++i)
    for (std::size_t col : {68, 79, 90, 101})
      if (!real(lines[i], col, 10, 3)) return false;
  return true;
}

std::string from_table_usage() {
  return "       stackgen --from-table TABLE MODEL [--units KEY=UNIT,...] [--halfspace VS,DENSITY]\n"
         "                [--third-value X] [--delimiter ,|;|tab] [--decimal .|,] [--force]\n"
         "                [--control FILE.ctl] [--control-from TEMPLATE.ctl]\n"
         "                                   write the model file MODEL from a table (CSV, semicolon\n"
         "                                   CSV with decimal commas, or TSV) with a header row naming\n"
         "                                   thickness or depths, Vs, density or unit weight, damping\n"
         "                                   and their units; --control also writes a control file\n";
}

int from_table_command(const std::vector<std::string>& args, const recio::Console& console,
                       recio::System& sys) {
  // Set once any message could not be written; `end` then turns whatever status was due into
  // kIoError, so a caller never sees success for output that was lost.
  bool lost = false;
  auto say = [&](recio::Handle h, const std::string& text) {
    if (recio::write_all(sys, h, recio::console_text(text)) != 0) {
      lost = true;
      // The notice goes straight to standard error, its own result ignored: if that fails as well,
      // there is nowhere left to report it.
      if (h == console.out)
        (void)recio::write_all(sys, console.err,
                               recio::console_text("stackgen: standard output: cannot be written\n"));
    }
  };
  auto end = [&](int status) { return lost ? kIoError : status; };
  auto fail = [&](int status, const std::string& text) {
    say(console.err, "stackgen: " + text + "\n");
    return end(status);
  };

  Options o;
  if (std::optional<std::string> usage = parse_options(args, o)) {
    say(console.err, "stackgen: " + *usage + "\nTry 'stackgen --help' for more information.\n");
    return end(kUsage);
  }
  if (o.help) {
    // The usage text starts with seven blanks; "usage:" takes the place of six of them, so that
    // the lines still align.
    say(console.out, "usage:" + from_table_usage().substr(6));
    return end(kWritten);
  }

  // The inputs: the table and the template, kept by identity so that nothing is written over them.
  std::vector<Input> inputs;
  // The cells are views of this string, so it must stay unchanged and alive through all the stages
  // below.
  std::string bytes;
  recio::FileInfo info;
  // EFBIG comes from read_file's own limit: the file could be read but is not accepted, hence
  // kRefused and a text of its own.
  if (int err = read_file(sys, o.table, bytes, info); err != 0)
    return fail(err == EFBIG ? kRefused : kIoError,
                o.table + ": cannot be read (" +
                    (err == EFBIG ? std::string("larger than 64 MB") : std::strerror(err)) + ")");
  inputs.push_back({"the table", o.table, info.id});
  std::string template_text(kExampleControl);
  // Either option asks for a control file. With --control-from alone its name is derived from the
  // model's.
  const bool with_control = !o.control.empty() || !o.control_from.empty();
  if (!o.control_from.empty()) {
    // read_file appends, so the built-in example has to go first.
    template_text.clear();
    if (int err = read_file(sys, o.control_from, template_text, info); err != 0)
      return fail(err == EFBIG ? kRefused : kIoError,
                  o.control_from + ": cannot be read (" + std::strerror(err) + ")");
    inputs.push_back({"the template", o.control_from, info.id});
  }

  // The table, stage by stage; a refusal at its cell.
  auto at = [&](const TableError& e) {
    // Builds "TABLE:3:7: text", leaving out a line or column that is 0. encoding_note gets the raw
    // text, because escaped has already replaced the very bytes it looks for.
    std::string place = o.table;
    if (e.line > 0) place += ":" + std::to_string(e.line);
    if (e.column > 0) place += ":" + std::to_string(e.column);
    // A cell's bytes as the message quotes them: never a byte that is not UTF-8 on the terminal.
    return place + ": " + escaped(e.text) + encoding_note(e.text);
  };
  const Cells cells = split_cells(bytes, o.dialect);
  if (cells.error) return fail(kRefused, at(*cells.error));
  // Detection gives a comma table the decimal point, so the two can be equal only when --decimal
  // or --delimiter was given. It is tested after split_cells because the delimiter may be known
  // only then.
  if (cells.dialect.decimal == cells.dialect.delimiter)
    return fail(kRefused, o.table +
                              ": a table separated by commas cannot have decimal commas; give --delimiter "
                              "for its delimiter, or --decimal .");
  const Columns columns = read_columns(cells.rows, cells.dialect.decimal, o.units);
  if (columns.error) return fail(kRefused, at(*columns.error));
  const Conversion conversion = convert(cells.rows, columns, cells.dialect, o.halfspace);
  if (conversion.error) return fail(kRefused, at(*conversion.error));
  const Profile& p = conversion.profile;
  const ModelText model = model_text(p, o.table + ", " + dialect_name(cells.dialect), o.third_value);
  if (model.error) return fail(kRefused, at(*model.error));

  // The control file, when asked for.
  std::string control_name, control_bytes;
  if (with_control) {
    // For the model "runs/m.txt" the control file is "runs/m.ctl" and its output "runs/m.out";
    // with --control the output follows that name instead.
    control_name = o.control.empty() ? stem_of(o.model) + ".ctl" : o.control;
    const std::string output = stem_of(control_name) + ".out";
    // These two names become entries inside the control file and must fit its rules; the control
    // file's own name is not an entry.
    for (const std::string& n : {o.model, output})
      if (std::string e = entry_refusal(n); !e.empty()) return fail(kRefused, control_name + ": " + e);
    // The model "m.out" would be the output of "m.ctl", and the model "m.ctl" would be the control
    // file itself. Both are caught here, before anything is written, even when none of the files
    // exists yet.
    if (same_file(sys, output, o.model) || same_file(sys, control_name, o.model))
      return fail(kRefused,
                  control_name + ": the control file or its output file would be the model file " + o.model);
    // Set only for the built-in example; with a template of the user's, control_text is given no
    // titles. The first one is cut to 80 bytes.
    std::optional<std::pair<std::string, std::string>> titles;
    if (o.control_from.empty()) {
      const char* damping = p.damping == Unit::Q ? "Q" : p.damping == Unit::ModelQ ? "1/Q or Q" : "1/Q";
      titles = std::pair{("Model from " + o.table).substr(0, 80),
                         std::string("Vs in km/s, density in g/cm3, damping as ") + damping};
    }
    ControlText c = control_text(template_text, o.model, output, titles);
    if (!c.error.empty())
      return fail(kRefused, o.control_from + ": " + c.error +
                                "; --control-from names a control file whose sections the new one keeps");
    control_bytes = std::move(c.text);
  }

  // The targets: never an input, never each other, never a file that is not one of their kind
  // without --force.
  int status = 0;
  if (std::string why = refusal(sys, o.model, inputs, o.force, false, status); !why.empty())
    return fail(status, why);
  if (with_control) {
    // An existing model file joins the protected ones, so the control file cannot replace it under
    // another name, even with --force. A model file that does not exist yet has no identity to
    // compare; that case is settled after its rename.
    std::vector<Input> kept = inputs;
    if (recio::FileInfo m; sys.stat(o.model.c_str(), m) == 0)
      kept.push_back({"the model file", o.model, m.id});
    if (std::string why = refusal(sys, control_name, kept, o.force, true, status); !why.empty())
      return fail(status, why);
  }

  // Written whole or not at all: each into a new file, then renamed over its name.
  recio::StagedFile staged_model, staged_control;
  // Both files are staged before either is renamed, so a full disk or a folder without write
  // permission shows up while both old files are still in place.
  if (std::string e = stage(sys, o.model, model.text, staged_model); !e.empty()) return fail(kIoError, e);
  if (with_control) {
    if (std::string e = stage(sys, control_name, control_bytes, staged_control); !e.empty()) {
      // Without this the finished new file of the model would be left lying beside its target.
      recio::discard_file(sys, staged_model);
      return fail(kIoError, e);
    }
  }
  if (recio::CallError e = recio::commit_file(sys, staged_model)) {
    // Runs without a control file too, when staged_control is still as it was constructed.
    recio::discard_file(sys, staged_control);
    return fail(kIoError, o.model + ": cannot be written (rename: " + std::strerror(e.err) + ")");
  }
  std::string note;
  // Builds "; columns passed over: A, B" from the headers, and nothing when there are none. They
  // are bytes of the table, hence escaped.
  for (const std::string& h : p.ignored)
    note += (note.empty() ? "; columns passed over: " : ", ") + escaped(h);
  say(console.out, "stackgen: " + o.model + ": " + std::to_string(p.layers.size()) + " layer" +
                       (p.layers.size() == 1 ? "" : "s") + " and the halfspace from " + o.table + " (" +
                       dialect_name(cells.dialect) + ")" + note + "\n");
  if (with_control) {
    // Another name of the model file ("./m.txt" for "m.txt") is refused now that the model file exists.
    recio::FileInfo model_info, control_info;
    if (sys.stat(o.model.c_str(), model_info) == 0 && sys.stat(control_name.c_str(), control_info) == 0 &&
        model_info.id == control_info.id) {
      // The model file is already in place and stays; only the new control file is thrown away,
      // and the status is still a refusal.
      recio::discard_file(sys, staged_control);
      return fail(kRefused,
                  control_name + ": it is the model file " + o.model + "; the control file is not written");
    }
    // The first rename is not undone, so the message says that the model file is there. Each file
    // is replaced whole, but the two are not replaced as one.
    if (recio::CallError e = recio::commit_file(sys, staged_control)) {
      return fail(kIoError, control_name + ": cannot be written (rename: " + std::strerror(e.err) +
                                "); the model file " + o.model + " is written");
    }
    say(console.out,
        "stackgen: " + control_name + ": converts " + o.model + " to " + stem_of(control_name) + ".out\n");
  }
  // Both files may be in place and the status still be kIoError, when a line above could not be
  // printed.
  return end(kWritten);
}

}  // namespace table
