// The transfers beside the platform (recio/system.h): what every caller of read and write retries.
#include <algorithm>
#include <cerrno>

#include "recio/system.h"

namespace recio {

int read_some(System& sys, Handle h, char* buf, std::size_t n, std::size_t& got) {
  for (;;) {
    const int err = sys.read(h, buf, n, got);
    if (err != EINTR) return err;
  }
}

int write_all(System& sys, Handle h, std::string_view bytes, std::size_t& written) {
  written = 0;
  int stalls = 0;
  while (written < bytes.size()) {
    std::size_t put = 0;
    const int err = sys.write(h, bytes.data() + written, bytes.size() - written, put);
    if (err == EINTR) continue;
    if (err != 0) return err;
    if (put == 0) {
      // With kMaxStalls at 100, the hundredth zero-byte write in a row gives EIO. A write that
      // puts something restarts the count, while EINTR neither adds to it nor clears it.
      if (++stalls == kMaxStalls) return EIO;
      continue;
    }
    stalls = 0;
    // The clamp keeps the count handed back within bytes.size(), even when a System claims to have
    // put more.
    written += std::min(put, bytes.size() - written);
  }
  return 0;
}

int write_all(System& sys, Handle h, std::string_view bytes) {
  std::size_t written = 0;
  return write_all(sys, h, bytes, written);
}

}  // namespace recio
