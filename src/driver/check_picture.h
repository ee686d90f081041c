// The picture of the model a check read (`stackgen --check --svg FILE.svg`): the check's model and
// its warnings as a profile (driver/profile_svg.h), written to a file the user names.
//
//   profile_of(model, warnings)   -> the titles, every layer as the output file would have it, the
//                                    halfspace, and a mark for each warning that belongs to a layer
//                                    (or to the halfspace); the others belong to no layer
//   write_picture("p.svg", ...)   -> {0, ""} when written; otherwise the status and what went wrong:
//     "model.txt" (an input)     -> {8,  "model.txt: the picture would overwrite the input file model.txt"}
//     "none/p.svg"               -> {12, "none/p.svg: cannot write the picture (No such file or directory)"}
#pragma once

#include <string>
#include <vector>

#include "driver/check.h"
#include "driver/profile_svg.h"
#include "recio/system.h"

namespace stackgen::check {

Profile profile_of(const Model& model, const std::vector<Warning>& found);

// Writes the SVG to `path`, created or overwritten; never onto one of `inputs` (the control file and
// the model file, by their identity, as the conversion refuses an output file that is an input: 8).
// A platform call that fails is 12, as a failed call ends a conversion.
struct PictureResult {
  int status = 0;
  std::string message;
};
PictureResult write_picture(const std::string& path, const std::string& svg,
                            const std::vector<std::string>& inputs, recio::System& sys);

}  // namespace stackgen::check
