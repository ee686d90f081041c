// The command line as Windows programs read it, and their expansion of wildcards: pure functions,
// built on every platform (the Windows entry, recio/windows_entry.h, uses them on the wide command
// line; tests/recio/windows_args_test.cpp checks them everywhere).
//
// split_command_line, by the C runtime's rules (blanks and tabs separate; "..." quotes, "" within
// quotes is one quote; 2n backslashes before a quote are n and the quote quotes, 2n+1 are n and a
// literal quote; other backslashes are themselves; the program's name ends at the first blank, or
// at its closing quote):
//
//   stackgen.exe --summary *.ctl "my *.ctl" a\"b     -> {stackgen.exe}, {--summary}, {*.ctl, wild},
//                                                       {my *.ctl}, {a"b}
//   "C:\Program Files\stackgen.exe" x                 -> {C:\Program Files\stackgen.exe}, {x}
//
// wildcard_match: "*" any characters (none too), "?" exactly one; a pattern ending in ".*" also
// takes a name without a dot, as Windows has it ("*.*" is every name). Both sides are compared as
// they stand: the caller folds the letter case of both first.
//
//   wildcard_match(L"*.ctl", L"site-a.ctl") == true      wildcard_match(L"*.ctl", L"site.ctlx") == false
//   wildcard_match(L"site-?.ctl", L"site-b.ctl") == true  wildcard_match(L"*.*", L"README") == true
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace recio {

struct CommandArg {
  std::wstring text;
  bool wild = false;  // a "*" or "?" outside quotes: the argument is a pattern to expand
};

std::vector<CommandArg> split_command_line(std::wstring_view line);
bool wildcard_match(std::wstring_view pattern, std::wstring_view name);
// Where the last part of a name begins: after its last "\" or "/", or after "C:" (0 when neither).
std::size_t last_part(std::wstring_view name);

}  // namespace recio
