/*
 * Trims a file name as a view into the caller's characters, and checks a name in one pass.
 */
#include "recio/names.h"

namespace recio {

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool valid_name(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '\0') return false;
    if (c != '/' && c != '\\') continue;
    // The end test comes first, keeping name[i + 1] in range.
    if (i + 1 == name.size() || name[i + 1] == '/') return false;
    if (i > 0 && name[i - 1] == ' ') return false;
  }
  // An empty name also gets here and passes.
  return true;
}

}  // namespace recio
