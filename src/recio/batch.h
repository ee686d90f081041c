// One sync for a command that converts several control files: each output's replacement, whole at
// its CLOSE, is held open here instead of being synced and renamed at once; `commit` then makes the
// file system sync once (or, where it cannot, syncs each file in turn), puts every file in its place
// (named, renamed) and syncs each folder once, so that every output is durable, the older file or
// the new one, before the command says it converted.
//
//   Batch batch;  io.batch(&batch) in each run; ... ; batch.commit(sys)
//     3 outputs held            -> syncfs once, 3 renames, 1 fsync of their folder; take_failures()
//                                  empty
//     the sync fails (EIO)      -> no output takes its place; a failure for each, at its CLOSE:
//                                  "An I/O error was detected (system call=syncfs, errno=5, ...)"
//   a later run opens a file the batch holds (its model file is an earlier run's output)
//                               -> Io::open commits the batch first, so that it reads the new file
//
// The steps and what an interruption at each leaves are in docs/reliability.md ("A batch").
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "recio/diagnostic.h"
#include "recio/replace_file.h"
#include "recio/system.h"

namespace recio {

// Replacements held at most at once: each holds a descriptor (under a limit of 1024 by default on
// Linux and of 512 in the Windows C runtime, of which the program itself uses a few), and on a
// platform without unnamed files each is a name in the table of names a signal removes (512 slots,
// recio/system_posix.cpp). A batch of 1000 outputs then syncs 4 times; each sync also writes what
// other programs left unwritten on that file system, so fewer are cheaper.
inline constexpr std::size_t kBatchFiles = 256;

class Batch {
 public:
  Batch() = default;
  ~Batch();  // whatever is still held never takes a file's place
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // The runs are numbered by the caller; a failure names the run whose output it was.
  void begin_run(std::size_t run) { run_ = run; }
  // A replacement whole, cut and not yet synced, of unit `unit`, closed at `site`.
  void hold(System& sys, Replacement r, int unit, const Site& site);
  bool empty() const { return held_.empty(); }
  bool full() const { return held_.size() >= kBatchFiles; }
  // Whether the batch holds the replacement of the file of this identity (the older file).
  bool holds(const FileId& id) const;
  // The sync, the renames and the folders' syncs. Failures are kept for take_failures(). False when
  // memory ran out on the way: then no file still held took its place, and none is reported.
  bool commit(System& sys);

  struct Failure {
    std::size_t run;
    std::vector<std::string> lines;  // the diagnostic at the CLOSE, as the run would have reported it
    int status;
  };
  // The failures of the commits so far, taken away.
  std::vector<Failure> take_failures() { return std::move(failures_); }

 private:
  struct Held {
    Replacement r;
    std::size_t run;
    int unit;
    std::vector<const Procedure*> procs;  // the CLOSE's site chain, innermost first
    std::vector<int> lines;
    bool failed = false;
  };
  void fail(Held& h, std::string_view call, int err);
  void commit_held(System& sys);

  std::vector<Held> held_;
  std::vector<Failure> failures_;
  std::size_t run_ = 0;
  System* sys_ = nullptr;  // the platform the held files were made on
};

}  // namespace recio
