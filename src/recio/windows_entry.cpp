#include "recio/windows_entry.h"

#include <windows.h>

#include <algorithm>

#include "recio/windows_args.h"
#include "recio/windows_names.h"

namespace recio {
namespace {

// Letter case folded as the file system folds it (every letter, not only A to Z: the invariant
// upper case, each unit one unit).
std::wstring folded(const std::wstring& s) {
  if (s.empty()) return s;
  std::wstring up(s.size(), L'\0');
  const int n = LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, s.data(), static_cast<int>(s.size()),
                             up.data(), static_cast<int>(up.size()));
  return n == static_cast<int>(s.size()) ? up : s;
}

// The names a pattern matches in its folder, the folder's part as given before each, in order; none
// when nothing matches or the argument names an existing file as it stands.
std::vector<std::wstring> expanded(const std::wstring& arg) {
  const std::wstring path = system_path(name_bytes(arg));
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return {};
  const std::size_t at = last_part(arg);
  const std::wstring folder = arg.substr(0, at);
  const std::wstring pattern = folded(arg.substr(at));
  if (pattern.find_first_of(L"*?") == std::wstring::npos) return {};  // a "*" in a folder's name
  WIN32_FIND_DATAW found;
  const HANDLE h = FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::vector<std::wstring> names;
  do {
    const std::wstring name = found.cFileName;
    // The long name itself must match: a short 8.3 name that matches ("SITE~1.CTL" for
    // "site.ctlx") does not bring its file in.
    if (name != L"." && name != L".." && wildcard_match(pattern, folded(name))) names.push_back(name);
  } while (FindNextFileW(h, &found) != 0);
  FindClose(h);
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                TRUE) == CSTR_LESS_THAN;
  });
  for (std::wstring& n : names) n = folder + n;
  return names;
}

}  // namespace

std::vector<std::string> windows_arguments(int argc, wchar_t** argv) {
  // Which arguments hold a pattern is seen in the command line itself, where the quotes still are;
  // its split is used only where it gives the C runtime's arguments to the character.
  const std::vector<CommandArg> split = split_command_line(GetCommandLineW());
  bool same = split.size() == static_cast<std::size_t>(argc);
  for (int i = 1; same && i < argc; ++i) same = split[static_cast<std::size_t>(i)].text == argv[i];
  std::vector<std::string> args;
  if (argc > 0) args.push_back(name_bytes(argv[0]));
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (options && arg == L"--") options = false;
    if (arg == L"/?") {
      args.push_back(options ? "--help" : "/?");
      continue;
    }
    std::vector<std::wstring> names;
    if (same && split[static_cast<std::size_t>(i)].wild) names = expanded(arg);
    if (names.empty()) names.push_back(arg);
    for (const std::wstring& n : names) args.push_back(name_bytes(n));
  }
  return args;
}

}  // namespace recio
