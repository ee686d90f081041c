// The platform on POSIX systems: one system call per member (a write to anything but a regular file
// holds SIGPIPE back around its call; create_new, rename and remove keep the table of replacements
// that a signal removes).
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "recio/system.h"

namespace recio {
namespace {

// The name of an open file under /proc, through which an unnamed file is given a name (in a buffer
// of the caller's: no allocation while a descriptor is held).
struct ProcName {
  char text[32];  // "/proc/self/fd/" and at most 10 digits
  explicit ProcName(int fd) { std::snprintf(text, sizeof text, "/proc/self/fd/%d", fd); }
  const char* c_str() const { return text; }
};
ProcName proc_name(int fd) { return ProcName(fd); }

FileInfo info_of(const struct stat& st) {
  FileInfo info;
  info.directory = S_ISDIR(st.st_mode);
  info.regular = S_ISREG(st.st_mode);
  info.seekable = S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
  info.size = st.st_size;
  info.id = FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  info.links = static_cast<std::uint64_t>(st.st_nlink);
  info.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  info.owner = static_cast<std::uint32_t>(st.st_uid);
  info.group = static_cast<std::uint32_t>(st.st_gid);
  return info;
}

// ---- Replacements removed at a signal --------------------------------------------------------------
//
// The files create_new made that are not yet renamed or removed. A signal whose default action ends
// the process (and that nobody else handles or ignores) first unlinks them, then ends the process by
// its default action, so the exit status is the signal's as before. The table changes only with
// these signals blocked, so the handler never sees half an entry; a full table leaves a file out
// (it is then left behind, as after SIGKILL).
constexpr int kCleanupSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
// The layer has one replacement per output unit, a few at most, and a batch names its new files one
// at a time (recio/batch.h); a batch on a platform without unnamed files holds up to kBatchFiles
// (256) named ones, each in the table: twice that leaves room for a second batch's worth.
constexpr std::size_t kSlots = 512;
std::atomic<char*> pending[kSlots];

extern "C" void remove_pending_and_end(int sig) {
  const int saved = errno;
  for (std::atomic<char*>& slot : pending) {
    if (char* name = slot.load()) ::unlink(name);
  }
  errno = saved;
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered by its default action once this handler returns
}

class CleanupSignalsBlocked {
 public:
  CleanupSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kCleanupSignals) sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &before_);
  }
  ~CleanupSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
  CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

 private:
  sigset_t before_;
};

// Called with the signals blocked. The handler is installed once, for each signal that still has its
// default action (an ignored SIGHUP under nohup stays ignored).
void add_pending(const char* name) {
  static bool installed = false;
  if (!installed) {
    installed = true;
    // One call a signal: the handler set and the action before it read in the same call, and that
    // action put back where it was not the default. The signals are blocked here, so none is
    // delivered to the handler in between; one that came meanwhile to a signal that was ignored is
    // discarded as the ignoring action is put back, as it would have been.
    struct sigaction act;
    std::memset(&act, 0, sizeof act);
    act.sa_handler = remove_pending_and_end;
    sigemptyset(&act.sa_mask);
    for (int other : kCleanupSignals) sigaddset(&act.sa_mask, other);
    for (int sig : kCleanupSignals) {
      struct sigaction old;
      if (::sigaction(sig, &act, &old) != 0) continue;
      if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) ::sigaction(sig, &old, nullptr);
    }
  }
  char* copy = ::strdup(name);
  if (copy == nullptr) return;
  for (std::atomic<char*>& slot : pending) {
    char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, copy)) return;
  }
  std::free(copy);
}

void drop_pending(const char* name) {
  for (std::atomic<char*>& slot : pending) {
    char* held = slot.load();
    if (held != nullptr && std::strcmp(held, name) == 0) {
      slot.store(nullptr);
      std::free(held);
      return;
    }
  }
}

// The descriptors this platform opened or made (`ours`), and those of them known to be regular files
// (from fstat, or made here as new files), below kKnown: a write to a regular file needs no guard
// against SIGPIPE, which only a pipe, FIFO or socket raises. Only a descriptor of ours is ever taken
// for a regular file, and it leaves both sets when it is closed here, so that a number closed by
// someone else and reused for a pipe (standard output, a test's descriptors) is never one. Atomic
// words: the sweep's threads share the platform.
constexpr int kKnown = 1024;
std::atomic<std::uint64_t> ours_fds[kKnown / 64];
std::atomic<std::uint64_t> regular_fds[kKnown / 64];

void mark(std::atomic<std::uint64_t>* set, int fd, bool on) {
  if (fd < 0 || fd >= kKnown) return;
  const std::uint64_t bit = std::uint64_t{1} << (fd % 64);
  if (on)
    set[fd / 64].fetch_or(bit, std::memory_order_relaxed);
  else
    set[fd / 64].fetch_and(~bit, std::memory_order_relaxed);
}

bool marked(const std::atomic<std::uint64_t>* set, int fd) {
  return fd >= 0 && fd < kKnown && (set[fd / 64].load(std::memory_order_relaxed) >> (fd % 64) & 1) != 0;
}

