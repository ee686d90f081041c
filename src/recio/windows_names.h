// Windows only: the bytes of a name inside the program and the UTF-16 name the file system is given.
// A name keeps the bytes it came with (its 60-character limit counts them, the records hold them,
// the diagnostics show them); only at the system call is it turned into UTF-16, by one rule:
//
//   bytes                      read as                          example (ANSI code page 1252)
//   ASCII                      themselves                       "model.txt"        -> L"model.txt"
//   valid UTF-8                UTF-8                            "Donn\xC3\xA9" "es" -> L"Données"
//   anything else              the ANSI code page (GetACP)      "Donn\xE9" "es"     -> L"Données"
//
// The bytes the program makes of UTF-16 (the wide command line, a name typed at a real console) are
// those the rule reads back as the same characters: the ANSI code page's where it holds every one of
// them and its bytes are not also valid UTF-8, else UTF-8 (so L"サイト" under code page 1252 is UTF-8).
//
// A name typed at the prompt through a pipe or a file is in the console's input code page instead:
// `typed_name_bytes` turns such a line into the bytes of the rule above (a line that is valid UTF-8
// is left as it is, as one written in the ANSI code page by a program that writes UTF-8 would be).
//
// The name the file system gets (`system_path`): the UTF-16 name as it is while its full path stays
// under MAX_PATH (260 with its final NUL); a longer one as the full path (GetFullPathNameW: `..`,
// `/`, trailing dots and blanks resolved as Windows resolves them) with the prefix \\?\ (\\?\UNC\ for
// \\server\share\...), which lifts the limit.
//
//   "CON", "con.out", "NUL", "COM1.txt"   GetFullPathNameW gives \\.\CON, \\.\con, ...: a device
//   "x.out." and "x.out "                   the file x.out, as everywhere on Windows
#pragma once

#include <string>
#include <string_view>

namespace recio {

bool valid_utf8(std::string_view bytes);

// Bytes -> UTF-16 by the rule above.
std::wstring wide_name(std::string_view bytes);
// UTF-16 -> the bytes that wide_name reads back as the same characters.
std::string name_bytes(std::wstring_view wide);
// A line read from standard input that is not a console, in the console's input code page (the OEM
// code page when the process has no console) -> the bytes of the rule.
std::string typed_name_bytes(std::string_view line);

// The name for the wide file calls.
std::wstring system_path(std::string_view bytes);
// The full path of a name (GetFullPathNameW), or the name itself when there is none.
std::wstring full_path(const std::wstring& wide);
// Whether a name is a device: its full path is one of the DOS devices (\\.\CON, \\.\NUL,
// \\.\COM1, ...), or it is one of the console's own names CONIN$ and CONOUT$ (in any letter case),
// which CreateFileW alone knows.
bool is_device(const std::wstring& wide, const std::wstring& full);

}  // namespace recio
