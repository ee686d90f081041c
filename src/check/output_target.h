// The files the check itself writes (the picture of --svg, the table of --table): which file of the
// user's each may replace, and the writing, whole or not at all.
//
//   kept_files({"site.ctl"}, collected) -> {site.ctl "the control file", model.txt "the model file",
//                                           site.out "the output file", ...}
//   write_checked_file("p.svg", svg, kPicture, kept, sys)
//     p.svg absent, or an older SVG     -> {0, ""}, p.svg written (through recio::replace_file)
//     "m.svg", the model file           -> {8,  "m.svg: the picture would overwrite the model file m.svg"}
//     "notes.svg", a text file          -> {8,  "notes.svg: the picture would replace a file that is not
//                                               an SVG picture"}
//     "none/p.svg"                      -> {12, "none/p.svg: cannot write the picture (No such file or
//                                               directory)"}
//     a stat that fails with EIO        -> {12, "p.svg: cannot write the picture (Input/output error)"}
//     another user's 0644 p.svg         -> {12, "p.svg: cannot write the picture (Permission denied)"}
//
// The rule, the same for every file the check writes: never a file that the checked run reads or
// would write, whether it exists yet or not (compared by the file's identity, on the opened handle
// too; for two names of which neither exists, by their folder's identity and last part); an existing
// file only when it is of the kind written (its first bytes say so), and only when the user may write
// it (opened for writing first, as the conversion opens its output); a `stat` that fails for any
// reason but "no such file" refuses. A file kept or not of the kind is 8, as the conversion refuses an
// output file that is an input; a platform call that fails, or a file the user may not write (another
// user's 0644 file, the user's own 0444 one), is 12, as a failed call ends a conversion. The identity
// and the replacement are recio/replace_file.h's, the one policy of every writer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "recio/system.h"

namespace stackgen::check {

// A file of the checked run that the check may not replace, and what it is ("the model file").
struct KeptFile {
  std::string name;
  std::string role;
};

// Every control file of the command, the model file as soon as section 1 names it, the output file,
// and every name the run opened or would create (a name answered at a prompt included).
std::vector<KeptFile> kept_files(const std::vector<std::string>& controls, const Collected& c);

// What the check writes: its name in the messages ("the picture"), what a file that may not be
// replaced is not ("an SVG picture"), and whether the first bytes of an existing file are its own.
struct CheckedKind {
  std::string_view what;
  std::string_view own;
  bool (*is_own)(std::string_view head);
};

struct WriteResult {
  int status = 0;
  std::string message;
};

WriteResult write_checked_file(const std::string& path, std::string_view bytes, const CheckedKind& kind,
                               const std::vector<KeptFile>& kept, recio::System& sys);

}  // namespace stackgen::check
