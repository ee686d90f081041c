// The platform on Windows: the C runtime's descriptor calls (msvcrt), so that a Handle is a
// descriptor as on POSIX and the error numbers are errno values with the runtime's strerror texts,
// and the Win32 calls that the runtime does not offer (the identity of a file, the console). Every
// name reaches the system in UTF-16 through the wide calls, made of the name's bytes by
// system_path (recio/windows_names.h: UTF-8 or the ANSI code page, \\?\ beyond 260 characters).
//
//   every descriptor in binary mode (the standard ones set so at start): the layer alone writes CR LF
//   create("out.txt")   _wsopen(_O_WRONLY | _O_CREAT), shared for reading and writing, then _close
//   open("C:\\d\\m.txt", Access::ReadWrite, h)   _wsopen(_O_RDWR | _O_BINARY, _SH_DENYNO)
//   stat("alias.txt").id == stat("model.txt").id   the volume's serial number and the file index
//   stat("CON"), stat("con.out"), stat("CONOUT$")   a character device, also without a console
//   is_terminal(1)   a real console (GetConsoleMode succeeds): not the NUL device, not a pipe
//   read(0, ...) on a console   ReadConsoleW, each line handed on as the bytes of name_bytes
//   write(1, ...) on a console  WriteConsoleW of the characters the bytes name (wide_name); to a file
//                               or a pipe the bytes as they are
//   Ctrl-C at a console read   EINTR: the read is asked again while the console control handler
//                               removes the replacements not yet renamed and ends the run
//   open/create/rename/remove of a file with the read-only attribute, for writing: EACCES, as
//                               Windows refuses it to everyone (wine run by root would not)
//   a file another program has open without sharing (a sharing or lock violation): ETXTBSY, which
//                               the diagnostics show as "another program has the file open"
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "recio/system.h"
#include "recio/windows_names.h"

namespace recio {
namespace {

// The volume of an identity made from a name: no volume has this serial number, which is 32 bits.
constexpr std::uint64_t kNamedVolume = ~std::uint64_t{0};

// A file that another program has open without sharing it so (the error numbers have no such
// case): "text file busy", an open refused for its access mode as EACCES is, so that a unit that
// may not write a file held for reading still reads it (recio/error_text names it).
constexpr int kFileInUse = ETXTBSY;

// The errno value of a Win32 error, for the calls that the C runtime does not make for us.
int errno_of(DWORD error);

// The errno value of a C runtime call that failed: its own, except for a file in use, which the
// runtime calls EACCES like a file that may not be written (its Win32 error tells them apart).
int crt_error() {
  const DWORD error = static_cast<DWORD>(_doserrno);
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? kFileInUse : errno;
}

// Whether an existing file (not a folder) has the read-only attribute: Windows refuses to write,
// replace or remove it, whoever asks.
bool read_only(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Whether another program has the file open so that it may not be deleted, which a replacement
// needs (some systems call a rename over it a sharing violation, others access denied).
bool in_use(const std::wstring& path) {
  const HANDLE oh = CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (oh != INVALID_HANDLE_VALUE) {
    CloseHandle(oh);
    return false;
  }
  const DWORD error = GetLastError();
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return kFileInUse;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_BROKEN_PIPE:
      return EPIPE;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    default:
      return EINVAL;
  }
}

HANDLE os_handle(Handle h) { return reinterpret_cast<HANDLE>(_get_osfhandle(h)); }

bool is_console(HANDLE oh) {
  DWORD mode = 0;
  return oh != INVALID_HANDLE_VALUE && GetConsoleMode(oh, &mode) != 0;
}

// An identity from a name, for an object without a file index (a device such as NUL): the same full
// name, in any case of its letters A to Z, is the same object (con.out is \\.\con, so CON). FNV-1a
// (64-bit offset basis and prime) of the full path's UTF-16 units.
FileId id_of_name(const std::wstring& full) {
  std::uint64_t hash = 14695981039346656037u;
  for (wchar_t c : full) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    hash = (hash ^ static_cast<std::uint16_t>(c)) * 1099511628211u;
  }
  return FileId{kNamedVolume, hash};
}

// What the handle of an open object is: a file or directory on a volume, a character device (the
// console, NUL) or a pipe. 0, or the errno value.
int info_of(HANDLE oh, FileInfo& info) {
  info = FileInfo{};
  SetLastError(NO_ERROR);
  const DWORD type = GetFileType(oh);
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return errno_of(GetLastError());
  if (type != FILE_TYPE_DISK) return 0;  // a device or a pipe: no length, no positions
  BY_HANDLE_FILE_INFORMATION fi;
  if (GetFileInformationByHandle(oh, &fi) == 0) return errno_of(GetLastError());
  info.directory = (fi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.regular = !info.directory;
  info.links = fi.nNumberOfLinks;  // a hard-linked output is written in place, as on POSIX
  info.seekable = info.regular;
  info.size =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(fi.nFileSizeHigh) << 32) | fi.nFileSizeLow);
  info.id = FileId{fi.dwVolumeSerialNumber,
                   (static_cast<std::uint64_t>(fi.nFileIndexHigh) << 32) | fi.nFileIndexLow};
  return 0;
}

