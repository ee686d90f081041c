// A unit connected to a named file: record delimiting, positions, BACKSPACE, the cut at CLOSE, and
// its own write buffer, which WRITE builds each record in.
//
//   bytes "abc\r\ndef\n"      -> records "abc", "def", then end of file
//   bytes "abc\rjunk\ndef"    -> records "abc", "def" (after a lone CR nothing up to the LF counts)
//   write "one", "two" (left open), "three" -> "one\r\ntwothree\r\n"
//   100 old lines, 20 records written, CLOSE -> the 20 records and nothing of the old tail
//
// The file is opened at the unit's first transfer (read-write, else read-only, else write-only), not
// at OPEN. Every failure is reported through `report` at the statement's site: 72 for a directory,
// 22 for a platform call, 21 at the end of the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "recio/diagnostic.h"
#include "recio/record.h"
#include "recio/system.h"

namespace recio {

// One read() into buf, retried after EINTR. 0 or the error number.
int read_some(System& sys, Handle h, char* buf, std::size_t n, std::size_t& got);
// All of the bytes, retried after EINTR and partial writes; a write that makes no progress
// kMaxStalls times in a row is EIO. 0 or the error number.
int write_all(System& sys, Handle h, std::string_view bytes);
inline constexpr int kMaxStalls = 100;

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
  std::string_view read_record(const Site& site);

  // WRITE: the record is built in the unit's buffer between these two calls.
  RecordOut begin_record(const Site& site);
  void end_record(bool left_open, const Site& site);

  // BACKSPACE: back to the start of the record last read (or written), exactly one record.
  void backspace(const Site& site);

  // CLOSE with disposition keep: after a WRITE the file is cut after the last record written. With
  // no site (the end of a run after a diagnostic) a failure is not reported.
  void close(const Site* site);

 private:
  enum class Last { None, Read, Write, Backspace };

  void begin_transfer(const Site& site);
  std::size_t available(std::int64_t off, const Site& site);
  [[noreturn]] void fail_call(std::string_view call, int err, const Site& site) const;

  System& sys_;
  int number_;
  std::string name_;
  Handle h_ = kNoHandle;          // open for transfer when not kNoHandle
  std::int64_t h_off_ = 0;        // the handle's own file offset, -1 when unknown
  std::int64_t pos_ = 0;          // start of the next record read, or where the next record is written
  std::int64_t last_start_ = -1;  // start of the record last read or written
  std::int64_t write_end_ = 0;    // end of the last record written
  Last last_ = Last::None;
  // Read buffer: the file's bytes [rbuf_off_, rbuf_off_ + rbuf_len_).
  std::vector<char> rbuf_;
  std::int64_t rbuf_off_ = 0;
  std::size_t rbuf_len_ = 0;
  std::string record_;  // a record that did not lie in the read buffer whole
  std::string wbuf_;    // the bytes of the record being written

  std::int64_t line_ = 0;  // line counting: records read before pos_
};

}  // namespace recio
