#include "table/table_writer.h"

#include <cstdio>
#include <cstdlib>

#include "base/text.h"

namespace table {
namespace {

// Every finite float the model file can hold, without an exponent (its point moved by times_1000).
std::string shortest(float v) { return stackgen::text::shortest_fixed(v); }

// A depth, the sum of the thicknesses' texts in double precision, with every digit that reads back
// as that sum, so that --from-table finds it agreeing with the same sum of the same thicknesses.
std::string depth_text(double v) { return stackgen::text::shortest_fixed(v); }

// A fixed-point decimal text times 1000, exactly: the point moved three places ("0.18" -> "180").
std::string times_1000(const std::string& s) {
  std::string sign, digits = s;
  if (!digits.empty() && digits[0] == '-') sign = "-", digits.erase(0, 1);
  std::size_t point = digits.find('.');
  if (point == std::string::npos)
    point = digits.size();
  else
    digits.erase(point, 1);
  // For 0.0005 the digits are 00005 and the point moves from 1 to 4, which leaves 0000 and 5;
  // stripping the spare zeros gives 0.5.
  point += 3;
  if (digits.size() < point) digits.append(point - digits.size(), '0');
  std::string whole = digits.substr(0, point), fraction = digits.substr(point);
  while (whole.size() > 1 && whole[0] == '0') whole.erase(0, 1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return sign + whole + (fraction.empty() ? "" : "." + fraction);
}

// From the damping's shortest text, so that 0.04f gives 2, not 1.99999996.
std::string percent(float damping) {
  if (damping == 0) return "0";
  const double d = std::strtod(shortest(damping).c_str(), nullptr);
  // A damping above 1 is taken as Q, otherwise as 1/Q: 10 becomes 0.1 and gives 5 %, while 0.04
  // stays and gives 2 %.
  const double inverse_q = d > 1.0 ? 1.0 / d : d;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", 50.0 * inverse_q);  // damping in % = 100 * 0.5 * 1/Q
  return buf;
}

// A name with its control characters (a NUL, a tab, ESC, DEL) as blanks, as --from-table reads a
// name: a NUL would make the table no text file, an escape sequence would act on a terminal.
std::string blanked(std::string s) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return s;
}

}  // namespace

std::string table_text(const std::vector<TableLayer>& layers, float halfspace_vs, float halfspace_density) {
  std::string s =
      "layer,name,top [m],bottom [m],thickness [m],Vs [km/s],Vs [m/s],density [g/cm3],density [kg/m3],"
      "damping [1/Q or Q],damping [%]\r\n";
  double top = 0;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const TableLayer& l = layers[i];
    const std::string h = shortest(l.thickness);
    const double bottom = top + std::strtod(h.c_str(), nullptr);
    const std::string vs = shortest(l.vs), rho = shortest(l.density);
    s += std::to_string(i + 1) + "," + stackgen::text::csv_cell(blanked(l.name)) + "," + depth_text(top) +
         "," + depth_text(bottom) + "," + h + "," + vs + "," + times_1000(vs) + "," + rho + "," +
         times_1000(rho) + "," + shortest(l.damping) + "," + percent(l.damping) + "\r\n";
    top = bottom;
  }
  const std::string vs = shortest(halfspace_vs), rho = shortest(halfspace_density);
  s += "halfspace,halfspace," + depth_text(top) + ",,," + vs + "," + times_1000(vs) + "," + rho + "," +
       times_1000(rho) + ",,\r\n";
  return s;
}

}  // namespace table
