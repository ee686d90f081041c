// The fifth stage, the way back: the layers of a model file as read, as a table for a spreadsheet or
// a plot, each quantity in the model file's units and in SI, which --from-table reads back to the
// same model file.
//
//   layer,name,top [m],bottom [m],thickness [m],Vs [km/s],Vs [m/s],density [g/cm3],density [kg/m3],damping
//   [1/Q or Q],damping [%] 1,silty sand,0,4,4,0.18,180,1.8,1800,10,5 2,dense
//   sand,4,12,8,0.3,300,1.9,1900,15,3.33333333 3,'=1+1,12,24.5,12.5,0.4,400,2,2000,20,2.5
//   halfspace,halfspace,24.5,,,2.5,2500,2.4,2400,,
//
// A value of the model file is written as the shortest text without an exponent that reads back as
// the same float (every finite float: 1e38 and 1e-45 too); SI values are those texts with the point
// moved three places (exact), damping in percent is 50 / Q or 50 * 1/Q with 9 significant digits.
// Depths are the sums of the thicknesses above, in double precision, with the digits that read back
// as that sum. The halfspace is its own row, the last, marked "halfspace" in the layer column (not by
// its name: a layer may be named rock). A name's control characters (a NUL, a tab, ESC) are blanks,
// as --from-table reads them; the name is a CSV cell (base/text.h: csv_cell): quoted (RFC
// 4180) with a comma, a quote or a line break, and with an apostrophe in front when a spreadsheet
// would take it for a formula, which --from-table takes off again. Lines end with CR LF.
#pragma once

#include <string>
#include <vector>

namespace table {

struct TableLayer {
  std::string name;
  float thickness = 0, vs = 0, density = 0, damping = 0;  // as the model file holds them
};

std::string table_text(const std::vector<TableLayer>& layers, float halfspace_vs, float halfspace_density);

}  // namespace table
