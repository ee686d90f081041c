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
//   name_bytes(L"Données") == "Donn\xE9es" (code page 1252), name_bytes(L"Ωmega") is UTF-8
//   system_path(a name whose full path passes 260 characters) == L"\\\\?\\" + its full path
//   stat("CON"), stat("con.out"), stat("CONOUT$"): a device, one object for CON and con.out
//   create_new, write, sync, rename over, remove: on a Unicode name in a folder 300 characters deep
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "recio/diagnostic.h"
#include "recio/dry_run.h"
#include "recio/system.h"
#include "recio/windows_names.h"

namespace {

using recio::Access;
using recio::FileInfo;
using recio::Handle;
using recio::name_bytes;
using recio::System;
using recio::system_path;
using recio::wide_name;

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
  // Ωmega.txt (in UTF-8 bytes) and a hard link to it, Données.txt (in code page 1252 bytes).
  put_file("x.txt", "omega\r\n");
  check(MoveFileW(L"x.txt", L"\u03A9mega.txt") != 0 &&
            CreateHardLinkW(L"Donn\u00E9es.txt", L"\u03A9mega.txt", nullptr) != 0,
        "Unicode names and a hard link between them");
  const std::string abs = full_path("a.txt");
  check(abs.size() > 2 && abs[1] == ':', "the full name of a.txt has a drive letter: " + abs);