unsigned int chunk(std::size_t n) { return n > INT_MAX ? INT_MAX : static_cast<unsigned int>(n); }

// UTF-16 units asked of one console read: a line typed is far shorter, and older consoles refuse a
// read whose buffer passes their 64 KiB of shared memory.
constexpr DWORD kConsoleUnits = 4096;

// What a console read gave and the caller has not taken yet: the bytes of each line, and a high
// surrogate whose low half the next read brings.
struct ConsoleInput {
  std::string bytes;
  std::size_t pos = 0;
  wchar_t high = 0;
};

// ---- Replacements removed at Ctrl-C ---------------------------------------------------------------
//
// The files create_new made that are not yet renamed or removed. Ctrl-C, Ctrl-Break, the console's
// window closed, a logoff or a shutdown (each a console control event, which Windows hands to a
// thread of its own) first removes them, then ends the process with the status Windows gives it
// for Ctrl-C (STATUS_CONTROL_C_EXIT), as the POSIX platform removes them at a signal. The table
// changes only under its lock, which the handler takes and keeps to the end: the run never renames a
// file while it is being removed, and makes no new one after. A replacement is opened sharing its
// deletion, so that it can be removed while it is open; a full table leaves a file out (it is then
// left behind, as after a process is killed).
constexpr std::size_t kSlots = 8;  // the layer has one replacement per output unit: a few at most

struct Pending {
  CRITICAL_SECTION lock;
  std::wstring names[kSlots];
  Pending() { InitializeCriticalSection(&lock); }
};

Pending& pending() {
  static Pending p;
  return p;
}

class PendingLocked {
 public:
  PendingLocked() { EnterCriticalSection(&pending().lock); }
  ~PendingLocked() { LeaveCriticalSection(&pending().lock); }
  PendingLocked(const PendingLocked&) = delete;
  PendingLocked& operator=(const PendingLocked&) = delete;
};

BOOL WINAPI remove_pending_and_end(DWORD) {
  EnterCriticalSection(&pending().lock);  // kept: the process ends here
  for (const std::wstring& name : pending().names)
    if (!name.empty()) DeleteFileW(name.c_str());
  // What the default action of Ctrl-C does; the files open here close, and one removed while open
  // goes with its last handle.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  return TRUE;
}

// Called under the lock. The handler is installed once; where Ctrl-C is ignored (a process started
// so) Windows does not call it for Ctrl-C, as an ignored SIGINT stays ignored.
void add_pending(const std::wstring& name) {
  static bool installed = false;
  if (!installed) installed = SetConsoleCtrlHandler(remove_pending_and_end, TRUE) != 0;
  for (std::wstring& slot : pending().names) {
    if (slot.empty()) {
      slot = name;
      return;
    }
  }
}

void drop_pending(const std::wstring& name) {
  for (std::wstring& slot : pending().names) {
    if (slot == name) {
      slot.clear();
      return;
    }
  }
}

class WindowsSystem final : public System {
 public:
  // The standard descriptors in binary mode: the C runtime neither adds a CR before an LF written nor
  // drops a CR or stops at a Ctrl-Z read; the layer does what the console needs. A descriptor that is
  // not open (a program started without a console) stays so.
  WindowsSystem() {
    for (int fd : {0, 1, 2}) _setmode(fd, _O_BINARY);
  }

