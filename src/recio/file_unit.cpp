#include "recio/file_unit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>

namespace recio {
namespace {

constexpr std::size_t kBackChunk = 4096;  // bytes read at a time while looking back for a line end

// An open refused for its access mode, which another mode may get around.
bool refused(int err) { return err == EACCES || err == EPERM || err == EROFS || err == ETXTBSY; }

}  // namespace

// A unit not closed (the run frame's end failed on the way): a replacement never takes the file's
// place.
FileUnit::~FileUnit() {
  if (h_ != kNoHandle) sys_.close(h_);
  abandon_replacement(sys_, rep_);  // nothing when there is none
}

void FileUnit::fail_call(CallError e, const Site& site) const {
  report(Diagnostic::io_error(e.call, e.err, number_), site);
}

// The first READ, WRITE or BACKSPACE opens the file. A file that cannot seek is opened only for what
// this transfer does: opened read-write, a FIFO would have the program as a writer of its own, and a
// READ would wait for ever once the real writer has closed it.
void FileUnit::begin_transfer(bool reading, const Site& site) {
  if (h_ != kNoHandle) return;
  // The OPEN's stat of the name serves once; a file opened that is not the one it saw (the name
  // changed hands in between) is closed again and looked at afresh.
  if (seen_known_) {
    seen_known_ = false;
    if (open_for_transfer(reading, seen_, 0, false, site)) return;
  }
  FileInfo info;
  const int stat_err = sys_.stat(name_.c_str(), info);
  open_for_transfer(reading, info, stat_err, true, site);
}

// The open after a stat (`fresh`) or after the OPEN's: false, with nothing open, when the OPEN's no
// longer holds (the open failed or reached another file), for the caller to stat afresh.
bool FileUnit::open_for_transfer(bool reading, const FileInfo& seen, int stat_err, bool fresh,
                                 const Site& site) {
  if (stat_err == 0 && seen.directory) {
    if (!fresh) return false;
    report(Diagnostic::directory(number_), site);
  }
  if (stat_err != 0 && !names_nothing(stat_err)) fail_call({"stat", stat_err}, site);
  int err = 0;
  if (stat_err == 0 && !seen.seekable) {
    err = sys_.open(name_.c_str(), reading ? Access::ReadOnly : Access::WriteOnly, h_);
  } else {
    // Only a refusal moves on to the next access mode: any other failure (EIO, say) is reported as it
    // is. A WRITE never takes a handle for reading only: a file that may not be written is the
    // refused open, with its error number, at that WRITE, not a failed write at the CLOSE.
    static constexpr Access kForReading[] = {Access::ReadWrite, Access::ReadOnly, Access::WriteOnly};
    static constexpr Access kForWriting[] = {Access::ReadWrite, Access::WriteOnly};
    for (Access access :
         reading ? std::span<const Access>(kForReading) : std::span<const Access>(kForWriting)) {
      err = sys_.open(name_.c_str(), access, h_);
      if (err == 0 || !refused(err)) break;
    }
  }
  if (err != 0) {
    h_ = kNoHandle;
    if (!fresh) return false;
    fail_call({"open", err}, site);
  }
  // What the handle is decides whether records collect and whether the file can be cut.
  FileInfo info;
  if (int ferr = sys_.fstat(h_, info); ferr != 0) {
    sys_.close(h_);
    h_ = kNoHandle;
    fail_call({"fstat", ferr}, site);
  }
  if (!fresh && !(info.id == seen.id)) {
    sys_.close(h_);
    h_ = kNoHandle;
    return false;
  }
  collects_ = info.regular;
  h_off_ = 0;
  if (!reading && info.regular) begin_replacement(info);
  return true;
}

// The file, opened for writing (so it may be written), is left as it is, and the records go to a
// replacement beside it. Every step that fails leaves the file to be written in place instead.
void FileUnit::begin_replacement(const FileInfo& info) {
  Replacement r;
  if (recio::begin_replacement(sys_, name_, &info, r)) return;  // a hard link, no room, an owner not kept
  sys_.close(h_);                                               // nothing was read or written on it
  h_ = r.h;
  r.h = kNoHandle;  // the unit's own from now on
  rep_ = std::move(r);
  replacing_ = true;
}

// The bytes available at `off` in the read buffer, refilling it from there when `off` lies outside.
std::size_t FileUnit::available(std::int64_t off, const Site& site) {
  if (off >= rbuf_off_ && off < rbuf_off_ + static_cast<std::int64_t>(rbuf_len_))
    return static_cast<std::size_t>(rbuf_off_ + static_cast<std::int64_t>(rbuf_len_) - off);
  if (h_off_ != off) {
    if (int err = sys_.seek(h_, off); err != 0) fail_call({"lseek", err}, site);
  }
  h_off_ = off;
  rbuf_off_ = off;
  rbuf_len_ = 0;
  std::size_t got = 0;
  if (rbuf_.empty()) rbuf_.allocate(kReadChunk);
  if (int err = read_some(sys_, h_, rbuf_.data(), rbuf_.size(), got); err != 0) {
    h_off_ = -1;
    fail_call({"read", err}, site);
  }
  rbuf_len_ = got;
  cr_from_ = 1;
  cr_at_ = 0;
  h_off_ += static_cast<std::int64_t>(got);
  return rbuf_len_;
}

std::string_view FileUnit::read_record_slow(const Site& site) {
  begin_transfer(true, site);
  flush(site);
  if (replay_) {  // after BACKSPACE: the record last read, still in the buffer it was read into
    replay_ = false;
    last_start_ = pos_;
    pos_ = last_end_;
    last_ = Last::Read;
    ++line_;  // line counting
    return last_data_;
  }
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
    // The first LF, then a CR before it: two scans of whole words (memchr) instead of a test of
    // every byte for both.
    const char* p = at(off);
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', n));
    const char* before = lf != nullptr ? lf : p + n;
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(before - p)));
    const char* q = cr != nullptr ? cr : before;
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
  last_data_ = data;
  last_end_ = off;
  return data;
}

