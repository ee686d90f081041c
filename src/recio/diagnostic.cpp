/*
 * Turns a failing statement into numbered report text and an exception that carries it. A
 * diagnostic is a pointer to a table entry plus the values its template needs; text is made from
 * them when the lines are asked for. The normal path runs from a factory through report to
 * ended_at, which expands the template, appends the traceback and collects the statement numbers
 * before the throw. The finished lines therefore do not depend on the chain of call sites, which
 * the unwinding may destroy.
 */
#include "recio/diagnostic.h"

#include <cerrno>
#include <cstring>

namespace recio {
namespace {

using enum Severity;

// The layer's message table. 22 has two forms: a system call with its errno and text, and a stream
// call of the C library without them.
constexpr Message kEndOfFile{21, Serious, Echo::None,
                             "An endfile record was detected in a READ statement (unit={unit})."};
// {message} follows {errno} with no comma because the insert brings its own, so the sentence still
// reads correctly when the system gives no text.
constexpr Message kSystemCall{22, Serious, Echo::None,
                              "An I/O error was detected (system call={call}, errno={errno}{message}, "
                              "unit={unit})."};
constexpr Message kStreamCall{22, Serious, Echo::None,
                              "An I/O error was detected (C library={call}, unit={unit})."};
constexpr Message kOutOfMemory{24, Serious, Echo::None, kOutOfMemoryText};
constexpr Message kDirectory{72, Error, Echo::None,
                             "An I/O statement cannot be executed for a directory (unit={unit})."};
constexpr Message kOpenName{102, Error, Echo::None,
                            "The value of the FILE specifier in an OPEN statement is invalid (unit={unit})."};
constexpr Message kInquireName{103, Error, Echo::None,
                               "The value of the FILE specifier in an INQUIRE statement is invalid."};
constexpr Message kIntegerRange{
    171, Error, Echo::None,
    "Integer*1, integer*2 or integer*4 number ({field})is out of range (unit={unit})."};
constexpr Message kInvalidChar{173, Warning, Echo::Marker,
                               "Invalid decimal character {char} was detected (unit={unit})."};
constexpr Message kRealRange{176, Error, Echo::None, "Real number ({field})is out of range (unit={unit})."};
constexpr Message kCharConstant{
    182, Warning, Echo::None,
    "A LIST-DIRECTED input data item for a non-character list item is a character "
    "constant (unit={unit})."};
constexpr Message kRepeatCount{
    185, Error, Echo::Record,
    "The invalid REPEAT count was detected in LIST-DIRECTED or NAMELIST input data "
    "(unit={unit})."};

// A unit below 10 is shown as a blank and its digit, so standard input reads "unit= 5".
std::string unit_text(int unit) {
  std::string s = std::to_string(unit);
  // 5 becomes " 5", while 10 and negative numbers stay as they are.
  if (unit >= 0 && unit < 10) s.insert(s.begin(), ' ');
  return s;
}

// Changes the letters A to Z alone, whatever the locale: "1.5E99" becomes "1.5e99", and other
// bytes pass through.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

Diagnostic Diagnostic::end_of_file(int unit) { return {kEndOfFile, unit}; }

// The call name is kept as a view, not copied, so its characters must outlive the diagnostic and
// the exception that carries it; a string literal does.
Diagnostic Diagnostic::io_error(std::string_view call, int err, int unit) {
  Diagnostic d{kSystemCall, unit};
  d.call_ = call;
  d.err_ = err;
  return d;
}

Diagnostic Diagnostic::stream_error(std::string_view call, int unit) {
  Diagnostic d{kStreamCall, unit};
  d.call_ = call;
  return d;
}

Diagnostic Diagnostic::out_of_memory(int unit) { return {kOutOfMemory, unit}; }
Diagnostic Diagnostic::directory(int unit) { return {kDirectory, unit}; }
Diagnostic Diagnostic::open_name(int unit) { return {kOpenName, unit}; }
// The 0 is a filler: this template has no {unit} insert, so no unit is shown.
Diagnostic Diagnostic::inquire_name() { return {kInquireName, 0}; }

// The field is copied, so the caller's buffer may be reused once this returns.
Diagnostic Diagnostic::integer_range(int unit, std::string_view field) {
  Diagnostic d{kIntegerRange, unit};
  d.field_ = field;
  return d;
}

Diagnostic Diagnostic::invalid_character(int unit, std::string_view record, std::size_t position) {
  Diagnostic d{kInvalidChar, unit};
  d.record_ = record;
  d.position_ = position;
  return d;
}

Diagnostic Diagnostic::real_range(int unit, std::string_view field) {
  Diagnostic d{kRealRange, unit};
  d.field_ = field;
  return d;
}

// The position appears in none of the lines for this message; it is kept for callers that ask
// through position().
Diagnostic Diagnostic::char_constant(int unit, std::size_t position) {
  Diagnostic d{kCharConstant, unit};
  d.position_ = position;
  return d;
}

Diagnostic Diagnostic::repeat_count(int unit, std::string_view record, std::size_t position) {
  Diagnostic d{kRepeatCount, unit};
  d.record_ = record;
  d.position_ = position;
  return d;
}

// The diagnostic keeps the address of the message, so a temporary must not be passed if the
// diagnostic is used later.
Diagnostic Diagnostic::of(const Message& message, int unit) { return {message, unit}; }

std::vector<std::string> Diagnostic::message_lines() const {
  // The message line: the template with its inserts filled in.
  std::string line;
  std::string_view t = message_->text;
  while (!t.empty()) {
    // A match also consumes the name from the template, so the branches below need only append.
    // Inserted text goes to the output and is not scanned again: a field that contains "{unit}" is
    // shown literally.
    auto insert = [&](std::string_view name) {
      if (!t.starts_with(name)) return false;
      t.remove_prefix(name.size());
      return true;
    };
    if (insert("{unit}")) {
      line += unit_text(unit_);
    } else if (insert("{field}")) {
      line += lower(field_);  // letters A to Z in lower case, everything else unchanged
    } else if (insert("{char}")) {
      // The offending character is never a padding blank (a blank is allowed everywhere in a field),
      // so it lies within the record.
      line += position_ < record_.size() ? record_[position_] : ' ';
    } else if (insert("{call}")) {
      line += call_;
    } else if (insert("{errno}")) {
      line += std::to_string(err_);
    } else if (insert("{message}")) {
      const std::string text = error_text(err_);
      if (!text.empty()) line += ", system message=\"" + lower(text) + "\"";
    } else {
      // Anything that is not a known insert is copied one character at a time, which also
      // guarantees that the loop ends.
      line += t.front();
      t.remove_prefix(1);
    }
  }

  std::vector<std::string> lines{line};
  switch (message_->echo) {
    case Echo::None:
      break;
    case Echo::Record:
      lines.push_back(record_);
      break;
    case Echo::Marker:
      lines.push_back("(the relative position causing an error in a record = " + std::to_string(position_) +
                      " )");
      lines.push_back(record_);
      // The position counts the characters before the offending one, so that many blanks put the
      // "?" right under it: position 2 in "12x4" gives two blanks, then "?" below the x.
      lines.push_back(std::string(position_, ' ') + "?");
      break;
  }
  return lines;
}

std::string error_text(int err) {
#if defined(_WIN32)
  if (err == ETXTBSY) return "Another program has the file open";
#endif
  const char* text = std::strerror(err);
  return text != nullptr ? text : "";
}

// Walks from the failing statement outwards, ending at the site with no caller. The procedures
// must be set and their pads not negative, since the cast to an unsigned size would make a
// negative pad a huge length.
std::vector<std::string> traceback(const Site& site) {
  std::vector<std::string> lines;
  lines.push_back(" Error occurs at or near line " + std::to_string(site.line) + " of " +
                  std::string(site.proc->name) +
                  std::string(static_cast<std::size_t>(site.proc->error_pad), ' '));
  for (const Site* s = site.caller; s != nullptr; s = s->caller) {
    lines.push_back(" Called from or near line " + std::to_string(s->line) + " of " +
                    std::string(s->proc->name) +
                    std::string(static_cast<std::size_t>(s->proc->called_pad), ' '));
  }
  return lines;
}

std::vector<std::string> Diagnostic::lines(const Site& site) const {
  std::vector<std::string> all = message_lines();
  for (std::string& l : traceback(site)) all.push_back(std::move(l));
  return all;
}

std::string Ended::text() const {
  std::string t;
  for (const std::string& l : lines) t += l + '\n';
  return t;
}

Ended ended_at(const Diagnostic& d, const Site& site) {
  std::vector<int> statements;
  for (const Site* s = &site; s != nullptr; s = s->caller) statements.push_back(s->line);
  return Ended{d, d.lines(site), d.status(), std::move(statements)};
}

// Severity is not tested here: a Warning unwinds the run just as a Serious diagnostic does, and
// differs in the exit status, 4 against 12.
void report(const Diagnostic& d, const Site& site) { throw ended_at(d, site); }

}  // namespace recio
