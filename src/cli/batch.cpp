#include "cli/batch.h"

#include <algorithm>
#include <new>
#include <optional>

#include "check/result.h"
#include "check/site_findings.h"
#include "cli/messages.h"
#include "program/stackgen.h"
#include "recio/batch.h"
#include "recio/run.h"

namespace stackgen {

namespace {

// A name as a shell takes it back: itself when it holds only characters no shell treats specially.
std::string shell_word(const std::string& s) {
  const bool plain = !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || c == '/' || c == '+' || c == ',' || c == ':' || c == '@';
  });
  if (plain && s[0] != '-') return s;
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// After a stopped run's diagnostic, one line in the user's terms: where the check puts the stop
// ("stackgen: model.txt:9:84: layer 3, Vs: ...; stackgen --check site.ctl shows more"). The check
// runs with no standard input and no console of its own: a stop it finds elsewhere (at a prompt it
// cannot answer) is not the run's, and nothing is said; nor for a stop at no line of a file.
void say_where_it_stopped(const std::string& file, int diagnostic, const recio::Console& console,
                          recio::System& sys) {
  // A control file that is no regular file (a FIFO, /dev/stdin) is read once, by the run: read again
  // it would wait for a writer or give other lines.
  recio::FileInfo info;
  if (sys.stat(file.c_str(), info) != 0 || !info.regular) return;
  try {
    recio::StdinBuffer none;
    const recio::Console quiet{recio::kNoHandle, recio::kNoHandle, recio::kNoHandle, &none};
    const check::Result r = check::check_file(file, quiet, sys);
    if (!r.stop || !r.read.stop || r.read.stop->ended.diagnostic.number() != diagnostic) return;
    if (r.stop->line == 0) return;  // no line of a file to name (a control file that does not exist)
    // A file in UTF-16 reads as no line was written: that, not the stop it leads to, is what to mend.
    const auto utf16 = std::find_if(r.findings.begin(), r.findings.end(),
                                    [](const check::Warning& w) { return w.code == "encoding-utf16"; });
    say(sys, console,
        (utf16 != r.findings.end() ? utf16->line_text() : r.stop->line_text()) + "; stackgen --check " +
            check::site_check::escaped(shell_word(file), true) + " shows more");
  } catch (const std::bad_alloc&) {  // the line is a help, not the run's: its lack is no failure
  }
}

int convert_all(const std::vector<std::string>& files, const recio::Console& console, recio::System& sys) {
  // One standard input for all runs: an answer typed ahead for a later run's file-name prompt stays.
  SharedInput input(console);
  const recio::Console& shared = input.console;
  // Several files: their outputs synced together (recio/batch.h); one file keeps the steps of a run
  // at the prompt.
  std::optional<recio::Batch> batch;
  if (files.size() > 1) batch.emplace();
  int status = 0;
  // A held output that did not become durable: its run's name, then the diagnostic at its CLOSE.
  auto report_failures = [&] {
    for (const recio::Batch::Failure& f : batch->take_failures()) {
      std::vector<std::string> lines{own_line(files[f.run] + ":")};
      lines.insert(lines.end(), f.lines.begin(), f.lines.end());
      std::string text;
      for (const std::string& l : lines) text += l + "\n";
      (void)recio::write_all(sys, console.err, recio::console_text(text));
      status = std::max(status, f.status);
    }
  };
  // Memory that ran out in a commit: the outputs held stay the older files; said as a run says it.
  auto commit = [&] {
    if (batch->commit(sys)) return;
    (void)recio::write_all(sys, console.err, recio::kOutOfMemoryText);
    (void)recio::write_all(sys, console.err, recio::kTextLineEnd);
    status = std::max(status, 12);
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    const std::optional<std::string> control(file);
    // A run's diagnostic follows a line that names its control file.
    auto named = [&](const recio::Ended& e, const recio::Io&) {
      std::vector<std::string> lines{own_line(file + ":")};
      lines.insert(lines.end(), e.lines.begin(), e.lines.end());
      return lines;
    };
    std::optional<int> stopped;  // the diagnostic's number, when the run stopped at one
    auto named_and_kept = [&](const recio::Ended& e, const recio::Io& io) {
      stopped = e.diagnostic.number();
      return named(e, io);
    };
    if (batch) batch->begin_run(i);
    const int s = recio::run_program(
        shared,
        [&](recio::Io& io) {
          if (batch) io.batch(&*batch);
          main_program(io, control);
        },
        named_and_kept, sys);
    status = std::max(status, s);
    if (stopped) say_where_it_stopped(file, *stopped, console, sys);
    if (batch) {
      if (batch->full()) commit();
      report_failures();
    }
  }
  if (batch) {
    commit();
    report_failures();
  }
  return status;
}

}  // namespace

// Memory that runs out between the runs (a name copied, a failure's lines): the outputs still held
// stay the older files (the batch is given up as it unwinds), and it is said as a run says it.
int convert_files(const std::vector<std::string>& files, const recio::Console& console, recio::System& sys) {
  try {
    return convert_all(files, console, sys);
  } catch (const std::bad_alloc&) {
    (void)recio::write_all(sys, console.err, recio::kOutOfMemoryText);
    (void)recio::write_all(sys, console.err, recio::kTextLineEnd);
    return 12;
  }
}

}  // namespace stackgen
