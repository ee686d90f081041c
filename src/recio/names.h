// The file-name rules of OPEN and INQUIRE by name.
//
//   "  in.txt  "  -> "in.txt"            (leading and trailing blanks go; inner blanks stay)
//   "out/"        -> invalid             (a slash or backslash ends it)
//   "a//b"        -> invalid             (a slash follows a slash or backslash)
//   "my /b"       -> invalid             (a slash or backslash follows a blank)
//   "a\0b"        -> invalid             (a NUL would silently cut the name short at the system call)
//
// The names Windows refuses to create (its file systems' rule, whatever the folder), each with what
// `windows_name_fault` says of it; "" for a name Windows takes:
//
//   "out?.txt"  "a*b"  "a<b"  "a>b"  "a|b"  "a\"b"   -> the character "?" (the one found first)
//   "out\t.txt" (a tab, or any of bytes 1 to 31)   -> the character U+0009 (a tab)
//   "\\?\C:\x\out.txt"  "\\.\COM1"                -> "" (the system's own prefixes hold "?" and ".")
//   "site.out."  "C:out.txt"  "Données.txt"       -> "" (a final dot goes, as Windows drops it; a
//                                                     drive's colon; bytes beyond ASCII)
#pragma once

#include <string>
#include <string_view>

namespace recio {

std::string_view trim_blanks(std::string_view s);
bool valid_name(std::string_view name);
std::string windows_name_fault(std::string_view name);

}  // namespace recio