  struct Case {
    std::string x, y;
    bool same;
  };
  // clang-format off
  const Case cases[] = {
      {"a.txt",                  "a.txt",                            true},
      {"a.txt",                  ".\\a.txt",                         true},
      {"a.txt",                  "./a.txt",                          true},
      {"a.txt",                  "A.TXT",                            true},  // names differing in case name one file
      {"a.txt",                  "sub\\..\\a.txt",                   true},
      {"a.txt",                  abs,                                true},  // with the drive letter
      {"a.txt",                  with_slashes(abs),                  true},
      {"a.txt",                  "hard.txt",                         true},  // one file, two names: the index decides
      {"a.txt",                  "b.txt",                            false}, // the same bytes, another file
      {"sub\\c.txt",             "sub/c.txt",                        true},
      {"sub",                    "sub\\c.txt",                       false},
      {"sub",                    ".\\SUB",                           true},
      {"a.txt",                  "sub",                              false},
      {"NUL",                    "nul",                              true},  // a device: identity from its full name
      {"NUL",                    "a.txt",                            false},
      {"\xCE\xA9mega.txt",       "\xCF\x89MEGA.TXT",                 true},  // Ωmega, ωMEGA: other letter case
      {"\xCE\xA9mega.txt",       "Donn\xE9" "es.txt",                true},  // the hard link, named in code page 1252
      {"\xCE\xA9mega.txt",       ".\\sub\\..\\\xCE\xA9mega.txt",     true},
      {"Donn\xC3\xA9" "es.txt",  "DONN\xC9" "ES.TXT",                true},  // in UTF-8, and in capitals in 1252
      {"\xCE\xA9mega.txt",       "a.txt",                            false},
  };
  // clang-format on
  for (const Case& c : cases) {
    FileInfo ix, iy;
    const int ex = sys.stat(c.x.c_str(), ix);
    const int ey = sys.stat(c.y.c_str(), iy);
    check(ex == 0 && ey == 0, "stat " + c.x + " and " + c.y + ": errno " + str(ex) + ", " + str(ey));
    check((ix.id == iy.id) == c.same, c.x + " and " + c.y + (c.same ? " are one file" : " are two files"));
  }
  // Names that need not exist: one key for one file to be (its folder's identity, its last part).
  struct NameCase {
    std::string x, y;
    bool same;
  };
  // clang-format off
  const NameCase names[] = {
      {"new.svg",               "NEW.SVG",                true},   // letter case
      {"new.svg",               ".\\new.svg",             true},
      {"sub\\new.svg",          "sub/NEW.svg",            true},   // either separator
      {"sub\\new.svg",          "SUB\\..\\sub\\new.svg",    true},
      {with_slashes(abs).substr(0, 2) + "new.svg", "new.svg", true},  // "Z:new.svg": the drive's current folder
      {"new.svg",               "sub\\new.svg",           false},
      {"new.svg",               "new.svgx",               false},
  };
  // clang-format on
  for (const NameCase& c : names) {
    recio::NameKey kx, ky;
    const int ex = recio::name_key(sys, c.x.c_str(), kx);
    const int ey = recio::name_key(sys, c.y.c_str(), ky);
    check(ex == 0 && ey == 0, "name_key " + c.x + " and " + c.y + ": errno " + str(ex) + ", " + str(ey));
    check((kx == ky) == c.same, c.x + " and " + c.y + (c.same ? " name one file" : " name two files"));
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
  check(held == ETXTBSY, "open of a file held without sharing: errno " + str(held) + ", not EACCES");
  if (held == 0) sys.close(l);
  check(recio::error_text(ETXTBSY) == "Another program has the file open", "the text of a file in use");
  put_file("new.tmp", "new\r\n");
  const int over = sys.rename("new.tmp", "locked.txt");
  check(over == ETXTBSY, "rename over a file held without sharing: errno " + str(over));
  check(file_bytes("new.tmp") == "new\r\n", "the new file stays where it was");
  if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
  check(file_bytes("locked.txt") == "locked\r\n", "the file held keeps its bytes");

  // Cut to a length; the file keeps what lies before it.
  FileInfo info;
  check(sys.truncate(h, 5) == 0 && sys.fstat(h, info) == 0 && info.size == 5, "truncate to 5 bytes");
  check(sys.close(h) == 0 && file_bytes("new.txt") == bytes.substr(0, 5), "the cut file after close");

  // A read-only file opens for reading only (the layer falls back from read-write to read-only), and
  // is neither replaced nor removed: the attribute keeps everyone out, as on Windows, also where wine
  // runs as root, whom the Unix permissions would let in.
  put_file("ro.txt", "ro\r\n");
  SetFileAttributesA("ro.txt", FILE_ATTRIBUTE_READONLY);
  Handle r = recio::kNoHandle;
  for (Access a : {Access::ReadWrite, Access::WriteOnly}) {
    const int rw = sys.open("ro.txt", a, r);
    check(rw == EACCES, "open of a read-only file for writing: errno " + str(rw));
    if (rw == 0) sys.close(r);
  }
  check(sys.create("ro.txt") == EACCES, "create of a read-only file: EACCES");
  put_file("ro.new", "new\r\n");
  check(sys.rename("ro.new", "ro.txt") == EACCES, "rename over a read-only file: EACCES");
  check(sys.remove("ro.txt") == EACCES, "remove of a read-only file: EACCES");
  check(file_bytes("ro.txt") == "ro\r\n", "the read-only file keeps its bytes: " + file_bytes("ro.txt"));
  check((GetFileAttributesA("ro.txt") & FILE_ATTRIBUTE_READONLY) != 0,
        "the read-only file keeps its attribute: " + str(static_cast<int>(GetFileAttributesA("ro.txt"))));
  check(sys.open("ro.txt", Access::ReadOnly, r) == 0 && read_rest(sys, r) == "ro\r\n", "open it read-only");
  sys.close(r);
  SetFileAttributesA("ro.txt", FILE_ATTRIBUTE_NORMAL);

  // A directory is not opened as a file.
  Handle d = recio::kNoHandle;
  check(sys.open("sub", Access::ReadWrite, d) != 0 && sys.open("sub", Access::ReadOnly, d) != 0,
        "a directory does not open as a file");
}

// UTF-16 as UTF-8, for the messages.
std::string utf8(const std::wstring& w) {
  std::string s;
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  s.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::string hex(const std::string& bytes) {
  std::string s;
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, c < 0x80 && c >= 0x20 ? "%c" : "\\x%02X", c);
    s += b;
  }
  return s;
}

