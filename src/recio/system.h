// The platform: every call the layer makes to the operating system goes through `System`, one call
// per member, each returning 0 or the platform's error number. Nothing above retries or interprets
// a call except through these members, so a second platform, a fault-injecting test double and a
// buffered writer each replace or wrap this one place.
//
//   System& sys = native_system();
//   Handle h;  int err = sys.open("model.txt", Access::ReadWrite, h);   // 0, or e.g. ENOENT
//   std::size_t got;  sys.read(h, buf, sizeof buf, got);                 // got 0 at the end of the file
//
// Each member makes exactly one call: EINTR and partial transfers come back to the caller as they
// are (the units retry them; see `write_all` and `read_some` below). A write to a pipe
// whose reader has gone is EPIPE, never the end of the process.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace recio {

using Handle = int;  // a descriptor
inline constexpr Handle kNoHandle = -1;

enum class Access : std::uint8_t { ReadWrite, ReadOnly, WriteOnly };

// The identity of a file: two names with the same identity name the same file.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};

struct FileInfo {
  bool directory = false;
  bool regular = false;   // a regular file: it has a length and can be cut
  bool seekable = false;  // positions can be set (not a pipe, FIFO or terminal)
  std::int64_t size = 0;
  FileId id;
  // What a replacement of the file keeps (POSIX; elsewhere these stay as they are here): the number
  // of names the file has, its permission bits (07777 of st_mode), its owner and its group.
  std::uint64_t links = 1;
  std::uint32_t mode = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
};

class System {
 public:
  virtual ~System() = default;

  // Files.
  virtual int create(const char* name) = 0;  // a missing file created empty, without truncating
  // A file that does not exist yet, created empty and opened for reading and writing; EEXIST when
  // the name is taken. The replacement of a file is written so, beside it, and renamed over it when
  // whole. Until it is renamed or removed, a signal that ends the process (hang-up, interrupt, quit,
  // termination) removes it first where the platform can (POSIX).
  virtual int create_new(const char* name, Handle& h) = 0;
  // The file a name reaches, through every symbolic link, as a path whose last part is no link (the
  // name itself when it is none, else POSIX realpath; a dangling link gives the name its last link
  // names; elsewhere the name itself): a replacement goes beside the file, not beside a link.
  virtual int resolve(const char* name, std::string& path) = 0;
  // The owner and group, and the permission bits, of `like` given to the open file (fchown, fchmod;
  // elsewhere nothing is done and 0 returned). EPERM when the process may not give them.
  virtual int set_owner(Handle h, const FileInfo& like) = 0;
  virtual int set_mode(Handle h, const FileInfo& like) = 0;
  // `from` takes the name `to` in one step, replacing the file there: a reader sees the old file or
  // the new one, never a mixture. Both names lie in one folder.
  virtual int rename(const char* from, const char* to) = 0;
  virtual int remove(const char* name) = 0;
  // The file's data and size reach the disk before the call returns.
  virtual int sync(Handle h) = 0;
  virtual int open(const char* name, Access access, Handle& h) = 0;
  virtual int read(Handle h, char* buf, std::size_t n, std::size_t& got) = 0;
  virtual int write(Handle h, const char* buf, std::size_t n, std::size_t& put) = 0;
  virtual int seek(Handle h, std::int64_t offset) = 0;
  virtual int truncate(Handle h, std::int64_t size) = 0;
  virtual int close(Handle h) = 0;
  // Whether an object of the name exists is stat's result 0; ENOENT and the like when it does not.
  virtual int stat(const char* name, FileInfo& info) = 0;
  virtual int fstat(Handle h, FileInfo& info) = 0;
  // The replacement of a file without a name left behind, and a batch's one sync. A platform that
  // lacks one of these returns ENOSYS (the defaults here) and the caller falls back: a named new
  // file, a sync of each file, nothing for a folder.
  // A new file in `folder` that has no name yet (O_TMPFILE), mode 0600, open for reading and writing.
  virtual int create_unnamed(const char* /*folder*/, Handle& h) {
    h = kNoHandle;
    return ENOSYS;
  }
  // The unnamed file of `h` takes the name `name` (linkat); EEXIST when the name is taken. Until it
  // is renamed or removed, a signal that ends the process removes it first, as after create_new.
  virtual int give_name(Handle /*h*/, const char* /*name*/) { return ENOSYS; }
  // Whether the existing file `name` may be opened with `access`, asked without opening it (nothing
  // that watches the file sees it opened for writing): 0, or the error number the open would give
  // (EACCES for a read-only file, EROFS). 0 where the platform cannot tell without opening it.
  virtual int may_open(const char* /*name*/, Access /*access*/) { return 0; }
  // Whether a new file may be created in `folder`, asked without creating one: 0, or the error number
  // the creation would give (EACCES for a folder the user may not write).
  virtual int may_create_in(const char* /*folder*/) { return 0; }
  // The permission bits a new file gets (0666 less the umask on POSIX).
  virtual std::uint32_t new_file_mode() { return 0644; }
  // Everything written to the file system that holds `h` reaches the disk (syncfs).
  virtual int sync_volume(Handle /*h*/) { return ENOSYS; }
  // The names in `folder` (a rename into it) reach the disk (fsync of the folder).
  virtual int sync_folder(const char* /*folder*/) { return ENOSYS; }
  // The console.
  virtual bool is_terminal(Handle h) = 0;
  // Each of the descriptors of standard input, output and error that is closed is opened on the
  // null device (input for reading, the two others for writing), so that no file opened later takes
  // one of their numbers and receives what is meant for the console. 0 or the error number.
  virtual int fill_standard_streams() = 0;
};

// The transfers every caller of the platform makes (the units, the console, the check's picture):
// one read() into buf, retried after EINTR; all of the bytes, retried after EINTR and partial
// writes, a write that makes no progress kMaxStalls times in a row being EIO. 0 or the error number;
// `written` is how many bytes went out. (recio/system_io.cpp)
int read_some(System& sys, Handle h, char* buf, std::size_t n, std::size_t& got);
int write_all(System& sys, Handle h, std::string_view bytes, std::size_t& written);
int write_all(System& sys, Handle h, std::string_view bytes);
inline constexpr int kMaxStalls = 100;

// A whole file read through the platform into `out` (cleared first), `info` its stat: 0 or the error
// number (EISDIR for a folder; EFBIG once more than `limit` bytes have come, the rest not read).
int read_whole_file(System& sys, const std::string& name, std::string& out, FileInfo& info,
                    std::int64_t limit = INT64_MAX);

// Whether a failed stat says that the name reaches no object this process can use: then creating or
// opening it reports the reason. Any other failure (EIO, ENOMEM, ...) is an I/O error of its own.
inline bool names_nothing(int err) {
  return err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG || err == ELOOP || err == EACCES;
}

// The line end of text on the console (standard output, standard error, the file-name prompt): a
// line feed, which a platform whose text convention is a carriage return and a line feed writes as
// both. The standard streams are written unchanged (binary), so the layer adds this itself and no
// line end is ever translated twice. Records of files always end with CR LF, on every platform.
#if defined(_WIN32)
inline constexpr std::string_view kTextLineEnd = "\r\n";
#else
inline constexpr std::string_view kTextLineEnd = "\n";
#endif

// The platform the program runs on.
System& native_system();

}  // namespace recio
