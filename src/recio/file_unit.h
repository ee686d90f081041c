// A unit connected to a named file: record delimiting, positions, BACKSPACE, the cut at CLOSE, and
// its own write buffer, which WRITE builds each record in.
//
//   bytes "abc\r\ndef\n"      -> records "abc", "def", then end of file
//   bytes "abc\rjunk\ndef"    -> records "abc", "def" (after a lone CR nothing up to the LF counts)
//   write "one", "two" (left open), "three" -> "one\r\ntwothree\r\n"
//   100 old lines, 20 records written, CLOSE -> the 20 records and nothing of the old tail
//   READ, BACKSPACE, READ     -> the same record twice, the second time from memory (also on a pipe)
//
// Where records reach the file:
//   a regular file            the records collect in the buffer and are written once it holds
//                             kFlushAt bytes, and at CLOSE, BACKSPACE, a READ of the unit, before
//                             the console is written to, and at the end of the run
//   a FIFO, device, terminal  one write per record, during its own WRITE
// A write that fails is reported at the statement that makes it; the file then holds whole records
// only (CLOSE and the end of the run cut it back to the end of the last whole record it received).
//
// A replacement: when the unit's first transfer is a WRITE on a regular file that has one name, the
// records go to a new file beside it (beside the file a symbolic link reaches: recio/replace_file.h),
// unnamed where the platform can, else NAME.stackgen-N.tmp, with the file's owner, group and
// permissions; CLOSE and the end of the run cut, sync and close it
// and rename it over the file in one step, so that the file is at every moment the older one or the
// new one, whole. A write, cut, sync or close of the replacement that fails (a record lost), or a
// run given up (memory ran out), removes it instead: the older file stays as it was. Written in
// place as before, with the cut: a file read first (its first transfer a READ or BACKSPACE), a hard
// link (every name keeps the one file), a FIFO or device, and a file whose replacement cannot be made
// (no room or permission in its folder, an owner or group the process may not give). A READ after a
// WRITE reads the replacement: the records written, then the end of the file. In a batch
// (join, recio/batch.h) the replacement, cut at CLOSE, is held by the batch for its one sync, and a
// file written in place is synced at its CLOSE.
//
// The file is opened at the unit's first transfer, not at OPEN: a regular file read-write, else
// read-only, else write-only; a file that cannot seek (a FIFO, a device) only for what that transfer
// does, read-only for a READ or BACKSPACE, write-only for a WRITE, so that the program is never a
// writer of a FIFO it reads. Every failure is reported through `report` at the statement's site: 72
// for a directory, 22 for a platform call, 21 at the end of the file.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "recio/batch.h"
#include "recio/diagnostic.h"
#include "recio/record.h"
#include "recio/replace_file.h"
#include "recio/system.h"

namespace recio {

// Bytes of records collected for a regular file before they are written. The largest output file
// (9999 layer lines of 55 bytes and the rest, about 560 KB) then takes 9 writes instead of 10,019;
// a larger buffer saves almost no further time, as each write of 64 KiB already costs far more in
// copying than in the call itself.
inline constexpr std::size_t kFlushAt = kTransferBytes;

// The replacement's name is create_beside's (recio/replace_file.h): with all of its names taken, by
// runs under way or left behind by killed ones, the file is written in place.

class FileUnit {
 public:
  FileUnit(System& sys, int number, std::string name) : sys_(sys), number_(number), name_(std::move(name)) {}
  ~FileUnit();
  FileUnit(const FileUnit&) = delete;
  FileUnit& operator=(const FileUnit&) = delete;

  int number() const { return number_; }
  const std::string& name() const { return name_; }
  // The number of the record last read (0 before the first); BACKSPACE steps it back. Records
  // written are not counted.
  std::int64_t line() const { return line_; }

  // The unit's next record; end of file is diagnostic 21. The view lasts until the next operation on
  // the unit.
  [[gnu::always_inline]] std::string_view read_record(const Site& site) {
    std::string_view data;
    return next_in_buffer(data) ? data : read_record_slow(site);
  }

  // WRITE: the record is built in the unit's buffer between these two calls.
  [[gnu::always_inline]] RecordOut begin_record(const Site& site) {
    if (h_ == kNoHandle) begin_transfer(false, site);
    replay_ = false;
    wbuf_.cut(wbuf_whole_);  // nothing of a record whose statement failed
    if (wbuf_whole_ == 0) start_collecting();
    return RecordOut(wbuf_);
  }
  [[gnu::always_inline]] void end_record(bool left_open, const Site& site) {
    rbuf_len_ = 0;  // what was read ahead may be overwritten
    if (!left_open) {
      std::memcpy(wbuf_.extend(2), "\r\n", 2);
    }
    last_start_ = pos_;
    pos_ = wbuf_off_ + static_cast<std::int64_t>(wbuf_.size());
    wbuf_whole_ = wbuf_.size();
    wbuf_ends_.push_back(wbuf_whole_);
    last_ = Last::Write;
    wrote_ = true;
    // A FIFO, a device or a terminal gets each record during its own WRITE, so that whoever reads it
    // sees the records as they come and a failure is reported at the record's statement.
    if (!collects_ || wbuf_whole_ >= kFlushAt) flush(site);
  }

  // BACKSPACE: back to the start of the record last read (or written), exactly one record.
  void backspace(const Site& site);

  // The records collected so far reach the file; a failure is reported at `site`.
  void flush(const Site& site);

  // CLOSE with disposition keep: every record collected reaches the file, which after a WRITE is cut
  // after the last whole record it holds.
  void close(const Site& site);

