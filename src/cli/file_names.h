// The names of the files the command line writes beside a check: the picture and the table each
// end in their own extension, in any letter case, after at least one character, so that a control
// file or a model file named by mistake after --svg or --table is never taken for them.
//
//   has_extension("site.svg", ".svg"), has_extension("SITE.SVG", ".svg")  -> true
//   has_extension("site.ctl", ".svg"), has_extension(".svg", ".svg")      -> false
#pragma once

#include <algorithm>
#include <string_view>

namespace stackgen {

inline bool has_extension(std::string_view name, std::string_view ext) {
  if (name.size() <= ext.size()) return false;
  const std::string_view tail = name.substr(name.size() - ext.size());
  return std::equal(tail.begin(), tail.end(), ext.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

}  // namespace stackgen