void FileUnit::start_collecting() {
  wbuf_off_ = pos_;
  // Room for the records up to kFlushAt and the one that passes it, so that no reallocation comes in
  // between: the program's longest record is 82 bytes with its line end (a copied comment line), and
  // a laid-out WRITE asks for room for 320 before it knows its length (write.cpp: kLaidOutMax and
  // the 64 bytes its blank stores may pass the end by); 1 KiB after kFlushAt holds either.
  wbuf_.reserve(kFlushAt + 1024);
}

// The whole records collected go to the file. After a failure the file holds a prefix of them:
// write_end_ becomes the end of the last whole record that reached it, and what did not reach it is
// dropped (the failure is reported, and the run ends).
CallError FileUnit::write_collected() {
  if (wbuf_whole_ == 0) return {};
  const std::string_view bytes(wbuf_.data(), wbuf_whole_);
  CallError failed;
  std::size_t written = 0;
  if (h_off_ != wbuf_off_) {
    if (int err = sys_.seek(h_, wbuf_off_); err != 0) failed = {"lseek", err};
  }
  if (!failed) {
    h_off_ = wbuf_off_;
    if (int err = write_all(sys_, h_, bytes, written); err != 0) failed = {"write", err};
  }
  std::size_t whole = bytes.size();
  if (failed) {
    lost_ = replacing_;
    h_off_ = -1;
    whole = 0;
    for (std::size_t end : wbuf_ends_)
      if (end <= written) whole = end;
  } else {
    h_off_ = wbuf_off_ + static_cast<std::int64_t>(written);
  }
  rep_end_ = std::max(rep_end_, wbuf_off_ + static_cast<std::int64_t>(written));
  write_end_ = wbuf_off_ + static_cast<std::int64_t>(whole);
  if (failed) pos_ = write_end_;
  wbuf_off_ = pos_;
  wbuf_.clear();
  wbuf_whole_ = 0;
  wbuf_ends_.clear();
  return failed;
}

void FileUnit::flush(const Site& site) {
  if (CallError e = write_collected()) fail_call(e, site);
}

