#include "cli/check_table.h"

#include <algorithm>

#include "cli/file_names.h"
#include "table/table_writer.h"

namespace stackgen {

bool table_name(std::string_view name) { return has_extension(name, ".csv"); }

bool looks_like_check_table(std::string_view head) {
  if (head.empty()) return true;
  // The header line table_text begins with, up to its line end.
  const std::string header = table::table_text({}, 0, 0);
  const std::string_view first = std::string_view(header).substr(0, header.find('\r'));
  return head.starts_with(first);
}

check::WriteResult write_check_table(const std::string& path, const check::Collected& c,
                                     const check::Model& model, const std::vector<check::KeptFile>& kept,
                                     recio::System& sys) {
  // Part of a model, read back, would be another model file: the table is all of it or nothing.
  if (c.stop)
    return {8, path + ": no table is written: the conversion would stop before its model is read whole"};
  std::vector<table::TableLayer> layers;
  layers.reserve(model.layers.size());
  // The model file's own values: the damping it holds, not what section 8 of the control file gives.
  for (const check::Layer& l : model.layers)
    layers.push_back({l.name, l.thickness, l.vs, l.density, l.damping_read});
  static constexpr check::CheckedKind kTable{"the table", "a table written by stackgen --check --table",
                                             looks_like_check_table};
  return check::write_checked_file(
      path, table::table_text(layers, model.halfspace_vs, model.halfspace_density), kTable, kept, sys);
}

}  // namespace stackgen