// The bytes of a name and its UTF-16 (wine's ANSI code page is 1252, its OEM code page 437).
void encodings() {
  check(GetACP() == 1252, "the ANSI code page is 1252 (the cases below assume it): " + str(GetACP()));
  struct Case {
    std::wstring wide;
    std::string bytes;  // what name_bytes gives, and wide_name reads back
  };
  // clang-format off
  const Case cases[] = {
      {L"model.txt",               "model.txt"},
      {L"Donn\u00E9es",            "Donn\xE9" "es"},                      // 1252 holds it
      {L"M\u00FCller-Stra\u00DFe", "M\xFCller-Stra\xDF" "e"},
      {L"\u03A9mega",              "\xCE\xA9mega"},                       // 1252 has no Omega: UTF-8
      {L"\u30B5\u30A4\u30C8",      "\xE3\x82\xB5\xE3\x82\xA4\xE3\x83\x88"},
      {L"Vulkan-\U0001F30B",       "Vulkan-\xF0\x9F\x8C\x8B"},          // a surrogate pair
      {L"\u00C3\u00A9",            "\xC3\x83\xC2\xA9"},                  // in 1252 "\xC3\xA9", which is UTF-8 for é
      {L"caf\u00E9 \u03A9",         "caf\xC3\xA9 \xCE\xA9"},               // one character 1252 lacks: all UTF-8
  };
  // clang-format on
  for (const Case& c : cases) {
    check(name_bytes(c.wide) == c.bytes, "name_bytes(" + utf8(c.wide) + ") = " + hex(name_bytes(c.wide)));
    check(wide_name(c.bytes) == c.wide, "wide_name(" + hex(c.bytes) + ") = " + utf8(wide_name(c.bytes)));
  }
  // Bytes that are not UTF-8 are the ANSI code page's; a line piped to the prompt, the console's
  // input code page's (437 without a console): "Donn\x82" "es" is Données there.
  check(wide_name("Donn\xE9"
                  "es") == L"Donn\u00E9es",
        "1252 bytes read in 1252");
  check(!recio::valid_utf8("\xC0\xAF") && !recio::valid_utf8("\xED\xA0\x80") &&
            !recio::valid_utf8("\xF4\x90\x80\x80") && !recio::valid_utf8("\xE3\x82") &&
            recio::valid_utf8("\xF4\x8F\xBF\xBF"),
        "overlong forms, surrogates, code points beyond U+10FFFF and cut sequences are no UTF-8");
  check(recio::typed_name_bytes("Donn\x82"
                                "es") ==
            "Donn\xE9"
            "es",
        "a piped line in code page 437: " + hex(recio::typed_name_bytes("Donn\x82"
                                                                        "es")));
  check(recio::typed_name_bytes("\xCE\xA9mega") == "\xCE\xA9mega", "a piped line in UTF-8 stays as it is");
  check(recio::typed_name_bytes("plain.ctl") == "plain.ctl", "a piped line in ASCII stays as it is");
}

// The names the wide calls get: as given while the full path is short; beyond 260 characters the
// full path with \\?\ (which turns off the system's own resolution of "..", "/" and trailing dots,
// done by GetFullPathNameW first).
void paths() {
  const std::wstring here = recio::full_path(L".");
  check(system_path("a.txt") == L"a.txt", "a short name as it is");
  check(system_path("CON") == L"CON" && system_path("\\\\.\\COM1") == L"\\\\.\\COM1", "a device as it is");
  std::string deep = "d";
  std::wstring want = L"\\\\?\\" + here + L"\\d";
  while (deep.size() + here.size() < 300) {
    deep += "/0123456789";
    want += L"\\0123456789";
  }
  deep += "/../x.txt.";
  want.resize(want.size() - 11);  // the last folder, undone by ".."
  want += L"\\x.txt";             // the trailing dot dropped, as Windows drops it
  const std::wstring got = system_path(deep);
  check(got == want, "a long name with .. and a trailing dot: " + utf8(got) + " expected " + utf8(want));
  check(system_path("\\\\?\\C:\\x") == L"\\\\?\\C:\\x", "a name with \\\\?\\ as it is");
}

