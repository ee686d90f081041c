/*
 * Trims and tests file names by their characters alone, without asking the file system; an empty
 * name passes both tests.
 */
#include "recio/names.h"

namespace recio {

// The result is a view into the caller's characters, which must outlive it.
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
    if (i + 1 == name.size() || name[i + 1] == '/') return false;
    if (i > 0 && name[i - 1] == ' ') return false;
  }
  return true;
}

std::string windows_name_fault(std::string_view name) {
  // \\?\ and \\.\ (or with slashes) lead to the system's own names: their "?" and "." are no
  // characters of a file name.
  if (name.size() >= 4 && (name[0] == '\\' || name[0] == '/') && (name[1] == '\\' || name[1] == '/') &&
      (name[2] == '?' || name[2] == '.') && (name[3] == '\\' || name[3] == '/'))
    name.remove_prefix(4);
  for (const char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    // A NUL passes here; valid_name refuses it. Byte 31 gives the digits 1 and 15, so U+001F.
    if (u >= 1 && u <= 31) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      std::string text = "the character U+00";
      text += kHex[u >> 4];
      text += kHex[u & 15];
      return text + (u == '\t' ? " (a tab)" : " (a control character)");
    }
    if (std::string_view("<>\"|?*").find(c) != std::string_view::npos)
      return std::string("the character \"") + c + "\"";
  }
  return "";
}

}  // namespace recio
