// Checks of the Windows platform file (recio/system_windows.cpp) on real files, a directory, the NUL
// device and a pipe. Run by tests/windows/run_fixtures.sh under wine64 in an empty working directory:
//
//   system_check.exe             every check; one line per failure, exit status 1 if any failed
//   system_check.exe --console   also: standard output is a console (run on a terminal)
//
//   stat("a.txt").id == stat(".\\A.TXT").id == stat("Z:\\...\\a.txt").id == stat("hard.txt").id
//   stat("b.txt").id != stat("a.txt").id          (the same bytes in another file)
//   is_terminal(fd of NUL) == false                (a character device, but no console)
//   bytes "a\nb\r\n\x1a\0c" written and read back exactly (binary: no CR added, no Ctrl-Z end)
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "recio/system.h"

namespace {

using recio::Access;
using recio::FileInfo;
using recio::Handle;
using recio::System;

int failures = 0;

void check(bool ok, const std::string& what) {
  if (ok) return;
  ++failures;
  std::printf("FAIL %s\n", what.c_str());
}

std::string str(int v) { return std::to_string(v); }

void put_file(const char* name, const std::string& bytes) {
  FILE* f = std::fopen(name, "wb");
  if (f == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The file's bytes as another reader than the platform file sees them.
std::string file_bytes(const char* name) {
  std::string s;
  FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return "(missing)";
  char buf[256];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
  std::fclose(f);
  return s;
}

std::string full_path(const char* name) {
  char buf[MAX_PATH * 4];
  const DWORD n = GetFullPathNameA(name, sizeof buf, buf, nullptr);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string(name);
}

std::string with_slashes(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// Every byte from the current position to the end, through the platform's read.
std::string read_rest(System& sys, Handle h) {
  std::string s;
  char buf[7];  // small, so that the end is met after several reads
  for (;;) {
    std::size_t got = 0;
    const int err = sys.read(h, buf, sizeof buf, got);
    if (err != 0 || got == 0) return err != 0 ? "(read: errno " + str(err) + ")" : s;
    s.append(buf, got);
  }
}

void identities(System& sys) {
  put_file("a.txt", "abc\r\n");
  put_file("b.txt", "abc\r\n");
  CreateDirectoryA("sub", nullptr);
  put_file("sub\\c.txt", "c\r\n");
  check(CreateHardLinkA("hard.txt", "a.txt", nullptr) != 0, "a hard link can be made");
  const std::string abs = full_path("a.txt");
  check(abs.size() > 2 && abs[1] == ':', "the full name of a.txt has a drive letter: " + abs);

  struct Case {
    std::string x, y;
    bool same;
  };
  // clang-format off
  const Case cases[] = {
      {"a.txt",       "a.txt",                 true},
      {"a.txt",       ".\\a.txt",              true},
      {"a.txt",       "./a.txt",               true},
      {"a.txt",       "A.TXT",                 true},   // names differing in case name one file
      {"a.txt",       "sub\\..\\a.txt",        true},
      {"a.txt",       abs,                     true},   // with the drive letter
      {"a.txt",       with_slashes(abs),       true},
      {"a.txt",       "hard.txt",              true},   // one file, two names: the index decides
      {"a.txt",       "b.txt",                 false},  // the same bytes, another file
      {"sub\\c.txt",  "sub/c.txt",             true},
      {"sub",         "sub\\c.txt",            false},
      {"sub",         ".\\SUB",                true},
      {"a.txt",       "sub",                   false},
      {"NUL",         "nul",                   true},   // a device: identity from its full name
      {"NUL",         "a.txt",                 false},
  };
  // clang-format on
  for (const Case& c : cases) {
    FileInfo ix, iy;
    const int ex = sys.stat(c.x.c_str(), ix);
    const int ey = sys.stat(c.y.c_str(), iy);
    check(ex == 0 && ey == 0, "stat " + c.x + " and " + c.y + ": errno " + str(ex) + ", " + str(ey));
    check((ix.id == iy.id) == c.same, c.x + " and " + c.y + (c.same ? " are one file" : " are two files"));
  }
  // A file's identity is the same by name and by its open handle.
  Handle h = recio::kNoHandle;
  FileInfo by_name, by_handle;
  check(sys.open("a.txt", Access::ReadOnly, h) == 0, "open a.txt");
  check(sys.stat("a.txt", by_name) == 0 && sys.fstat(h, by_handle) == 0, "stat and fstat of a.txt");
  check(by_name.id == by_handle.id, "stat and fstat give a.txt one identity");
  check(by_handle.regular && by_handle.seekable && by_handle.size == 5, "fstat of a.txt: a file of 5 bytes");
  sys.close(h);
}

void kinds(System& sys) {
  struct Case {
    std::string name;
    int err;
    bool directory, regular;
    std::int64_t size;
  };
  // clang-format off
  const Case cases[] = {
      {"a.txt",                    0,      false, true,  5},
      {"sub",                      0,      true,  false, -1},
      {full_path("sub"),           0,      true,  false, -1},
      {"NUL",                      0,      false, false, 0},
      {"missing.txt",              ENOENT, false, false, 0},
      {"no_dir\\missing.txt",      ENOENT, false, false, 0},
      {"no_dir/missing.txt",       ENOENT, false, false, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    FileInfo info;
    const int err = sys.stat(c.name.c_str(), info);
    check(err == c.err, "stat " + c.name + ": errno " + str(err) + ", expected " + str(c.err));
    if (err != 0 || c.err != 0) continue;
    check(info.directory == c.directory && info.regular == c.regular && info.seekable == c.regular,
          "stat " + c.name + ": the kind of object");
    if (c.size >= 0) check(info.size == c.size, "stat " + c.name + ": size " + std::to_string(info.size));
  }
}

void terminals(System& sys, bool console) {
  Handle file = recio::kNoHandle, nul = recio::kNoHandle;
  check(sys.open("a.txt", Access::ReadOnly, file) == 0 && sys.open("NUL", Access::ReadWrite, nul) == 0,
        "open a.txt and NUL");
  int pipe[2] = {-1, -1};
  check(_pipe(pipe, 256, _O_BINARY) == 0, "a pipe");
  check(!sys.is_terminal(file), "a file is no console");
  check(_isatty(nul) != 0, "the C runtime takes NUL for a character device");
  check(!sys.is_terminal(nul), "NUL is no console");
  check(!sys.is_terminal(pipe[0]) && !sys.is_terminal(pipe[1]), "a pipe is no console");
  FileInfo info;
  check(sys.fstat(nul, info) == 0 && !info.regular && !info.directory && !info.seekable, "fstat of NUL");
  check(sys.fstat(pipe[0], info) == 0 && !info.regular && !info.seekable, "fstat of a pipe");
  if (console) check(sys.is_terminal(1), "standard output on a console is one");
  sys.close(file);
  sys.close(nul);
  _close(pipe[0]);
  _close(pipe[1]);
}

void standard_streams() {
  // native_system() has set them binary: setting binary again reports binary as the mode before.
  for (int fd : {0, 1, 2})
    check(_setmode(fd, _O_BINARY) == _O_BINARY, "descriptor " + str(fd) + " is in binary mode");
}

void files(System& sys) {
  // create: a missing file made empty; one that exists keeps its bytes; no directory, no file.
  check(sys.create("new.txt") == 0 && file_bytes("new.txt").empty(), "create makes an empty file");
  put_file("old.txt", "keep\r\n");
  check(sys.create("old.txt") == 0 && file_bytes("old.txt") == "keep\r\n", "create keeps an existing file");
  const int missing = sys.create("no_dir\\new.txt");
  check(missing == ENOENT, "create in a missing directory: errno " + str(missing));
  check(sys.create("sub") != 0, "create of a directory's name fails");

  // Bytes written and read back unchanged: no CR added before an LF, no end at a Ctrl-Z or a NUL.
  const std::string bytes("a\nb\r\n\x1a\x1a c\0d\r\r\n\n", 15);
  Handle h = recio::kNoHandle;
  check(sys.open("new.txt", Access::ReadWrite, h) == 0, "open new.txt read-write");
  std::size_t put = 0;
  check(sys.write(h, bytes.data(), bytes.size(), put) == 0 && put == bytes.size(), "write all bytes");
  check(file_bytes("new.txt") == bytes, "the file holds exactly the bytes written");
  check(sys.seek(h, 0) == 0 && read_rest(sys, h) == bytes, "the bytes read back are those written");
  check(sys.seek(h, 3) == 0 && read_rest(sys, h) == bytes.substr(3), "read from a position");
  check(sys.seek(h, 100) == 0 && read_rest(sys, h).empty(), "read past the end: nothing");

  // Others may read and write the file while it is open here.
  const HANDLE other =
      CreateFileA("new.txt", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  check(other != INVALID_HANDLE_VALUE, "another program opens the open file to read and write");
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);

  // A file that another program holds without sharing: it exists, with its kind and identity, but
  // does not open.
  put_file("locked.txt", "locked\r\n");
  const HANDLE lock = CreateFileA("locked.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  check(lock != INVALID_HANDLE_VALUE, "another program holds locked.txt without sharing");
  FileInfo locked;
  check(sys.stat("locked.txt", locked) == 0 && locked.regular && locked.size == 8, "stat of a file held");
  Handle l = recio::kNoHandle;
  const int held = sys.open("locked.txt", Access::ReadOnly, l);
  check(held == EACCES, "open of a file held without sharing: errno " + str(held));
  if (held == 0) sys.close(l);
  if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);

  // Cut to a length; the file keeps what lies before it.
  FileInfo info;
  check(sys.truncate(h, 5) == 0 && sys.fstat(h, info) == 0 && info.size == 5, "truncate to 5 bytes");
  check(sys.close(h) == 0 && file_bytes("new.txt") == bytes.substr(0, 5), "the cut file after close");

  // A read-only file opens for reading only: the layer falls back from read-write to read-only.
  put_file("ro.txt", "ro\r\n");
  SetFileAttributesA("ro.txt", FILE_ATTRIBUTE_READONLY);
  Handle r = recio::kNoHandle;
  const int rw = sys.open("ro.txt", Access::ReadWrite, r);
  if (rw == 0) {
    // Wine run by root writes a read-only file like the Unix superuser does: nothing to check here.
    std::printf("SKIP a read-only file opened read-write (the attribute does not keep this user out)\n");
    sys.close(r);
  } else {
    check(rw == EACCES, "open of a read-only file read-write: errno " + str(rw));
  }
  check(sys.open("ro.txt", Access::ReadOnly, r) == 0 && read_rest(sys, r) == "ro\r\n", "open it read-only");
  sys.close(r);
  SetFileAttributesA("ro.txt", FILE_ATTRIBUTE_NORMAL);

  // A directory is not opened as a file.
  Handle d = recio::kNoHandle;
  check(sys.open("sub", Access::ReadWrite, d) != 0 && sys.open("sub", Access::ReadOnly, d) != 0,
        "a directory does not open as a file");
}

}  // namespace

int main(int argc, char** argv) {
  const bool console = argc > 1 && std::strcmp(argv[1], "--console") == 0;
  System& sys = recio::native_system();
  standard_streams();
  identities(sys);
  kinds(sys);
  terminals(sys, console);
  files(sys);
  std::printf(failures == 0 ? "system_check: every check passed\n" : "system_check: FAILED\n");
  return failures == 0 ? 0 : 1;
}