// A descriptor this platform has just opened (`regular` when it made a new file) or closed.
void opened_here(int fd, bool regular) {
  mark(ours_fds, fd, true);
  mark(regular_fds, fd, regular);
}
void closed_here(int fd) {
  mark(regular_fds, fd, false);
  mark(ours_fds, fd, false);
}
bool known_regular(int fd) { return marked(regular_fds, fd); }

class PosixSystem final : public System {
 public:
  int create(const char* name) override {
    // O_CREAT without O_TRUNC: a file that appeared in the meantime keeps its contents.
    int fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    return ::close(fd) == 0 ? 0 : errno;
  }

  int create_new(const char* name, Handle& h) override {
    CleanupSignalsBlocked blocked;
    // 0600: nobody else may open it before it has the final mode (set_mode).
    h = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (h < 0) return errno;
    opened_here(h, true);
    add_pending(name);
    return 0;
  }

  // O_TMPFILE where the kernel and the file system have it (ext4, xfs, btrfs, tmpfs since 3.11),
  // and only where the file can be named later through /proc/self/fd (linkat without the privilege
  // AT_EMPTY_PATH asks for): else ENOSYS and the caller makes a named file.
  int create_unnamed(const char* folder, Handle& h) override {
#ifdef O_TMPFILE
    h = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (h < 0) {
      const int err = errno;
      h = kNoHandle;
      return err == EISDIR || err == EOPNOTSUPP || err == EINVAL ? ENOSYS : err;
    }
    // Whether /proc names open files is asked once: it does not change while the program runs.
    static const bool proc_names = [&] {
      struct stat st;
      return ::stat(proc_name(h).c_str(), &st) == 0;
    }();
    if (!proc_names) {
      ::close(h);
      h = kNoHandle;
      return ENOSYS;
    }
    opened_here(h, true);
    return 0;
#else
    (void)folder;
    h = kNoHandle;
    return ENOSYS;
#endif
  }

  // linkat of the descriptor itself (AT_EMPTY_PATH) where the process may (a privilege before Linux
  // 6.10: root has it), which spares the walk through /proc; else through /proc/self/fd, as
  // create_unnamed made sure it can. Which one works is learnt at the first call.
  int give_name(Handle h, const char* name) override {
    CleanupSignalsBlocked blocked;
    static bool empty_path = true;
    int err = 0;
#ifdef AT_EMPTY_PATH
    if (empty_path) {
      err = ::linkat(h, "", AT_FDCWD, name, AT_EMPTY_PATH) != 0 ? errno : 0;
      if (err == ENOENT || err == EPERM || err == EINVAL) empty_path = false;  // not allowed: /proc
    }
#else
    empty_path = false;
#endif
    if (!empty_path)
      err = ::linkat(AT_FDCWD, proc_name(h).c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) != 0 ? errno : 0;
    if (err != 0) return err;
    add_pending(name);
    return 0;
  }

  std::uint32_t new_file_mode() override {
    const mode_t mask = ::umask(0);  // read by setting it: the program has one thread
    ::umask(mask);
    return static_cast<std::uint32_t>(0666 & ~mask);
  }

  int sync_volume(Handle h) override {
#if defined(__linux__)
    return ::syncfs(h) != 0 ? errno : 0;
#else
    (void)h;
    return ENOSYS;
#endif
  }

  // With the effective user and group, as open(2) checks them (root may write a 0444 file).
  int may_open(const char* name, Access access) override {
    const int mode = access == Access::ReadOnly ? R_OK : access == Access::WriteOnly ? W_OK : R_OK | W_OK;
    return ::faccessat(AT_FDCWD, name, mode, AT_EACCESS) == 0 ? 0 : errno;
  }

  // The folder searched and written by the effective user, as creating a name in it needs.
  int may_create_in(const char* folder) override {
    return ::faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
  }

  int sync_folder(const char* folder) override {
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int err = ::fsync(fd) != 0 ? errno : 0;
    ::close(fd);
    return err;
  }

  // A dangling symbolic link resolves to the name its last link names (the file a write through it
  // creates), so that the link stays a link; a name that is no link and reaches nothing is ENOENT.
  int resolve(const char* name, std::string& path) override {
    // A name that is no link is its own file (its folder may be reached through links: the new file
    // goes into the same folder all the same): one lstat instead of realpath's getcwd and readlinks.
    struct stat own;
    if (::lstat(name, &own) == 0 && !S_ISLNK(own.st_mode)) {
      path = name;
      return 0;
    }
    const std::unique_ptr<char, void (*)(void*)> full(::realpath(name, nullptr), std::free);
    if (full != nullptr) {
      path = full.get();
      return 0;
    }
    const int err = errno;
    if (err != ENOENT) return err;
    std::string at = name;
    bool linked = false;
    for (int hops = 0; hops < 40; ++hops) {  // 40: Linux's own limit of links in one lookup
      char buf[4096];
      const ssize_t n = ::readlink(at.c_str(), buf, sizeof buf);
      if (n < 0 || static_cast<std::size_t>(n) == sizeof buf) {
        if (!linked) return ENOENT;
        // `at` names nothing: its folder resolved, its last part kept.
        const std::size_t slash = at.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : at.substr(0, slash);
        const std::unique_ptr<char, void (*)(void*)> dir(::realpath(folder.c_str(), nullptr), std::free);
        if (dir == nullptr) return errno;
        const std::string last = slash == std::string::npos ? at : at.substr(slash + 1);
        path = std::string(dir.get()) + (std::string_view(dir.get()) == "/" ? "" : "/") + last;
        return 0;
      }
      linked = true;
      const std::string to(buf, static_cast<std::size_t>(n));
      const std::size_t slash = at.find_last_of('/');
      at = to.starts_with('/') || slash == std::string::npos ? to : at.substr(0, slash + 1) + to;
    }
    return ELOOP;
  }

