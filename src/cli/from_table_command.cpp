#include "cli/from_table_command.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "base/exit_status.h"
#include "recio/dry_run.h"
#include "recio/names.h"
#include "recio/replace_file.h"
#include "table/columns.h"
#include "table/control_file.h"
#include "table/convert.h"
#include "table/dialect.h"
#include "table/model_writer.h"

namespace stackgen {
namespace {

using namespace table;
constexpr int kWritten = status(ExitStatus::Success), kUsage = status(ExitStatus::Usage),
              kRefused = status(ExitStatus::Refused), kIoError = status(ExitStatus::Failed);

// A table of 9999 layers of a hundred characters is about 1 MB; one far larger is no table of layers.
constexpr std::int64_t kMaxTableBytes = 64 * 1024 * 1024;

// A whole file read through the platform, at most kMaxTableBytes of it.
int read_file(recio::System& sys, const std::string& name, std::string& out, recio::FileInfo& info) {
  return recio::read_whole_file(sys, name, out, info, kMaxTableBytes);
}

struct Input {
  std::string role, name;
  recio::FileId id;
};

// Whether `target` may be replaced; "" when it may, else why not (and the status). Never an input,
// by identity, and never a file the user may not write (recio/replace_file.h).
std::string refusal(recio::System& sys, const std::string& target, const std::vector<Input>& inputs,
                    bool force, bool control, int& status) {
  recio::FileInfo info;
  recio::Identity who;
  int err = recio::identify(sys, target, who, true);
  if (err == 0 && !who.exists) {
    if (who.missing != EACCES) return "";
    err = who.missing;
  }
  if (err == 0) err = sys.stat(target.c_str(), info);
  if (err != 0) {
    status = kIoError;
    return target + ": cannot be written (" + std::strerror(err) + ")";
  }
  status = kRefused;
  for (const Input& in : inputs) {
    recio::Identity input;
    input.exists = true;
    input.id = input.opened = in.id;
    if (recio::same_file(who, input))
      return target + ": it is " + in.role + " " + in.name + "; nothing is written over it";
  }
  if (info.directory) return target + ": it is a directory";
  if (!info.regular) return target + ": it is not a regular file";
  if (int e = recio::may_write(sys, target); e != 0) {
    status = kIoError;
    return target + ": cannot be written (" + std::strerror(e) + ")";
  }
  if (force || info.size == 0) return "";
  std::string text;
  recio::FileInfo again;
  if (int e = read_file(sys, target, text, again); e != 0) {
    status = kIoError;
    return target + ": cannot be read (" + std::strerror(e) + ")";
  }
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
  return ea == ENOENT && eb == ENOENT && recio::name_key(sys, a.c_str(), ka) == 0 &&
         recio::name_key(sys, b.c_str(), kb) == 0 && ka == kb;
}

// The bytes written into a new file beside the file `target` reaches (recio/replace_file.h), synced
// and closed; what went wrong, or "".
std::string stage(recio::System& sys, const std::string& target, std::string_view bytes,
                  recio::StagedFile& staged) {
  const recio::CallError e = recio::stage_file(sys, target, bytes, staged);
  if (!e) return "";
  const std::string call = e.call == "create_new" ? "creating a new file beside it"
                           : e.call == "fsync"    ? "sync"
                                                  : std::string(e.call);
  return target + ": cannot be written (" + call + ": " + std::strerror(e.err) + ")";
}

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
  if (name.size() > 60)
    return "the name '" + name + "' is longer than the 60 characters a control file holds";
  if (name.front() == '!' || name.front() == '|')
    return "the name '" + name + "' begins with '" + name.substr(0, 1) +
           "', which a control file reads as a comment";
  if (name.front() == ' ' || name.back() == ' ')
    return "the name '" + name + "' begins or ends with a blank, which a control file drops";
  if (!recio::valid_name(name))
    return "the name '" + escaped(name) +
           "' is not one the conversion opens (a slash may not end it, nor follow a slash or a blank, and a "
           "name holds no NUL)";
  return "";
}

}  // namespace

int from_table_command(const std::vector<std::string>& args, const recio::Console& console,
                       recio::System& sys) {
  const std::vector<std::string_view> views(args.begin(), args.end());
  return run_from_table(parse_command_line(views), console, sys);
}

