// The picture of the model a check read (`stackgen --check --svg FILE.svg`): the check's model and
// its warnings as a profile (driver/profile_svg.h), written to a file the user names.
//
//   profile_of(model, warnings, stop) -> the titles, every layer as the output file would have it,
//                                    the halfspace, and a mark for each warning at its layer (or the
//                                    halfspace); the others, and where the conversion would stop,
//                                    above the panels (at a layer when the stop is at one)
//   write_picture("p.svg", ...)   -> {0, ""} when written; otherwise the status and what went wrong:
//     "model.txt"                -> {8,  "model.txt: the picture would overwrite the model file model.txt"}
//     "none/p.svg"               -> {12, "none/p.svg: cannot write the picture (No such file or directory)"}
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/check.h"
#include "driver/profile_svg.h"
#include "recio/system.h"

namespace stackgen::check {

Profile profile_of(const Model& model, const std::vector<Warning>& found, const std::optional<Warning>& stop);

// A file of the conversion the picture must not overwrite, and what it is ("the model file").
struct KeptFile {
  std::string name;
  std::string role;
};

// Writes the SVG to `path`, created or overwritten; never onto one of `kept` (the control file, the
// model file and the output file, by their identity, as the conversion refuses an output file that is
// an input: 8; the check promises not to touch the output file). A platform call that fails is 12,
// as a failed call ends a conversion.
struct PictureResult {
  int status = 0;
  std::string message;
};
PictureResult write_picture(const std::string& path, const std::string& svg,
                            const std::vector<KeptFile>& kept, recio::System& sys);

}  // namespace stackgen::check