  int set_owner(Handle h, const FileInfo& like) override {
    return ::fchown(h, static_cast<uid_t>(like.owner), static_cast<gid_t>(like.group)) != 0 ? errno : 0;
  }

  int set_mode(Handle h, const FileInfo& like) override {
    return ::fchmod(h, static_cast<mode_t>(like.mode)) != 0 ? errno : 0;
  }

  // Renamed or removed, a replacement leaves the table in the same step, so that a signal never
  // removes a file of that name made later (another run's replacement).
  int rename(const char* from, const char* to) override {
    CleanupSignalsBlocked blocked;
    if (::rename(from, to) != 0) return errno;
    drop_pending(from);
    return 0;
  }

  // A name that could not be removed leaves the table all the same: a later file of that name is not
  // this run's.
  int remove(const char* name) override {
    CleanupSignalsBlocked blocked;
    const int err = ::unlink(name) != 0 ? errno : 0;
    drop_pending(name);
    return err;
  }

  int sync(Handle h) override { return ::fsync(h) != 0 ? errno : 0; }

  int open(const char* name, Access access, Handle& h) override {
    int mode = access == Access::ReadWrite ? O_RDWR : access == Access::ReadOnly ? O_RDONLY : O_WRONLY;
    h = ::open(name, mode | O_CLOEXEC);
    if (h < 0) return errno;
    opened_here(h, false);  // known once fstat has seen it
    return 0;
  }

  int read(Handle h, char* buf, std::size_t n, std::size_t& got) override {
    ssize_t r = ::read(h, buf, n);
    got = r < 0 ? 0 : static_cast<std::size_t>(r);
    return r < 0 ? errno : 0;
  }

  // A write to a pipe or FIFO whose reader has gone fails with EPIPE, which the caller reports,
  // instead of ending the process with SIGPIPE before anyone is told which record was lost: the signal
  // is held back around the call and, when the call raised it, taken away again. A reader that goes
  // while the call waits for room raises it too, and the call returns the bytes it put (the caller
  // writes the rest and meets EPIPE then): whenever the call put less than asked, a pending SIGPIPE is
  // taken away, so that unblocking it does not end the process.
  int write(Handle h, const char* buf, std::size_t n, std::size_t& put) override {
    if (known_regular(h)) {  // no SIGPIPE from a regular file: two calls fewer a write
      const ssize_t r = ::write(h, buf, n);
      put = r < 0 ? 0 : static_cast<std::size_t>(r);
      return r < 0 ? errno : 0;
    }
    sigset_t pipe, before;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &before);
    const ssize_t r = ::write(h, buf, n);
    const int err = r < 0 ? errno : 0;
    if (static_cast<std::size_t>(r) != n && !sigismember(&before, SIGPIPE)) {
      sigset_t pending;
      if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
        const timespec now{0, 0};
        sigtimedwait(&pipe, nullptr, &now);
      }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    put = r < 0 ? 0 : static_cast<std::size_t>(r);
    return err;
  }

  int seek(Handle h, std::int64_t offset) override {
    return ::lseek(h, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
  }

  int truncate(Handle h, std::int64_t size) override {
    return ::ftruncate(h, static_cast<off_t>(size)) != 0 ? errno : 0;
  }

  int close(Handle h) override {
    closed_here(h);
    return ::close(h) != 0 ? errno : 0;
  }

  int stat(const char* name, FileInfo& info) override {
    struct stat st;
    if (::stat(name, &st) != 0) return errno;
    info = info_of(st);
    return 0;
  }

  int fstat(Handle h, FileInfo& info) override {
    struct stat st;
    if (::fstat(h, &st) != 0) return errno;
    info = info_of(st);
    if (marked(ours_fds, h)) mark(regular_fds, h, info.regular);
    return 0;
  }

  bool is_terminal(Handle h) override { return ::isatty(h) == 1; }

  int fill_standard_streams() override {
    // Descriptors are handed out lowest first, so with 0 .. fd - 1 open the null device lands on fd.
    for (int fd = 0; fd <= 2; ++fd) {
      if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
      closed_here(fd);
      const int got = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (got < 0) return errno;
      if (got != fd) {  // only if another thread opened one meanwhile
        const int moved = ::dup2(got, fd);
        const int err = errno;
        ::close(got);
        if (moved < 0) return err;
      }
    }
    return 0;
  }
};

}  // namespace

System& native_system() {
  static PosixSystem system;
  return system;
}

}  // namespace recio
