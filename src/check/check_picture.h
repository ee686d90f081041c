// The picture of the model a check read (`stackgen --check --svg FILE.svg`): the check's model and
// its warnings as a profile (check/profile_svg.h), written to a file the user names.
//
//   profile_of(model, warnings, stop) -> the titles, every layer as the output file would have it,
//                                    the halfspace, and a mark for each warning at its layer (or the
//                                    halfspace); the others, and where the conversion would stop,
//                                    above the panels (at a layer when the stop is at one)
//   write_picture("p.svg", ...)   -> {0, ""} when written; otherwise the status and what went wrong:
//     "m.svg", the model file     -> {8,  "m.svg: the picture would overwrite the model file model.txt"}
//     "new.svg", not yet there but also the output's name
//                                 -> {8,  "new.svg: the picture would overwrite the output file new.svg"}
//     "notes.svg", a text file    -> {8,  "notes.svg: the picture would replace a file that is not an SVG
//     picture"} "none/p.svg"                -> {12, "none/p.svg: cannot write the picture (No such file or
//     directory)"} a stat that fails with EIO  -> {12, "p.svg: cannot write the picture (Input/output
//     error)"}
//
// The picture is written beside its target into a new file (p.svg.stackgen-N.tmp, created
// exclusively: recio/replace_file.h), synced, and renamed over the target when whole: a full disk or a
// kill leaves the older file (and at worst that new file beside it), never a part of the picture in
// the target's place. A symbolic link stays a link: the file it reaches is replaced.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "check/check.h"
#include "check/output_target.h"
#include "check/profile_svg.h"
#include "recio/system.h"

namespace stackgen::check {

Profile profile_of(const Model& model, const std::vector<Warning>& found, const std::optional<Warning>& stop);

// Writes the SVG to `path`, replacing an older SVG there; never onto one of `kept` (every file the
// checked run reads or would write, whether it exists yet or not): the rule of every file the check
// writes (check/output_target.h), with "the picture" and "an SVG picture" in its messages.
using PictureResult = WriteResult;
PictureResult write_picture(const std::string& path, const std::string& svg,
                            const std::vector<KeptFile>& kept, recio::System& sys);

// Whether `head`, the first bytes of a file, begin an SVG picture: an XML declaration or an <svg
// element, after an optional byte-order mark and white space.
bool looks_like_svg(std::string_view head);

}  // namespace stackgen::check
