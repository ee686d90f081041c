// The diagnostic that would stop the conversion, translated to its place in the user's file: the
// entry that names the file it concerns, or the line, column and field of the READ that failed.
#include <algorithm>

#include "check/finder.h"
#include "check/site_findings.h"
#include "recio/names.h"

namespace stackgen::check {

using finding::field_of;

namespace {

using stackgen::Stmt;

const Read* last_read_of(const Collected& c, Stmt statement) {
  const Read* found = nullptr;
  for (const Read& r : c.reads)
    if (r.is(statement) && r.own() && !r.records.empty()) found = &r;
  return found;
}

// The record shown under a stop, with a caret under a column (a tab shown as a blank, other control
// and non-ASCII bytes escaped, so that the caret stands under its character).
std::vector<std::string> record_and_caret(std::string_view record, std::size_t column0) {
  std::string shown(record);
  std::replace(shown.begin(), shown.end(), '\t', ' ');
  const std::size_t caret =
      site_check::escaped(std::string_view(shown).substr(0, std::min(column0, shown.size()))).size() +
      (column0 > shown.size() ? column0 - shown.size() : 0);
  return {site_check::escaped(shown), std::string(caret, ' ') + "^"};
}

// Why Windows refuses a name the run would create, after the diagnostic it gives (EINVAL).
std::string windows_refusal([[maybe_unused]] const Collected& c, [[maybe_unused]] Stmt open) {
#if defined(_WIN32)
  for (const Named& n : c.named)
    if (n.entry != nullptr && n.entry->id == open)
      if (std::string fault = recio::windows_name_fault(n.name); !fault.empty())
        return "; Windows allows no " + fault.substr(4) + " in a file name";
#endif
  return "";
}

}  // namespace

std::optional<Warning> stop_of(const Collected& c) {
  using recio::Diagnostic;
  if (!c.stop) return std::nullopt;
  const Stop& s = *c.stop;
  const recio::Diagnostic& d = s.ended.diagnostic;
  const int statement = s.ended.statements.empty() ? 0 : s.ended.statements.back();
  const StatementEntry* stopped = find_statement(statement);
  auto stopped_at = [&](Stmt id) { return stopped != nullptr && stopped->id == id; };
  const int number = d.number();
  const std::string message = site_check::escaped(d.message_lines().front()) + " (diagnostic " +
                              std::to_string(number) + ", status " + std::to_string(s.ended.status) + ")";
  std::string where =
      stopped != nullptr ? std::string(stopped->where) : "statement " + std::to_string(statement);
  // The unit the output file was opened on (none before its OPEN).
  int output_unit = recio::ConsoleIo::kStdin;
  for (const Named& n : c.named)
    if (n.entry != nullptr && n.entry->id == Stmt::OutputOpen) output_unit = n.unit;
  const bool on_output = d.unit() == output_unit && output_unit != recio::ConsoleIo::kStdin;

  // A model-file name that names a file in the control file's folder, not in the current one.
  std::string beside;
  if (!c.model_beside_control.empty()) {
    const std::string dir = c.control.substr(0, c.control.find_last_of("/\\") + 1);
    beside = " (names are taken from the current folder, not the control file's; " +
             site_check::escaped(c.model_beside_control) + " exists: run stackgen in " +
             site_check::escaped(dir) + ")";
  }

  Warning w;
  w.file = c.control;
  // At the entry of the control file that names the file the failure concerns.
  auto at_entry = [&](Stmt named_by, const std::string& text) {
    const Read* r = last_read_of(c, named_by);
    const StatementEntry& e = entry(named_by);
    w.text = std::string(e.where) + ", " + std::string(field_info(e.fields[0]).name);
    if (r != nullptr) {
      w.file = r->records[0].file;
      w.line = r->records[0].line;
      if (!r->fields.empty() && r->fields[0].stored) {
        // A blank entry's name was answered at the prompt of the OPEN that follows it: that name.
        const Stmt open = named_by == Stmt::OutputName ? Stmt::OutputOpen : Stmt::ModelOpen;
        const Named* answer = nullptr;
        for (const Named& n : c.named)
          if (n.entry != nullptr && n.entry->id == open && n.answered) answer = &n;
        if (answer != nullptr && recio::trim_blanks(r->fields[0].t).empty()) {
          w.text += " " + quoted(answer->name) + " (answered at the prompt)";
        } else {
          w.text += " " + field_value(r->fields[0]);
        }
      }
    }
    w.text += ": " + text;
  };
  const bool model_stage = stopped != nullptr && stopped->file == FileKind::Model && !on_output;
  const bool created = std::find(c.created.begin(), c.created.end(), s.file) != c.created.end();
  const bool no_file =
      number == Diagnostic::kDirectoryNumber || (s.line == 0 && number == Diagnostic::kSystemCallNumber);

  if (stopped_at(Stmt::NoControlFile) && c.control_defaulted) {
    // The command line named none: the diagnostic's "named on the command line" would be untrue.
    w.text =
        "no control file was named, and " + quoted(c.control) +
        " (the default) does not exist in this folder; name the control file after the option (diagnostic " +
        std::to_string(number) + ", status " + std::to_string(s.ended.status) + ")";
  } else if (stopped_at(Stmt::NoControlFile)) {
    w.text = message;
  } else if (stopped_at(Stmt::ControlExists)) {
    w.text = "the name is not valid for a control file: " + message;
  } else if (d.unit() == recio::ConsoleIo::kStdin) {
    at_entry(stopped_at(Stmt::ModelOpen) ? Stmt::ModelName : Stmt::OutputName,
             "the entry is blank, so the name was asked for at the console: " + message);
  } else if (on_output || stopped_at(Stmt::OutputOpen)) {
    at_entry(Stmt::OutputName, message + windows_refusal(c, Stmt::OutputOpen));
  } else if (model_stage && (stopped_at(Stmt::ModelOpen) || no_file)) {
    at_entry(Stmt::ModelName, message + windows_refusal(c, Stmt::ModelOpen));
  } else if (model_stage && s.line == 0 && number == Diagnostic::kEndOfFileNumber && created) {
    at_entry(Stmt::ModelName, "the model file does not exist" + beside +
                                  ": a run creates it empty and stops at its first line: " + message);
  } else if (s.file.empty() || no_file) {
    if (!s.file.empty()) w.file = s.file;
    w.text = where + ": " + message;
  } else {
    // A READ that failed in its record, or found none.
    w.file = s.file;
    const Read* failing = c.reads.empty() ? nullptr : &c.reads.back();
    const bool took_record = failing != nullptr && failing->statement == statement &&
                             !failing->records.empty() && failing->records.back().file == s.file &&
                             failing->records.back().line == s.line && number != Diagnostic::kEndOfFileNumber;
    if (stopped_at(Stmt::Layer)) {
      int layers = 0;
      for (const Read& r : c.reads) layers += r.is(Stmt::Layer) ? 1 : 0;
      where = "layer " + std::to_string(took_record ? layers : layers + 1);
      w.layer = took_record ? layers : layers + 1;
    }
    const Field* field = took_record && !failing->fields.empty() && !failing->fields.back().stored
                             ? &failing->fields.back()
                             : nullptr;
    if (field != nullptr) where += ", " + std::string(failing->item_name(field->item));
    // A layer line missing: the count, and the layer lines that follow it.
    const Read* count = stopped_at(Stmt::Layer) ? last_read_of(c, Stmt::LayerCount) : nullptr;
    if (number == Diagnostic::kEndOfFileNumber && count != nullptr && !count->fields.empty() &&
        count->fields[0].stored) {
      int layers = 0;
      for (const Read& r : c.reads) layers += r.is(Stmt::Layer) ? 1 : 0;
      w.line = s.line + 1;
      w.text = where + ": " +
               site_check::count_short_text(count->records[0].line, count->fields[0].i, layers, s.line + 1) +
               ": " + message;
    } else if (number == Diagnostic::kEndOfFileNumber) {
      w.line = s.line + 1;
      w.text = where + ": the file ends " +
               (s.line == 0 ? "before its first line" + beside : "after line " + std::to_string(s.line)) +
               ": " + message;
    } else {
      w.line = s.line;
      std::size_t column0 = 0;
      const std::string_view record = took_record ? std::string_view(failing->records.back().text) : "";
      // The layer gives the column of an invalid character, a quote and an asterisk; a field that its
      // editor refused begins at its own.
      if (number == Diagnostic::kInvalidCharNumber || number == Diagnostic::kCharConstantNumber ||
          number == Diagnostic::kRepeatCountNumber) {
        column0 = d.position();
      } else if (field != nullptr) {
        column0 = field->start;
      }
      w.column = column0 + 1;
      w.text = where + ": " + message;
      if (took_record) w.detail = record_and_caret(record, column0);
    }
  }
  return w;
}

}  // namespace stackgen::check
