// What a file is: a model file named where the control file is expected (`stackgen --check
// model.txt`), known by its line 2 (the halfspace's Vs and density in their columns) and its line 5
// (a layer count in its columns).
//
//   "Halfspace Vs, density      2.500      2.400 ..." on line 2, "Number of layers:   3" on line 5
//   -> control-is-model at model.txt:1:1, in place of every warning of the file read as a control file
#include "check/site_pass.h"

namespace stackgen::check::site_check::pass {
namespace {

// The characters of columns first to last (from 1) of a line, trimmed.
std::string columns_of(std::string_view line, std::size_t first, std::size_t last) {
  if (line.size() < first) return "";
  return trimmed(line.substr(first - 1, last - first + 1));
}

bool whole_number(const std::string& s, bool integer) {
  if (s.empty()) return false;
  char* end = nullptr;
  (void)std::strtod(s.c_str(), &end);
  return *end == '\0' && (!integer || s.find_first_not_of("0123456789") == std::string::npos);
}

class Kinds final : public Pass {
 public:
  using Pass::Pass;

  void run() {
    std::vector<std::string_view> lines;
    std::string_view bytes = in_.control_bytes;
    while (!bytes.empty() && lines.size() < 6) {
      const std::size_t nl = bytes.find('\n');
      std::string_view line = bytes.substr(0, nl);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines.push_back(line);
      bytes = nl == std::string_view::npos ? std::string_view() : bytes.substr(nl + 1);
    }
    if (lines.size() < 6) return;
    const std::size_t vs_first = first_column(Stmt::ModelHead, 0),
                      density_first = first_column(Stmt::ModelHead, 1);
    const std::string vs = columns_of(lines[1], vs_first, vs_first + width_of(Stmt::ModelHead, 0) - 1);
    const std::string density =
        columns_of(lines[1], density_first, density_first + width_of(Stmt::ModelHead, 1) - 1);
    const std::string count = columns_of(lines[4], kCountFirst, kCountLast);
    if (!whole_number(vs, false) || !whole_number(density, false) || !whole_number(count, true) ||
        count == "0")
      return;
    const Line first{in_.control_file, 1, lines[0]};
    Finding& f = add("control-is-model", first, 1,
                     "this file looks like a model file, not a control file: line 2 holds a halfspace Vs " +
                         vs + " and density " + density + " (columns " +
                         columns(vs_first, density_first + width_of(Stmt::ModelHead, 1) - 1) +
                         ") and line 5 a layer count " + count + " (" + count_columns() +
                         "); name the control file, whose section 1 names the model file",
                     kNoLayer);
    f.supersedes.push_back(Supersedes{"", in_.control_file, 0, 0});
  }
};

}  // namespace

std::vector<Finding> kind_pass(const Input& in, const std::vector<Finding>& so_far) {
  Kinds p(in, so_far);
  p.run();
  return p.take();
}

}  // namespace stackgen::check::site_check::pass
