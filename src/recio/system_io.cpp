// The transfers beside the platform (recio/system.h): what every caller of read and write retries.
#include <algorithm>
#include <cerrno>

#include "recio/system.h"

namespace recio {

int read_some(System& sys, Handle h, char* buf, std::size_t n, std::size_t& got) {
  for (;;) {
    const int err = sys.read(h, buf, n, got);
    // Only EINTR is asked again, without a limit; success with got at 0 is passed on, and
    // read_whole_file takes it as the end.
    if (err != EINTR) return err;
  }
}

// On an error `written` still tells how many bytes went out before it.
int write_all(System& sys, Handle h, std::string_view bytes, std::size_t& written) {
  written = 0;
  int stalls = 0;
  while (written < bytes.size()) {
    std::size_t put = 0;
    const int err = sys.write(h, bytes.data() + written, bytes.size() - written, put);
    if (err == EINTR) continue;
    if (err != 0) return err;
    // Only empty writes in a row add up to EIO: progress resets the count, EINTR leaves it alone.
    if (put == 0) {
      if (++stalls == kMaxStalls) return EIO;
      continue;
    }
    stalls = 0;
    // Capped so that the unsigned size left cannot wrap.
    written += std::min(put, bytes.size() - written);
  }
  return 0;
}

int write_all(System& sys, Handle h, std::string_view bytes) {
  std::size_t written = 0;
  return write_all(sys, h, bytes, written);
}

int read_whole_file(System& sys, const std::string& name, std::string& out, FileInfo& info,
                    std::int64_t limit) {
  out.clear();
  if (int err = sys.stat(name.c_str(), info); err != 0) return err;
  if (info.directory) return EISDIR;
  Handle h = kNoHandle;
  if (int err = sys.open(name.c_str(), Access::ReadOnly, h); err != 0) return err;
  int err = 0;
  char buf[64 * 1024];
  for (;;) {
    std::size_t got = 0;
    err = read_some(sys, h, buf, sizeof buf, got);
    if (err != 0 || got == 0) break;
    out.append(buf, got);
    // Checked after the append: with limit 100, 100 bytes pass, while 101 give EFBIG and stay in
    // out.
    if (static_cast<std::int64_t>(out.size()) > limit) {
      err = EFBIG;
      break;
    }
  }
  const int closed = sys.close(h);
  // A read error or EFBIG takes precedence over a failed close.
  return err != 0 ? err : closed;
}

}  // namespace recio