void FileUnit::backspace(const Site& site) {
  begin_transfer(true, site);
  flush(site);
  if (last_ == Last::Read || (last_ == Last::Backspace && line_ > 0)) --line_;  // line counting
  if (last_ == Last::Read) {
    replay_ = true;  // the next READ takes the record from memory: no seek, so a pipe works too
    pos_ = last_start_;
  } else if (last_ == Last::Write) {
    pos_ = last_start_;
  } else if (pos_ > 0) {
    replay_ = false;
    // No record to return to is known: the record before pos starts after the last LF that lies
    // before pos - 1 (the byte at pos - 1 is that record's own LF, or its last byte at the end).
    std::int64_t start = 0;
    char buf[kBackChunk];
    for (std::int64_t hi = pos_ - 1; hi > 0 && start == 0;) {
      const std::int64_t lo = std::max<std::int64_t>(0, hi - static_cast<std::int64_t>(sizeof buf));
      if (int err = sys_.seek(h_, lo); err != 0) fail_call({"lseek", err}, site);
      std::size_t got = 0;
      const int err = read_some(sys_, h_, buf, static_cast<std::size_t>(hi - lo), got);
      h_off_ = -1;
      if (err != 0) fail_call({"read", err}, site);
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

// After a WRITE, cuts the file after the last whole record when it is longer (only a regular file
// has a length: a device such as /dev/null takes records but cannot be cut), then closes it.
//
// A replacement is cut the same way (it never held any of the older file), synced, closed and renamed
// over the file; if any of that fails, or a record was lost or the run given up, it is removed and the
// file stays as it was.
CallError FileUnit::finish(const Site* site) {
  const Handle h = h_;
  h_ = kNoHandle;
  const bool replacing = replacing_;
  const bool wanted = replacing && !lost_ && !given_up_;
  CallError failed;
  if (last_ == Last::Write && replacing && wanted) {
    // The replacement began empty and holds what was written to it: its length is known.
    if (rep_end_ > write_end_) {
      if (int terr = sys_.truncate(h, write_end_); terr != 0) failed = {"ftruncate", terr};
    }
  } else if (last_ == Last::Write && !replacing) {
    FileInfo info;
    if (int err = sys_.fstat(h, info); err != 0) {
      failed = {"fstat", err};
    } else if (info.regular && info.size > write_end_) {
      if (int terr = sys_.truncate(h, write_end_); terr != 0) failed = {"ftruncate", terr};
    }
  }
  if (!replacing) {
    // Written in place in a batch (a hard link, a folder without room for a new file): synced at its
    // CLOSE, as the batch reports only outputs on the disk.
    if (batch_ != nullptr && site != nullptr && wrote_ && collects_ && !failed) {
      if (int err = sys_.sync(h); err != 0) failed = {"fsync", err};
    }
    if (int err = sys_.close(h); err != 0 && !failed) failed = {"close", err};
    return failed;
  }
  replacing_ = false;
  rep_.h = h;
  if (!wanted || failed) {
    abandon_replacement(sys_, rep_);
    return failed;
  }
  // Whole: synced, named, closed and renamed now, or at a CLOSE in a batch held for the batch's one
  // sync (recio/batch.h), which reports a failure at this CLOSE.
  if (batch_ != nullptr && site != nullptr) {
    batch_->hold(sys_, std::move(rep_), number_, *site);
    rep_ = Replacement{};
    return {};
  }
  return end_replacement(sys_, rep_);
}

void FileUnit::close(const Site& site) {
  if (h_ == kNoHandle) return;
  const CallError flushed = write_collected();
  const CallError closed = finish(&site);
  if (flushed) fail_call(flushed, site);
  if (closed) fail_call(closed, site);
}

CallError FileUnit::flush_at_end() {
  if (h_ == kNoHandle || (given_up_ && replacing_)) return {};
  return write_collected();
}

CallError FileUnit::close_at_end() {
  if (h_ == kNoHandle) return {};
  const CallError closed = finish(nullptr);
  return wrote_ ? closed : CallError{};
}

}  // namespace recio