int run_from_table(const Command& command, const recio::Console& console, recio::System& sys) {
  bool lost = false;
  // Each line as the terminal may show it: a control character or a byte that is not UTF-8 of a name
  // the user gave (the table's, the model file's) as \xHH, as a cell's are (table/dialect.h).
  auto say = [&](recio::Handle h, const std::string& lines) {
    std::string text;
    for (std::size_t at = 0; at < lines.size();) {
      const std::size_t end = std::min(lines.find('\n', at), lines.size());
      text += escaped(std::string_view(lines).substr(at, end - at)) + (end < lines.size() ? "\n" : "");
      at = end + 1;
    }
    if (recio::write_all(sys, h, recio::console_text(text)) != 0) {
      lost = true;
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

  if (command.mode == Command::Mode::Usage) {
    say(console.err, "stackgen: " + command.error + "\nTry 'stackgen --help' for more information.\n");
    return end(kUsage);
  }
  if (command.mode == Command::Mode::Help) {
    say(console.out, from_table_usage_text());
    return end(kWritten);
  }
  const FromTableSettings& o = command.from;

  // The inputs: the table and the template, kept by identity so that nothing is written over them.
  std::vector<Input> inputs;
  std::string bytes;
  recio::FileInfo info;
  // Room for the whole table at once, not grown by doubling as it is read (at most the limit; the
  // read itself finds what is wrong with the name).
  if (sys.stat(o.table.c_str(), info) == 0 && info.regular)
    bytes.reserve(static_cast<std::size_t>(std::min<std::int64_t>(info.size, kMaxTableBytes) + 1));
  if (int err = read_file(sys, o.table, bytes, info); err != 0)
    return fail(err == EFBIG ? kRefused : kIoError,
                o.table + ": cannot be read (" +
                    (err == EFBIG ? std::string("larger than 64 MB") : std::strerror(err)) + ")");
  inputs.push_back({"the table", o.table, info.id});
  std::string template_text(kExampleControl);
  const bool with_control = !o.control.empty() || !o.control_from.empty();
  if (!o.control_from.empty()) {
    if (int err = read_file(sys, o.control_from, template_text, info); err != 0)
      return fail(err == EFBIG ? kRefused : kIoError,
                  o.control_from + ": cannot be read (" + std::strerror(err) + ")");
    inputs.push_back({"the template", o.control_from, info.id});
    // A control file is 8-bit text: a template saved as UTF-16 has its sections found but would not
    // convert.
    if (template_text.find('\0') != std::string::npos)
      return fail(kRefused, o.control_from +
                                ": it holds NUL bytes (saved as UTF-16?); a template is a control file of "
                                "8-bit text: save it as UTF-8 or ASCII");
  }

  // The table, stage by stage; a refusal at its cell.
  auto at = [&](const TableError& e) {
    std::string place = o.table;
    if (e.line > 0) place += ":" + std::to_string(e.line);
    if (e.column > 0) place += ":" + std::to_string(e.column);
    // A cell's bytes as the message quotes them: never a byte that is not UTF-8 on the terminal.
    return place + ": " + escaped(e.text) + encoding_note(e.text);
  };
  const Cells cells = split_cells(bytes, o.dialect);
  if (cells.error) return fail(kRefused, at(*cells.error));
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
    control_name = o.control.empty() ? stem_of(o.model) + ".ctl" : o.control;
    const std::string output = stem_of(control_name) + ".out";
    for (const std::string& n : {o.model, output})
      if (std::string e = entry_refusal(n); !e.empty()) return fail(kRefused, control_name + ": " + e);
    if (same_file(sys, output, o.model) || same_file(sys, control_name, o.model))
      return fail(kRefused,
                  control_name + ": the control file or its output file would be the model file " + o.model);
    if (output == control_name)
      return fail(kRefused, control_name +
                                ": the control file would be its own output file (give --control a " +
                                "name that does not end in .out)");
    // The conversion would write its output over the table or the template.
    if (recio::FileInfo out_info; sys.stat(output.c_str(), out_info) == 0)
      for (const Input& in : inputs)
        if (in.id == out_info.id)
          return fail(kRefused, control_name + ": its output file " + output + " would be " + in.role + " " +
                                    in.name + ", which the conversion would write over");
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
    std::vector<Input> kept = inputs;
    if (recio::FileInfo m; sys.stat(o.model.c_str(), m) == 0)
      kept.push_back({"the model file", o.model, m.id});
    if (std::string why = refusal(sys, control_name, kept, o.force, true, status); !why.empty())
      return fail(status, why);
  }

  // Written whole or not at all: each into a new file, then renamed over its name.
  recio::StagedFile staged_model, staged_control;
  if (std::string e = stage(sys, o.model, model.text, staged_model); !e.empty()) return fail(kIoError, e);
  if (with_control) {
    if (std::string e = stage(sys, control_name, control_bytes, staged_control); !e.empty()) {
      recio::discard_file(sys, staged_model);
      return fail(kIoError, e);
    }
  }
  if (recio::CallError e = recio::commit_file(sys, staged_model)) {
    recio::discard_file(sys, staged_control);
    return fail(kIoError, o.model + ": cannot be written (rename: " + std::strerror(e.err) + ")");
  }
  // The columns passed over, the first few by name, then how many more (a header of 10^5 empty
  // cells is one count, not a line of 800 KB).
  constexpr std::size_t kNamed = 5;
  std::string note;
  for (std::size_t i = 0; i < std::min(p.ignored.size(), kNamed); ++i)
    note += (note.empty() ? "; columns passed over: " : ", ") + escaped(p.ignored[i]);
  if (p.ignored.size() > kNamed) note += ", and " + std::to_string(p.ignored.size() - kNamed) + " more";
  say(console.out, "stackgen: " + o.model + ": " + std::to_string(p.layers.size()) + " layer" +
                       (p.layers.size() == 1 ? "" : "s") + " and the halfspace from " + o.table + " (" +
                       dialect_name(cells.dialect) + ")" + note + "\n");
  if (with_control) {
    // Another name of the model file ("./m.txt" for "m.txt") is refused now that the model file exists.
    recio::FileInfo model_info, control_info;
    if (sys.stat(o.model.c_str(), model_info) == 0 && sys.stat(control_name.c_str(), control_info) == 0 &&
        model_info.id == control_info.id) {
      recio::discard_file(sys, staged_control);
      return fail(kRefused,
                  control_name + ": it is the model file " + o.model + "; the control file is not written");
    }
    if (recio::CallError e = recio::commit_file(sys, staged_control)) {
      return fail(kIoError, control_name + ": cannot be written (rename: " + std::strerror(e.err) +
                                "); the model file " + o.model + " is written");
    }
    say(console.out,
        "stackgen: " + control_name + ": converts " + o.model + " to " + stem_of(control_name) + ".out\n");
  }
  return end(kWritten);
}

}  // namespace stackgen
