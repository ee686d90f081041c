#include "recio/file_unit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace recio {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;  // bytes asked of read() at a time
constexpr std::size_t kBackChunk = 4096;       // bytes read at a time while looking back for a line end

}  // namespace

int read_some(System& sys, Handle h, char* buf, std::size_t n, std::size_t& got) {
  for (;;) {
    const int err = sys.read(h, buf, n, got);
    if (err != EINTR) return err;
  }
}

int write_all(System& sys, Handle h, std::string_view bytes) {
  int stalls = 0;
  while (!bytes.empty()) {
    std::size_t put = 0;
    const int err = sys.write(h, bytes.data(), bytes.size(), put);
    if (err == EINTR) continue;
    if (err != 0) return err;
    if (put == 0) {
      if (++stalls == kMaxStalls) return EIO;
      continue;
    }
    stalls = 0;
    bytes.remove_prefix(std::min(put, bytes.size()));
  }
  return 0;
}

FileUnit::~FileUnit() {
  if (h_ != kNoHandle) sys_.close(h_);
}

void FileUnit::fail_call(std::string_view call, int err, const Site& site) const {
  report(Diagnostic::io_error(call, err, number_), site);
}

// The first READ, WRITE or BACKSPACE opens the file: read-write, else read-only, else write-only.
void FileUnit::begin_transfer(const Site& site) {
  if (h_ != kNoHandle) return;
  FileInfo info;
  if (sys_.stat(name_.c_str(), info) == 0 && info.directory) report(Diagnostic::directory(number_), site);
  int err = 0;
  for (Access access : {Access::ReadWrite, Access::ReadOnly, Access::WriteOnly}) {
    err = sys_.open(name_.c_str(), access, h_);
    if (err == 0) break;
    h_ = kNoHandle;
  }
  if (err != 0) fail_call("open", err, site);
  h_off_ = 0;
  rbuf_.resize(kReadChunk);
}

// The bytes available at `off` in the read buffer, refilling it from there when `off` lies outside.
std::size_t FileUnit::available(std::int64_t off, const Site& site) {
  if (off >= rbuf_off_ && off < rbuf_off_ + static_cast<std::int64_t>(rbuf_len_))
    return static_cast<std::size_t>(rbuf_off_ + static_cast<std::int64_t>(rbuf_len_) - off);
  if (h_off_ != off) {
    if (int err = sys_.seek(h_, off); err != 0) fail_call("lseek", err, site);
  }
  h_off_ = off;
  rbuf_off_ = off;
  rbuf_len_ = 0;
  std::size_t got = 0;
  if (int err = read_some(sys_, h_, rbuf_.data(), rbuf_.size(), got); err != 0) {
    h_off_ = -1;
    fail_call("read", err, site);
  }
  rbuf_len_ = got;
  h_off_ += static_cast<std::int64_t>(got);
  return rbuf_len_;
}

std::string_view FileUnit::read_record(const Site& site) {
  begin_transfer(site);
  auto at = [&](std::int64_t off) { return rbuf_.data() + (off - rbuf_off_); };

  std::int64_t off = pos_;
  std::size_t n = available(off, site);
  if (n == 0) report(Diagnostic::end_of_file(number_), site);

  // Step 1: the data, up to the first CR or LF or the end of the file. While it lies in the buffer
  // whole, the record is a view of the buffer; otherwise it is gathered in record_.
  std::string_view data;
  bool gathered = false;
  char end = 0;
  for (;;) {
    const char* p = at(off);
    const char* q = std::find_if(p, p + n, [](char c) { return c == '\r' || c == '\n'; });
    const std::size_t k = static_cast<std::size_t>(q - p);
    if (gathered) {
      record_.append(p, k);
    } else if (q != p + n) {
      data = std::string_view(p, k);
    } else {
      record_.assign(p, k);
      gathered = true;
    }
    off += static_cast<std::int64_t>(k);
    if (q != p + n) {
      end = *q;
      break;
    }
    n = available(off, site);
    if (n == 0) break;  // a last line without a line end
  }
  if (gathered) data = record_;

  // Step 2: the record extends through the next LF; bytes after a lone CR belong to no record.
  if (end == '\n') {
    ++off;
  } else if (end == '\r') {
    n = available(off, site);
    for (;;) {
      const char* p = at(off);
      const char* q = static_cast<const char*>(std::memchr(p, '\n', n));
      if (q != nullptr) {
        off += static_cast<std::int64_t>(q - p) + 1;
        break;
      }
      off += static_cast<std::int64_t>(n);
      if (!gathered) {  // the refill moves the buffer under the view
        record_.assign(data);
        data = record_;
        gathered = true;
      }
      n = available(off, site);
      if (n == 0) break;
    }
  }
  last_start_ = pos_;
  pos_ = off;
  last_ = Last::Read;
  ++line_;  // line counting
  return data;
}

