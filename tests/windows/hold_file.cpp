// Another program that has a file open, for the wine fixtures (tests/windows/cases/*/run.bat):
//
//   hold_file NAME COMMAND...   opens NAME as Excel or an editor does (reading and writing, sharing
//                               nothing), runs COMMAND meanwhile and ends with its exit status
//   hold_file --read-share NAME COMMAND...   the same, sharing it for reading
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  int at = 1;
  DWORD share = 0;
  if (argc > at && std::wstring(argv[at]) == L"--read-share") share = FILE_SHARE_READ, ++at;
  if (argc < at + 2) {
    std::fprintf(stderr, "usage: hold_file [--read-share] NAME COMMAND...\n");
    return 2;
  }
  const HANDLE held = CreateFileW(argv[at], GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_file: cannot open the file (error %lu)\n", GetLastError());
    return 2;
  }
  // The rest of the command line as it was typed.
  std::wstring line;
  for (int i = at + 1; i < argc; ++i) line += (i > at + 1 ? L" " : L"") + std::wstring(argv[i]);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi) == 0) {
    std::fprintf(stderr, "hold_file: cannot run the command (error %lu)\n", GetLastError());
    return 2;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(pi.hProcess, &status);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(held);
  return static_cast<int>(status);
}
