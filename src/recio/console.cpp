#include "recio/console.h"

#include <algorithm>

#include "recio/names.h"
#include "recio/system.h"

namespace recio {
namespace {

constexpr std::size_t kPromptAnswer = 255;  // characters of a file-name answer read at most

}  // namespace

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
  for (char c : text) {
    if (c == '\n') {
      out += kTextLineEnd;
    } else {
      out += c;
    }
  }
  return out;
}

ConsoleIo::ConsoleIo(System& sys, const Console& streams)
    : sys_(sys),
      streams_(streams),
      out_console_(sys.is_terminal(streams.out)),
      input_(streams.input != nullptr ? *streams.input : own_input_) {}

// ---- Standard output ------------------------------------------------------------------------------

void ConsoleIo::write_out(std::string_view bytes, const Site* site) {
  if (write_all(sys_, streams_.out, bytes) != 0 && site != nullptr)
    report(Diagnostic::stream_error("fwrite", kStdout), *site);
}

RecordOut ConsoleIo::begin_record() {
  out_record_.clear();
  return RecordOut(out_record_);
}

void ConsoleIo::end_record(bool left_open, const Site& site) {
  // The first character of a new record chooses what precedes the rest of it; the continuation of a
  // record left open by $ is all text.
  std::string_view record = out_record_;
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

void ConsoleIo::end_error_record() { write_error_lines({out_record_}); }

void ConsoleIo::write_error_lines(const std::vector<std::string>& lines) {
  if (out_console_ && out_owed_) {
    (void)write_all(sys_, streams_.out, kTextLineEnd);
    out_owed_ = false;
  }
  std::string bytes;
  for (const std::string& l : lines) {
    bytes += l;
    bytes += kTextLineEnd;
  }
  (void)write_all(sys_, streams_.err, bytes);
}

void ConsoleIo::end_run() {
  if (out_owed_) {
    (void)write_all(sys_, streams_.out, kTextLineEnd);
    out_owed_ = false;
  }
}

// ---- Standard input -------------------------------------------------------------------------------

// The next character of standard input read as text: CRs removed, byte 26 the end of the input.
// -1 at the end.
int ConsoleIo::get(const Site& site, bool consume) {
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
    if (consume || c == '\r') ++input_.pos;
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
    if (c == 0) cut = true;
    if (!cut) in_record_ += static_cast<char>(c);
  }
  return in_record_;
}

// Written directly to standard output, not as a record, and asked again until the answer is a valid
// name.
std::string ConsoleIo::prompt_for_name(int unit, const Site& site) {
  for (;;) {
    write_out("Please enter file name" + std::string(kTextLineEnd) + " UNIT " + std::to_string(unit) + ":",
              &site);
    std::string line;
    bool any = false;
    bool ended = false;
    while (line.size() < kPromptAnswer) {
      const int c = get(site);
      if (c < 0) {
        if (!any) report(Diagnostic::end_of_file(kStdin), site);
        ended = true;
        break;
      }
      any = true;
      if (c == '\n') {
        ended = true;
        break;
      }
      line += static_cast<char>(c);
    }
    // An answer of exactly 255 characters takes its line end with it; a longer one leaves the rest
    // for the next read of standard input.
    if (!ended && get(site, false) == '\n') get(site);
    line.resize(std::min(line.size(), line.find('\0')));
    std::string name(trim_blanks(line));
    if (!name.empty() && valid_name(name)) return name;
  }
}

}  // namespace recio
