#include "recio/console.h"

#include <algorithm>

#include "recio/names.h"
#include "recio/system.h"
#if defined(_WIN32)
#include "recio/windows_names.h"
#endif

namespace recio {
// Two line ends, and a line end and a form feed, in the platform's text line ends.
#if defined(_WIN32)
constexpr std::string_view kTwoLineEnds = "\r\n\r\n";
constexpr std::string_view kLineEndFormFeed = "\r\n\f";
#else
constexpr std::string_view kTwoLineEnds = "\n\n";
constexpr std::string_view kLineEndFormFeed = "\n\f";
#endif
static_assert(kTwoLineEnds.size() == 2 * kTextLineEnd.size() && kTwoLineEnds.ends_with(kTextLineEnd));
static_assert(kLineEndFormFeed.size() == kTextLineEnd.size() + 1 &&
              kLineEndFormFeed.starts_with(kTextLineEnd));

std::string_view carriage_control(char first, bool owed, bool console) {
  switch (first) {
    case '0':
      return owed ? kTwoLineEnds : kTextLineEnd;
    case '1':
      return owed ? kLineEndFormFeed : "\f";
    case '+':
      return owed || console ? "\r" : "";
    default:
      return owed ? kTextLineEnd : console ? "\r" : "";
  }
}

std::string console_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {  // the runs between line ends, appended at once
    const std::size_t lf = std::min(text.find('\n', i), text.size());
    out.append(text.data() + i, lf - i);
    if (lf == text.size()) break;
    out += kTextLineEnd;
    i = lf + 1;
  }
  return out;
}

int write_console_text(System& sys, Handle h, std::string_view text) {
  if constexpr (kTextLineEnd == "\n") {
    return write_all(sys, h, text);
  } else {
    return write_all(sys, h, console_text(text));
  }
}

int write_standard_output(System& sys, const Console& console, std::string_view text) {
  if (write_all(sys, console.out, console_text(text)) == 0) return 0;
  const Diagnostic lost = Diagnostic::stream_error("fwrite", ConsoleIo::kStdout);
  (void)write_all(sys, console.err, console_text(lost.message_lines().front() + "\n"));
  return lost.status();
}

ConsoleIo::ConsoleIo(System& sys, const Console& streams)
    : sys_(sys),
      streams_(streams),
      out_console_(sys.is_terminal(streams.out)),
      input_(streams.input != nullptr ? *streams.input : own_input_) {}

// ---- Standard output ------------------------------------------------------------------------------

// A failure is reported at the statement, or kept for the end of the run when there is none.
void ConsoleIo::write_out(std::string_view bytes, const Site* site) {
  if (write_all(sys_, streams_.out, bytes) == 0) return;
  if (site == nullptr) {
    out_lost_ = true;
    return;
  }
  out_reported_ = true;
  report(Diagnostic::stream_error("fwrite", kStdout), *site);
}

RecordOut ConsoleIo::begin_record() {
  out_record_.clear();
  return RecordOut(out_record_);
}

void ConsoleIo::end_record(bool left_open, const Site& site) {
  // The first character of a new record chooses what precedes the rest of it; the continuation of a
  // record left open by $ is all text.
  std::string_view record = out_record_.view();
  out_bytes_.clear();
  if (out_open_) {
    out_bytes_.assign(record);
  } else {
    out_bytes_.assign(carriage_control(record.empty() ? ' ' : record.front(), out_owed_, out_console_));
    if (!record.empty()) out_bytes_.append(record.substr(1));
  }
  out_open_ = left_open;
  out_owed_ = !left_open;
  write_out(out_bytes_, &site);
}

void ConsoleIo::end_error_record() { write_error_lines({std::string(out_record_.view())}); }

void ConsoleIo::write_error_lines(const std::vector<std::string>& lines) {
  if (out_console_ && out_owed_) {
    out_owed_ = false;
    write_out(kTextLineEnd, nullptr);
  }
  std::string bytes;
  for (const std::string& l : lines) {
    bytes += l;
    bytes += kTextLineEnd;
  }
  (void)write_all(sys_, streams_.err, bytes);
}