  // The end of the run, without a statement: the same two steps apart, each returning its failure
  // instead of reporting it (the run frame reports it after any diagnostic that ended the run).
  // Closing reports nothing for a unit that wrote nothing.
  CallError flush_at_end();
  CallError close_at_end();
  // The run cannot go on as the program meant (memory ran out): a replacement is removed at the end
  // instead of renamed, and its records collected are not written.
  void give_up() { given_up_ = true; }
  // A command converting several files (recio/batch.h): a replacement whole at its CLOSE is held by
  // the batch, which syncs every file it holds at once and then puts them in place.
  void join(Batch* batch) { batch_ = batch; }
  // What the OPEN found under the name (its stat, Io::open): the first transfer takes it instead of a
  // stat of its own, and looks again only when the open fails or reaches another file (the name
  // changed hands in between), so that the name is looked up once.
  void seen_at_open(const FileInfo& info) {
    seen_ = info;
    seen_known_ = true;
  }

 private:
  enum class Last { None, Read, Write, Backspace };

  bool next_in_buffer(std::string_view& data);
  std::string_view read_record_slow(const Site& site);
  void start_collecting();
  void begin_transfer(bool reading, const Site& site);
  bool open_for_transfer(bool reading, const FileInfo& info, int stat_err, bool fresh, const Site& site);
  void begin_replacement(const FileInfo& info);
  std::size_t available(std::int64_t off, const Site& site);
  CallError write_collected();
  CallError finish(const Site* site);
  [[noreturn]] void fail_call(CallError e, const Site& site) const;

  System& sys_;
  int number_;
  std::string name_;
  Handle h_ = kNoHandle;          // open for transfer when not kNoHandle
  bool collects_ = false;         // records collect in wbuf_ (a regular file)
  std::int64_t h_off_ = 0;        // the handle's own file offset, -1 when unknown
  std::int64_t pos_ = 0;          // start of the next record read, or where the next record is written
  std::int64_t last_start_ = -1;  // start of the record last read or written
  std::int64_t write_end_ = 0;    // end of the last whole record the file holds or will hold
  bool wrote_ = false;            // a record was written (the file is cut at the end)
  std::int64_t rep_end_ = 0;      // a replacement's length: the end of the bytes written to it
  FileInfo seen_;                 // the OPEN's stat of the name, when seen_known_
  bool seen_known_ = false;
  // A replacement being written (h_ is its handle, rep_.h is kNoHandle until the end): its name (or
  // none while unnamed) and the name it takes at the end.
  Replacement rep_;
  bool replacing_ = false;
  Batch* batch_ = nullptr;
  bool lost_ = false;      // a record for the replacement did not reach it
  bool given_up_ = false;  // see give_up()
  Last last_ = Last::None;
  // Read buffer: the file's bytes [rbuf_off_, rbuf_off_ + rbuf_len_).
  ReadBuffer rbuf_;
  std::int64_t rbuf_off_ = 0;
  std::size_t rbuf_len_ = 0;
  // The buffer holds no CR in [cr_from_, cr_at_), and cr_at_ is a CR's place or rbuf_len_: found by
  // one scan for CR over the rest of the buffer, not one for each record. Empty ([1, 0)) after a
  // refill.
  std::size_t cr_from_ = 1;
  std::size_t cr_at_ = 0;
  std::string record_;  // a record that did not lie in the read buffer whole
  // The record last read and where it ends: after BACKSPACE the next READ takes it from here.
  std::string_view last_data_;
  std::int64_t last_end_ = 0;
  bool replay_ = false;
  // Write buffer: whole records for the file from offset wbuf_off_ on, the ends of those records
  // (relative to wbuf_off_), and after them the record being built.
  RecordBytes wbuf_;
  std::int64_t wbuf_off_ = 0;
  std::size_t wbuf_whole_ = 0;
  std::vector<std::size_t> wbuf_ends_;

  std::int64_t line_ = 0;  // line counting: records read before pos_
};

// The common READ: the unit open, nothing collected for writing, no record to replay after a
// BACKSPACE, and the record's line end (LF, or CR LF) inside the read buffer. One scan for LF up to
// the next CR; anything else (a refill, a lone CR, a record across the buffer's end) is the slow path.
[[gnu::always_inline]] inline bool FileUnit::next_in_buffer(std::string_view& data) {
  if (h_ == kNoHandle || wbuf_whole_ != 0 || replay_) return false;
  const std::int64_t rel = pos_ - rbuf_off_;
  if (rel < 0 || rel >= static_cast<std::int64_t>(rbuf_len_)) return false;
  const std::size_t r = static_cast<std::size_t>(rel);
  const char* b = rbuf_.data();
  if (r < cr_from_ || r > cr_at_) {
    cr_from_ = r;
    const void* cr = std::memchr(b + r, '\r', rbuf_len_ - r);
    cr_at_ = cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - b) : rbuf_len_;
  }
  std::size_t end;  // the record's end, and after it its line end
  std::size_t next;
  if (const void* lf = std::memchr(b + r, '\n', cr_at_ - r)) {
    end = static_cast<std::size_t>(static_cast<const char*>(lf) - b);
    next = end + 1;
  } else if (cr_at_ + 1 < rbuf_len_ && b[cr_at_ + 1] == '\n') {
    end = cr_at_;
    next = end + 2;
  } else {
    return false;
  }
  data = std::string_view(b + r, end - r);
  last_start_ = pos_;
  pos_ = rbuf_off_ + static_cast<std::int64_t>(next);
  last_ = Last::Read;
  ++line_;  // line counting
  last_data_ = data;
  last_end_ = pos_;
  return true;
}

}  // namespace recio
