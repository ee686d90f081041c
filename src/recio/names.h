// The file-name rules of OPEN and INQUIRE by name.
//
//   "  in.txt  "  -> "in.txt"            (leading and trailing blanks go; inner blanks stay)
//   "out/"        -> invalid             (a slash or backslash ends it)
//   "a//b"        -> invalid             (a slash follows a slash or backslash)
//   "my /b"       -> invalid             (a slash or backslash follows a blank)
//   "a\0b"        -> invalid             (a NUL would silently cut the name short at the system call)
#pragma once

#include <string_view>

namespace recio {

std::string_view trim_blanks(std::string_view s);
bool valid_name(std::string_view name);

}  // namespace recio
