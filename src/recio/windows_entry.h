// Windows only: the program's entry with the wide command line. Each argument becomes the bytes
// that name its characters (name_bytes in recio/windows_names.h: the ANSI code page where it holds
// them, else UTF-8), so that the program sees bytes as on every platform and the file calls get the
// same characters back.
//
//   stackgen.exe "C:\Données\Ωmega\サイト\site.ctl"   (code page 1252)
//     -> argv[1] = "C:\\Donn\xC3\xA9" "es\\\xCE\xA9mega\\..." (UTF-8: 1252 has no Ω)
//   stackgen.exe Données.ctl   -> argv[1] = "Donn\xE9" "es.ctl" (1252: every character in it)
#pragma once

#include <string>
#include <vector>

#include "recio/windows_names.h"

namespace recio {

template <typename Main>
int with_narrow_args(int argc, wchar_t** argv, Main&& main) {
  std::vector<std::string> bytes;
  for (int i = 0; i < argc; ++i) bytes.push_back(name_bytes(argv[i]));
  std::vector<char*> args;
  for (std::string& b : bytes) args.push_back(b.data());
  args.push_back(nullptr);
  return main(argc, args.data());
}

}  // namespace recio