// CON, con.out and CONOUT$ are the console; NUL, nul.txt, AUX are devices too. With a console, CON
// opens for writing, and what is written there reaches it.
void devices(System& sys, bool console) {
  const char* names[] = {"CON",     "con.out", "CONOUT$", "conin$",    "NUL",
                         "nul.txt", "AUX",     "Aux.dat", "\\\\.\\NUL"};
  for (const char* name : names) {
    FileInfo info;
    const int err = sys.stat(name, info);
    check(err == 0, std::string("stat ") + name + ": errno " + str(err));
    check(!info.regular && !info.directory && !info.seekable, std::string(name) + " is a device");
  }
  FileInfo con, con_out, nul, nul_txt;
  sys.stat("CON", con), sys.stat("con.out", con_out), sys.stat("NUL", nul), sys.stat("nul.txt", nul_txt);
  check(con.id == con_out.id && nul.id == nul_txt.id && con.id != nul.id, "con.out is CON, nul.txt is NUL");
  // Names ending in a dot or a blank are the name without it.
  FileInfo a, a_dot, a_blank;
  check(sys.stat("a.txt", a) == 0 && sys.stat("a.txt.", a_dot) == 0 && sys.stat("a.txt ", a_blank) == 0 &&
            a.id == a_dot.id && a.id == a_blank.id,
        "a.txt. and \"a.txt \" are a.txt");
  check(sys.create("dot.out.") == 0 && file_bytes("dot.out").empty(), "create of dot.out. makes dot.out");
  if (!console) return;
  for (const char* name : {"CON", "CONOUT$"}) {
    Handle h = recio::kNoHandle;
    const int err = sys.open(name, Access::WriteOnly, h);
    check(err == 0, std::string("open ") + name + " for writing: errno " + str(err));
    FileInfo info;
    check(err == 0 && sys.fstat(h, info) == 0 && !info.regular && !info.seekable,
          std::string(name) + " is no file");
    std::size_t put = 0;
    check(err == 0 && sys.write(h, "\r", 1, put) == 0 && put == 1, std::string("write to ") + name);
    if (err == 0) sys.close(h);
  }
}

// The calls that replace a file, on Unicode names 300 characters deep: create_new, write, sync,
// rename over the old file, remove.
void replacement(System& sys) {
  std::string dir = "\xCE\xA9mega";  // Ωmega, in UTF-8
  CreateDirectoryW(wide_name(dir).c_str(), nullptr);
  while (recio::full_path(wide_name(dir)).size() < 300) {
    dir +=
        "\\Donn\xC3\xA9"
        "es-\xE3\x82\xB5\xE3\x82\xA4\xE3\x83\x88";  // Données-サイト
    check(CreateDirectoryW(system_path(dir).c_str(), nullptr) != 0,
          "a folder " + str(static_cast<int>(dir.size())) + " deep");
  }
  const std::string old_name = dir + "\\r\xC3\xA9sultat.out", new_name = dir + "\\r\xC3\xA9sultat.out.new";
  const std::wstring full = recio::full_path(wide_name(old_name));
  check(full.size() > 300,
        "the name's full path passes 300 characters: " + str(static_cast<int>(full.size())));
  Handle h = recio::kNoHandle;
  check(sys.create(old_name.c_str()) == 0, "create beyond 300 characters");
  check(sys.create_new(new_name.c_str(), h) == 0, "create_new beyond 300 characters");
  Handle again = recio::kNoHandle;
  check(sys.create_new(new_name.c_str(), again) == EEXIST, "create_new of a name taken: EEXIST");
  std::size_t put = 0;
  check(sys.write(h, "new\r\n", 5, put) == 0 && put == 5 && sys.sync(h) == 0, "write and sync");
  check(sys.close(h) == 0, "close");
  check(sys.rename(new_name.c_str(), old_name.c_str()) == 0, "rename over the old file");
  FileInfo info;
  check(sys.stat(new_name.c_str(), info) == ENOENT, "the new name is gone");
  check(sys.stat(old_name.c_str(), info) == 0 && info.size == 5, "the old name holds the new bytes");
  check(sys.open(old_name.c_str(), Access::ReadOnly, h) == 0 && read_rest(sys, h) == "new\r\n",
        "read them back");
  sys.close(h);
  // The file is there under its Unicode name, for any program.
  const HANDLE other =
      CreateFileW(full.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  check(other != INVALID_HANDLE_VALUE || full.size() >= MAX_PATH,
        "another program opens it by its full name");
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  check(sys.remove(old_name.c_str()) == 0 && sys.stat(old_name.c_str(), info) == ENOENT, "remove");
  check(sys.remove(old_name.c_str()) == ENOENT, "remove of a missing file: ENOENT");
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
  encodings();
  paths();
  devices(sys, console);
  replacement(sys);
  std::printf(failures == 0 ? "system_check: every check passed\n" : "system_check: FAILED\n");
  return failures == 0 ? 0 : 1;
}
