#include "cli/batch.h"

#include <algorithm>
#include <new>
#include <optional>

#include "cli/messages.h"
#include "program/stackgen.h"
#include "recio/batch.h"
#include "recio/run.h"

namespace stackgen {

namespace {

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
    if (batch) batch->begin_run(i);
    const int s = recio::run_program(
        shared,
        [&](recio::Io& io) {
          if (batch) io.batch(&*batch);
          main_program(io, control);
        },
        named, sys);
    status = std::max(status, s);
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