void ConsoleIo::write_error_line(std::string_view line) {
  if (out_console_ && out_owed_) {
    out_owed_ = false;
    write_out(kTextLineEnd, nullptr);
  }
  if (write_all(sys_, streams_.err, line) == 0) (void)write_all(sys_, streams_.err, kTextLineEnd);
}

bool ConsoleIo::end_run() {
  if (out_owed_) {
    out_owed_ = false;
    write_out(kTextLineEnd, nullptr);
  }
  const bool lost = out_lost_ && !out_reported_;
  out_lost_ = false;
  return lost;
}

// ---- Standard input -------------------------------------------------------------------------------

// A line of standard input as the program keeps it. On Windows a console hands over its lines as the
// bytes of names already (the platform reads it wide); a pipe or a file brings them in the console's
// input code page, which become the same bytes here (recio/windows_names.h). Elsewhere, and for a
// line of ASCII, the bytes as they are.
void ConsoleIo::as_typed(std::string& line) {
#if defined(_WIN32)
  if (!sys_.is_terminal(streams_.in)) line = typed_name_bytes(line);
#else
  (void)line;
#endif
}

// The next character of standard input read as text: CRs removed, byte 26 the end of the input.
// -1 at the end.
int ConsoleIo::get(const Site& site) {
  for (;;) {
    if (input_.ended) return -1;
    if (input_.pos == input_.len) {
      if (input_.bytes.empty()) input_.bytes.allocate(kReadChunk);
      std::size_t got = 0;
      if (read_some(sys_, streams_.in, input_.bytes.data(), input_.bytes.size(), got) != 0)
        report(Diagnostic::stream_error("fgets", kStdin), site);
      if (got == 0) {
        input_.ended = true;
        return -1;
      }
      input_.pos = 0;
      input_.len = got;
    }
    const unsigned char c = static_cast<unsigned char>(input_.bytes.data()[input_.pos]);
    ++input_.pos;
    if (c == '\r') continue;
    if (c == 26) {
      input_.ended = true;
      return -1;
    }
    return c;
  }
}

std::string_view ConsoleIo::read_record(const Site& site) {
  in_record_.clear();
  line_size_ = 0;
  bool any = false;
  bool cut = false;  // a NUL ends the record's data; the rest of the line is dropped
  for (;;) {
    const int c = get(site);
    if (c < 0) {
      if (!any) report(Diagnostic::end_of_file(kStdin), site);
      break;
    }
    any = true;
    if (c == '\n') break;
    ++line_size_;
    if (c == 0) cut = true;
    if (!cut) in_record_ += static_cast<char>(c);
  }
  as_typed(in_record_);
  return in_record_;
}

// Written directly to standard output, not as a record, and asked again until the answer is a valid
// name. A line longer than kPromptAnswer is read to its end and refused whole: no part of it names a
// file, and none is left to be taken as the next answer.
std::string ConsoleIo::prompt_for_name(int unit, const Site& site) {
  for (;;) {
    write_out("Please enter file name" + std::string(kTextLineEnd) + " UNIT " + std::to_string(unit) + ":",
              &site);
    std::string line;
    bool any = false;
    std::size_t size = 0;
    for (;;) {
      const int c = get(site);
      if (c < 0) {
        if (!any) report(Diagnostic::end_of_file(kStdin), site);
        break;
      }
      any = true;
      if (c == '\n') break;
      if (++size <= kPromptAnswer) line += static_cast<char>(c);
    }
    if (size > kPromptAnswer) {
      write_out(console_text(std::string(kAnswerTooLong) + "\n"), &site);
      continue;
    }
    line.resize(std::min(line.size(), line.find('\0')));
    as_typed(line);
    std::string name(trim_blanks(line));
    if (streams_.unquote_names && name.size() >= 2 && name.front() == '"' && name.back() == '"')
      name = std::string(trim_blanks(std::string_view(name).substr(1, name.size() - 2)));
    if (!name.empty() && valid_name(name)) return name;
  }
}

}  // namespace recio
