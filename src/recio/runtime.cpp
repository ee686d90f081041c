/*
 * Turns a failing statement's diagnostic into finished text and an exit status, and frames the run
 * that catches it. A statement calls report, which formats the message, any record lines and the
 * traceback, then throws Ended; run_program catches it, writes the text line by line to standard
 * error and ends the run through the same Io. Message wording and severity come from one table
 * searched by number, except the I/O error, whose line is assembled from the failing call.
 */
#include "recio/runtime.h"

#include <cfenv>
#include <cstring>

#include "recio/units.h"

namespace recio {
namespace {

struct Message {
  int number;
  char severity;
  std::string_view text;  // {unit}, {field} and {char} stand for the inserts
};

// The I/O error has no row here, so message_line and severity each test for it before searching. A
// new number needs a row, or it gets the generic line and status 16.
constexpr Message kMessages[] = {
    {kEndOfFile, 'S', "An endfile record was detected in a READ statement (unit={unit})."},
    {kDirectory, 'E', "An I/O statement cannot be executed for a directory (unit={unit})."},
    {kOpenName, 'E', "The value of the FILE specifier in an OPEN statement is invalid (unit={unit})."},
    {kInquireName, 'E', "The value of the FILE specifier in an INQUIRE statement is invalid."},
    {kIntegerRange, 'E', "Integer*1, integer*2 or integer*4 number ({field})is out of range (unit={unit})."},
    {kInvalidChar, 'W', "Invalid decimal character {char} was detected (unit={unit})."},
    {kRealRange, 'E', "Real number ({field})is out of range (unit={unit})."},
    {kCharConstant, 'W',
     "A LIST-DIRECTED input data item for a non-character list item is a character constant (unit={unit})."},
    {kRepeatCount, 'E',
     "The invalid REPEAT count was detected in LIST-DIRECTED or NAMELIST input data (unit={unit})."},
    {kOutputIsInput, 'E',
     "The output file named in the control file is one of its input files (unit={unit})."},
};

int status_of(char severity) {
  switch (severity) {
    case 'W':
      return 4;
    case 'E':
      return 8;
    case 'S':
      return 12;
    default:
      return 16;
  }
}

// A unit below 10 is shown as a blank and its digit, so standard input reads "unit= 5".
std::string unit_text(int unit) {
  std::string s = std::to_string(unit);
  if (unit >= 0 && unit < 10) s.insert(s.begin(), ' ');
  return s;
}

// Only A to Z change; other bytes pass through as they are, whatever the locale.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Diagnostic 22: a system call with its errno and message text, or a C library stream call.
std::string io_error_line(const Diagnostic& d) {
  std::string line = "An I/O error was detected (";
  // A stream failure shows no errno, so d.err is not read on this branch.
  if (d.stream) {
    line += "C library=";
    line += d.call;
  } else {
    line += "system call=";
    line += d.call;
    line += ", errno=" + std::to_string(d.err);
    const char* text = std::strerror(d.err);
    if (text != nullptr && *text != '\0') line += ", system message=\"" + lower(text) + "\"";
  }
  return line + ", unit=" + unit_text(d.unit) + ").";
}

std::string message_line(const Diagnostic& d) {
  if (d.number == kIoError) return io_error_line(d);
  for (const Message& m : kMessages) {
    if (m.number != d.number) continue;
    std::string line;
    std::string_view t = m.text;
    // Inserts go straight to the output and are not scanned again, so a field that itself contains
    // "{unit}" is shown literally. Each remove_prefix count is the length of its placeholder.
    while (!t.empty()) {
      if (t.starts_with("{unit}")) {
        line += unit_text(d.unit);
        t.remove_prefix(6);
      } else if (t.starts_with("{field}")) {
        line += lower(d.field);
        t.remove_prefix(7);
      } else if (t.starts_with("{char}")) {
        line += d.ch;
        t.remove_prefix(6);
      } else {
        line += t.front();
        t.remove_prefix(1);
      }
    }
    return line;
  }
  return "Diagnostic " + std::to_string(d.number) + " (unit=" + unit_text(d.unit) + ").";
}

}  // namespace

int severity(int number) {
  if (number == kIoError) return status_of('S');
  for (const Message& m : kMessages)
    if (m.number == number) return status_of(m.severity);
  return status_of('U');
}

std::string diagnostic_text(const Diagnostic& d, const Site& site) {
  std::string text = message_line(d) + '\n';
  if (d.number == kInvalidChar) {
    text += "(the relative position causing an error in a record = " + std::to_string(d.pos) + " )\n";
    text += d.record + '\n';
    // With pos = 3, three blanks precede the mark, which puts it under the fourth character of the
    // record above. pos must not be negative, since the cast would make it a huge count.
    text += std::string(static_cast<std::size_t>(d.pos), ' ') + "?\n";
  } else if (d.number == kRepeatCount) {
    text += d.record + '\n';
  }
  text += " Error occurs at or near line " + std::to_string(site.line) + " of ";
  text += site.proc->name;
  text += std::string(static_cast<std::size_t>(site.proc->error_pad), ' ') + '\n';
  // Walks outward from the innermost call; the outermost site has a null caller, which ends the
  // loop.
  for (const Site* s = site.caller; s != nullptr; s = s->caller) {
    text += " Called from or near line " + std::to_string(s->line) + " of ";
    text += s->proc->name;
    text += std::string(static_cast<std::size_t>(s->proc->called_pad), ' ') + '\n';
  }
  return text;
}

void report(const Diagnostic& d, const Site& site) {
  // The text is complete before the throw, so the handler needs no Site or Diagnostic once the
  // stack unwinds.
  throw Ended{diagnostic_text(d, site), severity(d.number)};
}

int run_program(const Console& console, Program program) {
  // Every floating-point exception masked, results rounded to nearest. Intermediate results are
  // doubles because the build uses SSE2 arithmetic without contraction.
  std::fesetenv(FE_DFL_ENV);
  Io io(console);
  int status = 0;
  try {
    program(io);
  } catch (const Ended& e) {
    std::string_view text = e.text;
    while (!text.empty()) {
      // For "a\nb" the passes write "a", then "b": with no newline left, substr takes the rest and
      // the whole remainder is removed, ending the loop.
      std::size_t nl = text.find('\n');
      io.write_stderr_line(text.substr(0, nl));
      text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    }
    status = e.status;
  }
  // A diagnostic has already been reported when the closing of the remaining units fails after it;
  // at a normal end the program has closed its files itself.
  io.end_run();
  return status;
}

}  // namespace recio
