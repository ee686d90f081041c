// Writes the transfer function's panel (check/transfer_svg.h) of the shipped example, as read (in
// single precision, the damping as Q), to standard output as a standalone SVG, for the guide:
//
//   build/tools/transfer_demo > transfer.svg && rsvg-convert -o docs/transfer-example.png transfer.svg
#include <cstdio>
#include <string>

#include "check/transfer_svg.h"
#include "site/site.h"

int main() {
  using namespace stackgen::sitecalc;
  Model m;
  m.layers = {{4.0f, 0.18f, 1.8f, 10.0f}, {8.0f, 0.30f, 1.9f, 15.0f}, {12.5f, 0.52f, 2.0f, 25.0f}};
  m.halfspace_vs = 2.5f;
  m.halfspace_density = 2.4f;
  const SiteFigures f = site_figures(m);
  const std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"420\" height=\"300\" "
      "viewBox=\"0 0 420 300\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n"
      "<rect width=\"420\" height=\"300\" fill=\"#fff\"/>\n" +
      stackgen::transfer_panel_svg(whole_transfer(m, f), f.f0.known ? f.f0.value : 0, {10, 10, 400, 280}) +
      "</svg>\n";
  std::fwrite(svg.data(), 1, svg.size(), stdout);
  return 0;
}