RecordOut FileUnit::begin_record(const Site& site) {
  begin_transfer(site);
  wbuf_.clear();
  return RecordOut(wbuf_);
}

void FileUnit::end_record(bool left_open, const Site& site) {
  // Each record goes to the file in one write during its own statement, so that a failure is
  // reported there and every record written before it is in the file.
  rbuf_len_ = 0;  // what was read ahead may be overwritten
  if (!left_open) wbuf_.append("\r\n");
  if (h_off_ != pos_) {
    if (int err = sys_.seek(h_, pos_); err != 0) fail_call("lseek", err, site);
  }
  h_off_ = pos_;
  if (int err = write_all(sys_, h_, wbuf_); err != 0) {
    h_off_ = -1;          // unknown after a partial write
    last_ = Last::Write;  // CLOSE cuts what part of the record did reach the file
    fail_call("write", err, site);
  }
  last_start_ = pos_;
  pos_ += static_cast<std::int64_t>(wbuf_.size());
  h_off_ = pos_;
  write_end_ = pos_;
  last_ = Last::Write;
}

void FileUnit::backspace(const Site& site) {
  begin_transfer(site);
  if (last_ == Last::Read || (last_ == Last::Backspace && line_ > 0)) --line_;  // line counting
  if (last_ == Last::Read || last_ == Last::Write) {
    pos_ = last_start_;
  } else if (pos_ > 0) {
    // No record to return to is known: the record before pos starts after the last LF that lies
    // before pos - 1 (the byte at pos - 1 is that record's own LF, or its last byte at the end).
    std::int64_t start = 0;
    char buf[kBackChunk];
    for (std::int64_t hi = pos_ - 1; hi > 0 && start == 0;) {
      const std::int64_t lo = std::max<std::int64_t>(0, hi - static_cast<std::int64_t>(sizeof buf));
      if (int err = sys_.seek(h_, lo); err != 0) fail_call("lseek", err, site);
      std::size_t got = 0;
      const int err = read_some(sys_, h_, buf, static_cast<std::size_t>(hi - lo), got);
      h_off_ = -1;
      if (err != 0) fail_call("read", err, site);
      for (std::size_t i = got; i-- > 0;) {
        if (buf[i] == '\n') {
          start = lo + static_cast<std::int64_t>(i) + 1;
          break;
        }
      }
      hi = lo;
    }
    pos_ = start;
  }
  last_start_ = -1;
  last_ = Last::Backspace;
}

void FileUnit::close(const Site* site) {
  if (h_ == kNoHandle) return;
  const Handle h = h_;
  h_ = kNoHandle;
  if (last_ == Last::Write) {
    // An older, longer file keeps nothing beyond the last record written. Only regular files can be
    // cut: a device such as /dev/null takes records but has no length.
    FileInfo info;
    if (sys_.fstat(h, info) == 0 && info.regular && info.size > write_end_) {
      if (int err = sys_.truncate(h, write_end_); err != 0 && site != nullptr) {
        sys_.close(h);
        fail_call("ftruncate", err, *site);
      }
    }
  }
  if (int err = sys_.close(h); err != 0 && site != nullptr) fail_call("close", err, *site);
}

}  // namespace recio
