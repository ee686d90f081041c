// Windows only: the program's entry with the wide command line. Each argument becomes the bytes
// that name its characters (name_bytes in recio/windows_names.h: the ANSI code page where it holds
// them, else UTF-8), so that the program sees bytes as on every platform and the file calls get the
// same characters back. As Windows programs do (cmd leaves it to them), an argument with "*" or "?"
// outside quotes is a pattern of names in its folder (recio/windows_args.h); and "/?" asks for the
// help.
//
//   stackgen.exe "C:\Données\Ωmega\サイト\site.ctl"   (code page 1252)
//     -> argv[1] = "C:\\Donn\xC3\xA9" "es\\\xCE\xA9mega\\..." (UTF-8: 1252 has no Ω)
//   stackgen.exe Données.ctl   -> argv[1] = "Donn\xE9" "es.ctl" (1252: every character in it)
//   stackgen.exe --summary *.ctl       -> --summary a.ctl B.ctl c.ctl (in order, letter case aside)
//   stackgen.exe sites\site-?.ctl      -> sites\site-a.ctl sites\site-b.ctl
//   stackgen.exe none*.ctl "a*.ctl"    -> none*.ctl a*.ctl (no match, or quoted: as given)
//   stackgen.exe /?                    -> --help (before "--"; after it, "/?" is a name)
#pragma once

#include <string>
#include <vector>

namespace recio {

// The arguments, argv[0] first, as the program gets them: argv (the C runtime's split of the
// command line) with the patterns of GetCommandLineW expanded.
std::vector<std::string> windows_arguments(int argc, wchar_t** argv);

template <typename Main>
int with_narrow_args(int argc, wchar_t** argv, Main&& main) {
  std::vector<std::string> bytes = windows_arguments(argc, argv);
  std::vector<char*> args;
  for (std::string& b : bytes) args.push_back(b.data());
  args.push_back(nullptr);
  return main(static_cast<int>(bytes.size()), args.data());
}

}  // namespace recio
