// An output record built in place, at the end of a unit's own buffer, so that no record is copied
// between the editors and the unit.
//
//   RecordOut r(buffer);          // buffer may hold earlier bytes; the record starts after them
//   r.field(1, 5)  -> 5 characters at column 1 (counted from 0); column 0 becomes a blank
//   r.view()       -> " xxxxx"
//   r.put(" 12", 3) on an empty record -> " 12"
//
// and a buffer for reading, allocated at its first use and never zero-filled (a byte is looked at
// only after read() has put it there): a unit that only writes allocates nothing for reading.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace recio {

class RecordOut {
 public:
  explicit RecordOut(std::string& buffer) : buffer_(&buffer), base_(buffer.size()) {}

  // Makes the record reach column pos + w (blanks where nothing was written) and returns the w
  // characters of the field at pos.
  char* field(int pos, int w) {
    const std::size_t end = base_ + static_cast<std::size_t>(pos) + static_cast<std::size_t>(w);
    if (buffer_->size() < end) buffer_->resize(end, ' ');
    return buffer_->data() + base_ + pos;
  }

  // A record built elsewhere, whole, as the record's characters (the record is empty so far): one
  // copy, without blank-filling the buffer first.
  void put(const char* bytes, std::size_t n) { buffer_->append(bytes, n); }

  std::size_t size() const { return buffer_->size() - base_; }
  std::string_view view() const { return std::string_view(*buffer_).substr(base_); }

 private:
  std::string* buffer_;
  std::size_t base_;
};

// The bytes of one transfer to or from a file: what read() is asked for at a time (the file units,
// standard input, the check's pass over the model file), and what a file unit collects before a write.
inline constexpr std::size_t kTransferBytes = 64 * 1024;
inline constexpr std::size_t kReadChunk = kTransferBytes;

class ReadBuffer {
 public:
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  char* data() { return bytes_.get(); }
  void allocate(std::size_t n) {
    bytes_ = std::make_unique_for_overwrite<char[]>(n);
    size_ = n;
  }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
};

}  // namespace recio
