// The platform on Windows: the C runtime's descriptor calls (msvcrt), so that a Handle is a
// descriptor as on POSIX and the error numbers are errno values with the runtime's strerror texts,
// and the Win32 calls that the runtime does not offer (the identity of a file, the console).
//
//   every descriptor in binary mode (the standard ones set so at start): the layer alone writes CR LF
//   create("out.txt")   _sopen(_O_WRONLY | _O_CREAT), shared for reading and writing, then _close
//   open("C:\\d\\m.txt", Access::ReadWrite, h)   _sopen(_O_RDWR | _O_BINARY, _SH_DENYNO)
//   stat("alias.txt").id == stat("model.txt").id   the volume's serial number and the file index
//   is_terminal(1)   a real console (GetConsoleMode succeeds): not the NUL device, not a pipe
//   Ctrl-C at a console read   EINTR: the read is asked again while the default action ends the run
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>

#include "recio/system.h"

namespace recio {
namespace {

// The volume of an identity made from a name: no volume has this serial number, which is 32 bits.
constexpr std::uint64_t kNamedVolume = ~std::uint64_t{0};

// The errno value of a Win32 error, for the calls that the C runtime does not make for us.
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
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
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
// name, in any case of its letters A to Z, is the same object. FNV-1a of the full path.
FileId id_of_name(const char* name) {
  char full[MAX_PATH * 4];
  const DWORD n = GetFullPathNameA(name, sizeof full, full, nullptr);
  const std::string path = n > 0 && n < sizeof full ? std::string(full, n) : std::string(name);
  std::uint64_t hash = 14695981039346656037u;
  for (char c : path) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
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
  info.seekable = info.regular;
  info.size =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(fi.nFileSizeHigh) << 32) | fi.nFileSizeLow);
  info.id = FileId{fi.dwVolumeSerialNumber,
                   (static_cast<std::uint64_t>(fi.nFileIndexHigh) << 32) | fi.nFileIndexLow};
  return 0;
}

unsigned int chunk(std::size_t n) { return n > INT_MAX ? INT_MAX : static_cast<unsigned int>(n); }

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
    const int fd =
        _sopen(name, _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, _S_IREAD | _S_IWRITE);
    if (fd < 0) return errno;
    return _close(fd) == 0 ? 0 : errno;
  }

  int create_new(const char* name, Handle& h) override {
    h = _sopen(name, _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
               _S_IREAD | _S_IWRITE);
    return h < 0 ? errno : 0;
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
  // existing target).
  int rename(const char* from, const char* to) override {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0 ? 0 : errno_of(GetLastError());
  }

  int remove(const char* name) override { return _unlink(name) != 0 ? errno : 0; }

  int sync(Handle h) override { return _commit(h) != 0 ? errno : 0; }

  int open(const char* name, Access access, Handle& h) override {
    const int mode = access == Access::ReadWrite  ? _O_RDWR
                     : access == Access::ReadOnly ? _O_RDONLY
                                                  : _O_WRONLY;
    // Other programs may read and write the file while it is open here.
    h = _sopen(name, mode | _O_BINARY | _O_NOINHERIT, _SH_DENYNO);
    return h < 0 ? errno : 0;
  }

  int read(Handle h, char* buf, std::size_t n, std::size_t& got) override {
    got = 0;
    const HANDLE oh = os_handle(h);
    if (is_console(oh)) {
      // A console read that Ctrl-C interrupts succeeds with no bytes and the error
      // ERROR_OPERATION_ABORTED; it is not the end of the input. As EINTR it is asked again, and the
      // default action of the key, run on a thread of its own, ends the process meanwhile.
      DWORD k = 0;
      SetLastError(NO_ERROR);
      if (ReadFile(oh, buf, chunk(n), &k, nullptr) == 0) return errno_of(GetLastError());
      if (k == 0 && GetLastError() == ERROR_OPERATION_ABORTED) return EINTR;
      got = k;
      return 0;
    }
    const int r = _read(h, buf, chunk(n));
    if (r < 0) return errno;
    got = static_cast<std::size_t>(r);
    return 0;
  }

  int write(Handle h, const char* buf, std::size_t n, std::size_t& put) override {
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
    const HANDLE oh =
        CreateFileA(name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (oh == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
    int err = info_of(oh, info);
    if (err == 0 && GetFileType(oh) != FILE_TYPE_DISK) info.id = id_of_name(name);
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
};

}  // namespace

System& native_system() {
  static WindowsSystem system;
  return system;
}

}  // namespace recio
