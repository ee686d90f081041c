// The platform on POSIX systems: one system call per member (a write holds SIGPIPE back around its
// call).
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "recio/system.h"

namespace recio {
namespace {

FileInfo info_of(const struct stat& st) {
  FileInfo info;
  info.directory = S_ISDIR(st.st_mode);
  info.regular = S_ISREG(st.st_mode);
  info.seekable = S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
  info.size = st.st_size;
  info.id = FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return info;
}

class PosixSystem final : public System {
 public:
  int create(const char* name) override {
    // O_CREAT without O_TRUNC: a file that appeared in the meantime keeps its contents.
    int fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    return ::close(fd) == 0 ? 0 : errno;
  }

  int create_new(const char* name, Handle& h) override {
    h = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return h < 0 ? errno : 0;
  }

  int rename(const char* from, const char* to) override { return ::rename(from, to) != 0 ? errno : 0; }

  int remove(const char* name) override { return ::unlink(name) != 0 ? errno : 0; }

  int sync(Handle h) override { return ::fsync(h) != 0 ? errno : 0; }

  int open(const char* name, Access access, Handle& h) override {
    int mode = access == Access::ReadWrite ? O_RDWR : access == Access::ReadOnly ? O_RDONLY : O_WRONLY;
    h = ::open(name, mode | O_CLOEXEC);
    return h < 0 ? errno : 0;
  }

  int read(Handle h, char* buf, std::size_t n, std::size_t& got) override {
    ssize_t r = ::read(h, buf, n);
    got = r < 0 ? 0 : static_cast<std::size_t>(r);
    return r < 0 ? errno : 0;
  }

  // A write to a pipe or FIFO whose reader has gone fails with EPIPE, which the caller reports,
  // instead of ending the process with SIGPIPE before anyone is told which record was lost: the signal
  // is held back around the call and, when the call raised it, taken away again.
  int write(Handle h, const char* buf, std::size_t n, std::size_t& put) override {
    sigset_t pipe, before;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &before);
    const ssize_t r = ::write(h, buf, n);
    const int err = r < 0 ? errno : 0;
    if (err == EPIPE && !sigismember(&before, SIGPIPE)) {
      const timespec now{0, 0};
      sigtimedwait(&pipe, nullptr, &now);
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

  int close(Handle h) override { return ::close(h) != 0 ? errno : 0; }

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
    return 0;
  }

  bool is_terminal(Handle h) override { return ::isatty(h) == 1; }

  int fill_standard_streams() override {
    // Descriptors are handed out lowest first, so with 0 .. fd - 1 open the null device lands on fd.
    for (int fd = 0; fd <= 2; ++fd) {
      if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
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
