// `stackgen --split-layers HZ MODEL.txt SPLIT.txt [--wave-fraction F]`: the model with every layer
// thicker than F x Vs / HZ (F of a wavelength at HZ; 0.25 by default, the quarter wavelength of
// --check --fmax) replaced by n = ceil(h / (F x Vs / HZ)) equal sub-layers of its Vs, density and
// damping.
//
//   stackgen --split-layers 25 model.txt split.txt     (the shipped example)
//       -> split.txt: layers 1, 2, 3 (4, 8 and 12.5 m at 180, 300 and 520 m/s; F x Vs / 25 Hz =
//          1.80, 3.00 and 5.20 m) in 3 sub-layers each: 9 layers, "silty sand (1/3)" ..., the depth
//          column rewritten, the count 9; on standard output "stackgen: split.txt: 9 layers from the 3
//          of model.txt (...)"; status 0
//   stackgen --split-layers 0 model.txt split.txt    -> usage error (status 2, cli/options.h), nothing
//   written stackgen --split-layers 25 model.txt model.txt   -> refused (status 8): the model file itself a
//   model with a warning of --check                -> refused (status 8), the warnings on standard error a
//   model that would need more than 9999 layers    -> refused (status 8), with the count it would need
//
// Everything but the layer lines stays as it was, byte for byte, but the count (columns 34-37 of line 5).
// In each sub-layer's line the layer number (columns 1-5, where the file numbers its layers) is
// numbered anew, the name (columns 8-56) gets " (k/n)", the depth (58-66, where the file has a depth
// column: every layer's top there) is the sub-layer's top, the thickness (68-77) is h / n as the
// model writer of --from-table writes a value (table/model_writer.h), and Vs, density, damping and
// whatever follows are the layer's own bytes. The model is read once and checked as --check checks it,
// held in memory under a name of the command's own with a control file of its own that keeps the
// model's damping (so no name is too long for a control file; the check's lines name the user's
// file), and the written model is checked again, and must give the same H, Vs30, T0 and f0, before it
// replaces SPLIT.txt (through recio/replace_file.h, whole or not at all; an existing SPLIT.txt only
// when it is empty or a model file).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "recio/console.h"
#include "recio/system.h"

namespace stackgen {

// Splits settings.model into settings.target (parsed by cli/options.h); the exit status.
int split_layers_command(const SplitSettings& settings, const recio::Console& console, recio::System& sys);

// The sub-layers of a layer: the fewest n with h / n <= F x Vs / HZ (Vs in m/s), at least 1; 0 for a
// layer of no thickness or a value that is not above 0, which stays as it is.
long long sublayers_for(double thickness, double vs_m_s, double hz, double fraction);

}  // namespace stackgen
