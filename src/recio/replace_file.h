// A file written whole: the new bytes go into a new file beside it, which is synced, closed and
// renamed over it in one step, so that the file is at every moment the older one or the new one.
//
//   create_beside(sys, "out.txt", temp, h)  -> 0, temp "out.txt.stackgen-1.tmp" (or -2 ... -100 when
//                                              taken), created exclusively and open; EEXIST when all
//                                              100 are taken
//   replace_file(sys, "p.svg", svg)         -> {} and p.svg holds svg; or the failing call and errno,
//                                              {"write", ENOSPC}, with p.svg as it was and no new file
//   "link.svg" -> "pics/p.svg"              -> pics/p.svg replaced (beside it: pics/p.svg.stackgen-1.tmp),
//                                              link.svg still the link
//   an existing file of mode 0640, group g  -> the new file has mode 0640 and group g (and its owner
//                                              where the process may give it)
//
// One naming scheme for every replacement (the output file's, the picture's, the model file and
// control file of --from-table, the check's table): NAME.stackgen-N.tmp, N from 1 to
// kReplacementNames, each tried with create_new, so that runs at the same time take different names
// and a name left by a killed run is never removed by another. A hard link is replaced like any file
// (its other names keep the older file); the output file's unit writes in place there instead.
#pragma once

#include <string>
#include <string_view>

#include "recio/system.h"

namespace recio {

// A platform call that failed (err not 0), for a report made later or by the caller: its name as
// the platform has it ("open", "write", "fsync", "rename") and the error number.
struct CallError {
  std::string_view call;
  int err = 0;
  explicit operator bool() const { return err != 0; }
};

// Names NAME.stackgen-1.tmp to NAME.stackgen-100.tmp are tried for a replacement; with all of them
// taken, by runs under way or left behind by killed ones, none is made.
inline constexpr int kReplacementNames = 100;

// A new, empty file beside `target` (a name that is no symbolic link), open in `h`, its name in
// `temp`: 0, EEXIST when every name is taken, or create_new's error number.
int create_beside(System& sys, const std::string& target, std::string& temp, Handle& h);

// The new bytes of a file, written whole beside it and not yet in its place.
struct StagedFile {
  std::string temp;    // the new file ("" when none)
  std::string target;  // the name it takes: the file a symbolic link reaches, or the name itself
};

// Step 1: `bytes` written into a new file beside the file `name` reaches (through every symbolic
// link; `name` itself when nothing is there yet), with an existing file's owner and group where the
// process may give them and its permission bits, synced and closed. On any failure the new file is
// removed and the failing call returned.
CallError stage_file(System& sys, const std::string& name, std::string_view bytes, StagedFile& staged);
// Step 2: the new file renamed over its target; removed when the rename fails.
CallError commit_file(System& sys, StagedFile& staged);
// Or the new file removed (nothing when there is none).
void discard_file(System& sys, StagedFile& staged);

// Both steps: `bytes` as the whole of the file `name` reaches.
CallError replace_file(System& sys, const std::string& name, std::string_view bytes);

}  // namespace recio
