#include "cli/strict.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/text.h"
#include "check/report.h"
#include "check/result.h"
#include "cli/batch.h"
#include "cli/check_command.h"
#include "cli/messages.h"

namespace stackgen {
namespace {

// The names the check's run was given at the prompt, one line each, as standard input of its own
// for the run that converts the file: the file converted is the one checked, and nobody is asked
// twice. Past these lines the run reads the console's own standard input.
void fill_answers(const check::Collected& c, recio::StdinBuffer& answers) {
  std::string lines;
  for (const check::Named& n : c.named)
    if (n.answered) lines += n.name + "\n";
  if (lines.empty()) return;
  answers.bytes.allocate(lines.size());
  std::memcpy(answers.bytes.data(), lines.data(), lines.size());
  answers.pos = 0;
  answers.len = lines.size();
}

}  // namespace

namespace {

int strict_files_unguarded(const std::vector<std::string>& files, const recio::Console& console,
                           recio::System& sys, bool defaulted) {
  // Standard error closed when the command began (`2>&-`): the null device takes its place in the
  // first run, and a report of why a file was not converted would be lost without a word.
  recio::FileInfo err_info;
#ifdef _WIN32
  const bool err_closed = false;  // a console or pipe handle's information is no file's there: not asked
  (void)err_info;
#else
  const bool err_closed = sys.fstat(console.err, err_info) == EBADF;
#endif
  SharedInput input(console);  // one standard input for every check and run (see convert_files)
  const recio::Console& shared = input.console;
  int status = 0;
  for (const std::string& file : files) try {
      const check::Result r = check::check_file(file, shared, sys, {{}, defaulted});
      const int checked = r.status;
      if (checked == 0) {
        recio::StdinBuffer answers;
        fill_answers(r.read, answers);
        recio::Console run = shared;
        if (answers.len > 0) run.input = &answers;
        status = std::max(status, convert_files({file}, run, sys));
        continue;
      }
      const std::string why = r.read.stop ? "the conversion would stop" : "the check warns";
      // Why the file was not converted is the run's result: lost (2>/dev/full), it is the status 12
      // of a lost output, not the check's 1. The report written as it is made (check/report.h).
      int err = 0;
      text::Out out([&](std::string_view part) {
        if (err == 0) err = recio::write_console_text(sys, console.err, part);
      });
      out.put(own_line(file + ": not converted (" + why + "):\n"));
      check::write_report_text(r, out);
      out.flush();
      if (err != 0 || err_closed) status = std::max(status, kLostOutput);
      status = std::max(status, checked);
    } catch (const std::bad_alloc&) {
      status = std::max(status, check_out_of_memory(sys, console));
    }
  return status;
}

}  // namespace

int strict_files(const std::vector<std::string>& files, const recio::Console& console, recio::System& sys,
                 bool defaulted) {
  // Memory that runs out before or after the files' own checks (the shared standard input, a header).
  try {
    return strict_files_unguarded(files, console, sys, defaulted);
  } catch (const std::bad_alloc&) {
    return check_out_of_memory(sys, console);
  }
}

}  // namespace stackgen