  int create(const char* name) override {
    // _O_CREAT without _O_TRUNC: a file that appeared in the meantime keeps its contents.
    const std::wstring path = system_path(name);
    if (read_only(path)) return EACCES;
    const int fd = _wsopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                           _S_IREAD | _S_IWRITE);
    if (fd < 0) return crt_error();
    return _close(fd) == 0 ? 0 : errno;
  }

  // Shared for reading, writing and deletion: the control handler may remove it while it is open.
  int create_new(const char* name, Handle& h) override {
    h = kNoHandle;
    const std::wstring path = system_path(name);
    PendingLocked locked;
    const HANDLE oh = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (oh == INVALID_HANDLE_VALUE) {
      // A name Windows cannot create (recio/names.h) is EINVAL, as the C runtime's create has it.
      const DWORD error = GetLastError();
      return error == ERROR_INVALID_NAME ? EINVAL : errno_of(error);
    }
    h = _open_osfhandle(reinterpret_cast<intptr_t>(oh), _O_RDWR | _O_BINARY);
    if (h < 0) {
      const int err = errno;
      CloseHandle(oh);
      DeleteFileW(path.c_str());
      h = kNoHandle;
      return err;
    }
    add_pending(path);
    return 0;
  }

  // A replacement is written beside the name itself (a link is not followed), and owner and
  // permissions are the folder's, as for any new file.
  int resolve(const char* name, std::string& path) override {
    path = name;
    return 0;
  }
  int set_owner(Handle, const FileInfo&) override { return 0; }
  int set_mode(Handle, const FileInfo&) override { return 0; }

  // MoveFileEx replaces the target in one step on the same volume (the C runtime's rename refuses an
  // existing target). Renamed or removed, a replacement leaves the table in the same step.
  int rename(const char* from, const char* to) override {
    const std::wstring path = system_path(from), target = system_path(to);
    if (read_only(target)) return EACCES;
    PendingLocked locked;
    if (MoveFileExW(path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
      const DWORD error = GetLastError();
      return error == ERROR_ACCESS_DENIED && in_use(target) ? kFileInUse : errno_of(error);
    }
    drop_pending(path);
    return 0;
  }

  int remove(const char* name) override {
    const std::wstring path = system_path(name);
    PendingLocked locked;
    const int err = read_only(path) ? EACCES : _wunlink(path.c_str()) != 0 ? crt_error() : 0;
    drop_pending(path);
    return err;
  }

  int sync(Handle h) override { return _commit(h) != 0 ? errno : 0; }

  // ---- The replacement's and the batch's calls (recio/replace_file.h, recio/batch.h) ----
  // No unnamed file and no sync of a whole volume here: a named new file beside the target and a
  // sync of each file (ENOSYS, the fallback); a rename's name needs no sync of its folder on NTFS,
  // whose metadata is journalled, and a folder cannot be opened through the C runtime.
  int create_unnamed(const char*, Handle& h) override {
    h = kNoHandle;
    return ENOSYS;
  }
  int give_name(Handle, const char*) override { return ENOSYS; }
  std::uint32_t new_file_mode() override { return 0644; }  // set_mode does nothing here
  int sync_volume(Handle) override { return ENOSYS; }
  int sync_folder(const char*) override { return 0; }

  int open(const char* name, Access access, Handle& h) override {
    const int mode = access == Access::ReadWrite  ? _O_RDWR
                     : access == Access::ReadOnly ? _O_RDONLY
                                                  : _O_WRONLY;
    // Other programs may read and write the file while it is open here.
    const std::wstring path = system_path(name);
    if (access != Access::ReadOnly && read_only(path)) {
      h = kNoHandle;
      return EACCES;
    }
    h = _wsopen(path.c_str(), mode | _O_BINARY | _O_NOINHERIT, _SH_DENYNO);
    return h < 0 ? crt_error() : 0;
  }

  int read(Handle h, char* buf, std::size_t n, std::size_t& got) override {
    got = 0;
    const HANDLE oh = os_handle(h);
    if (is_console(oh)) return read_console(h, oh, buf, n, got);
    const int r = _read(h, buf, chunk(n));
    if (r < 0) return errno;
    got = static_cast<std::size_t>(r);
    return 0;
  }

  int write(Handle h, const char* buf, std::size_t n, std::size_t& put) override {
    const HANDLE oh = os_handle(h);
    if (is_console(oh)) return write_console(oh, buf, n, put);
    const int r = _write(h, buf, chunk(n));
    put = r < 0 ? 0 : static_cast<std::size_t>(r);
    return r < 0 ? errno : 0;
  }

  int seek(Handle h, std::int64_t offset) override { return _lseeki64(h, offset, SEEK_SET) < 0 ? errno : 0; }

  int truncate(Handle h, std::int64_t size) override { return _chsize_s(h, size); }

  int close(Handle h) override { return _close(h) != 0 ? errno : 0; }

  int stat(const char* name, FileInfo& info) override {
    // Only the object's attributes, which a file that another program holds without sharing still
    // gives; FILE_FLAG_BACKUP_SEMANTICS opens a directory too. A link is followed, as by stat.
    const std::wstring path = system_path(name);
    const HANDLE oh = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (oh == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      // A device that does not open for its attributes alone is there all the same: the console
      // (CON, con.out, CONOUT$) opens only to read or to write, and not at all without a console,
      // which is then the open's failure, as on Windows. A device that is missing (COM9) is not there.
      const std::wstring full = full_path(path);
      if (is_device(path, full) && errno_of(error) != ENOENT) {
        info = FileInfo{};
        info.id = id_of_name(full);
        return 0;
      }
      return errno_of(error);
    }
    int err = info_of(oh, info);
    if (err == 0 && GetFileType(oh) != FILE_TYPE_DISK) info.id = id_of_name(full_path(path));
    CloseHandle(oh);
    return err;
  }

  int fstat(Handle h, FileInfo& info) override {
    const HANDLE oh = os_handle(h);
    if (oh == INVALID_HANDLE_VALUE) return EBADF;
    return info_of(oh, info);
  }

  bool is_terminal(Handle h) override { return is_console(os_handle(h)); }

  int fill_standard_streams() override {
    // A descriptor without a handle (a program started with no console and no redirection) gets the
    // NUL device; descriptors are handed out lowest first, so with 0 .. fd - 1 open it lands on fd.
    for (int fd = 0; fd <= 2; ++fd) {
      const intptr_t h = _get_osfhandle(fd);
      if (h != -1 && h != -2) continue;  // -2: a descriptor without a stream of its own
      const int got = _open("NUL", (fd == 0 ? _O_RDONLY : _O_WRONLY) | _O_BINARY);
      if (got < 0) return errno;
      if (got != fd) {
        const int moved = _dup2(got, fd);
        const int err = errno;
        _close(got);
        if (moved != 0) return err;
      }
      _setmode(fd, _O_BINARY);
    }
    return 0;
  }

 private:
  // The console's wide input: each line typed (or pasted) becomes the bytes that name it, by the rule
  // of every name (name_bytes: the ANSI code page where it holds the line, else UTF-8); Ctrl-Z stays
  // byte 26 and a line still ends in CR LF, which the layer handles as from any other input.
  int read_console(Handle h, HANDLE oh, char* buf, std::size_t n, std::size_t& got) {
    ConsoleInput& in = console_input_[h];
    if (in.pos == in.bytes.size()) {
      wchar_t units[kConsoleUnits + 1];
      DWORD start = 0;
      if (in.high != 0) units[start++] = in.high;
      DWORD k = 0;
      // A console read that Ctrl-C interrupts succeeds with nothing read and the error
      // ERROR_OPERATION_ABORTED; it is not the end of the input. As EINTR it is asked again, and the
      // default action of the key, run on a thread of its own, ends the process meanwhile.
      SetLastError(NO_ERROR);
      if (ReadConsoleW(oh, units + start, kConsoleUnits, &k, nullptr) == 0) return errno_of(GetLastError());
      if (k == 0 && GetLastError() == ERROR_OPERATION_ABORTED) return EINTR;
      if (k == 0) return 0;  // the end of the input
      std::size_t len = start + k;
      in.high = 0;
      if (units[len - 1] >= 0xD800 && units[len - 1] <= 0xDBFF) in.high = units[--len];
      in.bytes.clear();
      in.pos = 0;
      const std::wstring_view typed(units, len);
      for (std::size_t from = 0; from < typed.size();) {
        const std::size_t end = std::min(typed.find(L'\n', from), typed.size() - 1) + 1;
        in.bytes += name_bytes(typed.substr(from, end - from));
        from = end;
      }
      if (in.bytes.empty()) return EINTR;  // only a high surrogate so far: read on
    }
    got = std::min(n, in.bytes.size() - in.pos);
    std::memcpy(buf, in.bytes.data() + in.pos, got);
    in.pos += got;
    return 0;
  }

  // The console's wide output: the characters the bytes name, line by line by the rule of every name
  // (wide_name: UTF-8 where the line is valid UTF-8, else the ANSI code page), whatever the console's
  // code page. The layer writes whole lines and strings, so no character is cut between writes.
  //
  //   "stackgen: Donn\xE9" "es.ctl:\r\n"  (1252)   -> L"stackgen: Données.ctl:\r\n"
  //   "sub\\\xCE\xA9mega.ctl,,,\r\n"   (UTF-8)  -> L"sub\\Ωmega.ctl,,,\r\n"
  int write_console(HANDLE oh, const char* buf, std::size_t n, std::size_t& put) {
    put = 0;
    const std::string_view bytes(buf, n);
    std::wstring wide;
    for (std::size_t from = 0; from < bytes.size();) {
      const std::size_t end = std::min(bytes.find('\n', from), bytes.size() - 1) + 1;
      wide += wide_name(bytes.substr(from, end - from));
      from = end;
    }
    for (std::size_t at = 0; at < wide.size();) {
      DWORD written = 0;
      const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, kConsoleUnits));
      if (WriteConsoleW(oh, wide.data() + at, ask, &written, nullptr) == 0) return errno_of(GetLastError());
      if (written == 0) return EIO;
      at += written;
    }
    put = n;
    return 0;
  }

  std::map<Handle, ConsoleInput> console_input_;
};

}  // namespace

System& native_system() {
  static WindowsSystem system;
  return system;
}

}  // namespace recio
