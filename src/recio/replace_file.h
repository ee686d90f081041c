// The one policy for a user's files: which names the program may write, and how a file is replaced
// whole. The output unit (recio/file_unit.h), the picture, the check's table and both files of
// --from-table all go through here.
//
// Which names may be written:
//   identify(sys, "./m.txt", a); identify(sys, "m.txt", b); same_file(a, b)  -> true (by identity)
//   "new.out" and "./new.out", neither existing                             -> the same (folder, part)
//   may_write(sys, "theirs.txt") on another user's 0644 file               -> EACCES (open for writing)
//
// How a file is replaced whole:
//   replace_file(sys, "p.svg", svg)         -> {} and p.svg holds svg; or the failing call and errno,
//                                              {"write", ENOSPC}, with p.svg as it was and no new file
//   "link.svg" -> "pics/p.svg"              -> pics/p.svg replaced, link.svg still the link
//   "dangling.svg" -> "pics/none.svg"       -> pics/none.svg created (through the link), link kept
//   an existing file of mode 0640, group g  -> the new file has mode 0640 and group g and its owner;
//                                              created 0600, it is never readable by more than that
//   a hard link, a folder without room for a new file, an owner the process may not give
//                                           -> written in place (as the conversion always was)
//
// The new file is made unnamed in the target's folder where the platform can (O_TMPFILE) and named
// only when whole (linkat to NAME.stackgen-N.tmp, then rename), so that a killed run leaves nothing;
// elsewhere it is the named NAME.stackgen-N.tmp from the start, N from 1 to kReplacementNames, each
// tried with create_new, so that runs at the same time take different names and a name left by a
// killed run is never removed by another. A name too long for the suffix (241 to 255 bytes) takes
// the short name .stackgen-N.tmp in the same folder.
#pragma once

#include <string>
#include <string_view>

#include "recio/dry_run.h"
#include "recio/system.h"

namespace recio {

// A platform call that failed (err not 0), for a report made later or by the caller: its name as
// the platform has it ("open", "write", "fsync", "rename") and the error number.
struct CallError {
  std::string_view call;
  int err = 0;
  explicit operator bool() const { return err != 0; }
};

// The folder of a name ("a/b/c.svg" -> "a/b", "c.svg" -> ".", "/c.svg" -> "/"; "\\" too on Windows).
std::string folder_of(const std::string& name);

// ---- Which names may be written --------------------------------------------------------------------

// What a name is now: the identity of the file it reaches, or, when nothing is there, its folder's
// identity and last part (so that "new.out" and "./new.out" are one name before either exists).
struct Identity {
  bool exists = false;
  FileId id;      // stat's
  FileId opened;  // when asked for (by_handle), a regular file's identity as opened; else id
  NameKey key;    // when it does not exist
  bool keyed = false;
  int missing = 0;  // when it does not exist: why (ENOENT, ENOTDIR, EACCES, ...)
};

// 0, or the error of a stat that fails for another reason than a name that reaches nothing (or of
// the folder's stat). `by_handle` opens a regular file to take its identity from the handle too.
int identify(System& sys, const std::string& name, Identity& who, bool by_handle = false);
// Whether two names reach one file: by identity when either exists, by folder and part when neither.
bool same_file(const Identity& a, const Identity& b);

// Whether the user may write the file `name` as it stands: 0 when nothing is there or it opens for
// writing (and is closed again, unchanged), else the open's error number (EACCES for another user's
// 0644 file or the user's own 0444 one). Every writer asks this first, as the conversion opens its
// output for writing first: a file the user may not write is never replaced.
int may_write(System& sys, const std::string& name);

// ---- How a file is replaced --------------------------------------------------------------------

// Names NAME.stackgen-1.tmp to NAME.stackgen-100.tmp are tried for a replacement; with all of them
// taken, by runs under way or left behind by killed ones, none is made (the file is written in
// place). A name too long for the suffix takes .stackgen-N.tmp in its folder instead.
inline constexpr int kReplacementNames = 100;

// A new, empty file beside `target` (a name that is no symbolic link), open in `h`, its name in
// `temp`: 0, EEXIST when every name is taken, or create_new's error number. The file is created
// with no permission for anyone but its owner (0600).
int create_beside(System& sys, const std::string& target, std::string& temp, Handle& h);

// A replacement under way: a new file beside the target, open for writing.
struct Replacement {
  std::string target;  // the name it takes: the file a symbolic link reaches, or the name itself
  std::string temp;    // its name, or "" while it is unnamed (or when there is none)
  Handle h = kNoHandle;
  bool unnamed = false;  // made with create_unnamed: named (give_name) only when whole
  FileId old;            // the identity of the file it replaces (exists only)
  bool replaces = false;
};

// Step 1: a new file beside the file `name` reaches (`existing` its stat, or null when nothing is
// there: then the name itself, or the file a dangling symbolic link names), with the existing file's
// owner and group and its permission bits, or the mode a new file gets; created 0600 and given the
// final mode before any byte is written. Any failure removes it and comes back: the caller then
// writes in place (a replacement that cannot keep the owner is not made). A hard link is never
// replaced (`existing->links` above 1): {"link", EMLINK}.
CallError begin_replacement(System& sys, const std::string& name, const FileInfo* existing, Replacement& r);
// Step 2 (the bytes are in r.h): synced, named when unnamed, closed, renamed over the target.
// On a failure the new file is removed and the target stays as it was.
CallError end_replacement(System& sys, Replacement& r);
// The new file closed and removed (nothing when there is none).
void abandon_replacement(System& sys, Replacement& r);
// The new file, whole and synced, takes the target's place: named (when unnamed), closed, renamed
// (end_replacement's last steps; a batch syncs first, then calls this for each file).
CallError put_in_place(System& sys, Replacement& r);

// A whole file's bytes, written beside it and not yet in its place (or, where no replacement can be
// made, written into the file itself: then `in_place`, and nothing is left to commit).
struct StagedFile {
  Replacement r;
  bool in_place = false;
  std::string temp() const { return r.temp; }
};

// Step 1: `bytes` written whole (a replacement, synced; or in place, cut and synced) for the file
// `name`. On any failure nothing new is left and the failing call comes back.
CallError stage_file(System& sys, const std::string& name, std::string_view bytes, StagedFile& staged);
// Step 2: the replacement put in place; removed when that fails.
CallError commit_file(System& sys, StagedFile& staged);
// Or the replacement removed (nothing when there is none).
void discard_file(System& sys, StagedFile& staged);

// Both steps: `bytes` as the whole of the file `name` reaches.
CallError replace_file(System& sys, const std::string& name, std::string_view bytes);

}  // namespace recio
