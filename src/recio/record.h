// An output record built in place, at the end of a unit's own buffer, so that no record is copied
// between the editors and the unit.
//
//   RecordOut r(buffer);          // buffer may hold earlier bytes; the record starts after them
//   r.field(1, 5)  -> 5 characters at column 1 (counted from 0); column 0 becomes a blank
//   r.view()       -> " xxxxx"
//   r.put(" 12", 3) on an empty record -> " 12"
//   char* p = r.room(8); p[0] = ' '; p[1] = '7'; r.commit(2) on an empty record -> " 7"
//
// and a buffer for reading, allocated at its first use and never zero-filled (a byte is looked at
// only after read() has put it there): a unit that only writes allocates nothing for reading.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace recio {

// The bytes a unit builds its records in: what a std::string does here, without its cost per call
// (its appends and its growth are calls into the library, and a record is appended to several times),
// and without blank- or zero-filling what is about to be written over. Grows by doubling; never
// shrinks its storage.
class RecordBytes {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  std::string_view view() const { return {bytes_.get(), size_}; }
  void clear() { size_ = 0; }
  void cut(std::size_t n) { size_ = std::min(size_, n); }  // the first n bytes kept
  void reserve(std::size_t n) {
    if (n > capacity_) reallocate(n);
  }
  // Room for n more bytes after the end, to be written before they are taken by take(k), k <= n.
  char* spare(std::size_t n) {
    if (n > capacity_ - size_) reallocate(std::max(size_ + n, 2 * capacity_));
    return bytes_.get() + size_;
  }
  void take(std::size_t k) { size_ += k; }
  // n more bytes at the end, their values unset: the place to write them.
  char* extend(std::size_t n) {
    if (n > capacity_ - size_) reallocate(std::max(size_ + n, 2 * capacity_));
    char* p = bytes_.get() + size_;
    size_ += n;
    return p;
  }
  void append(const char* p, std::size_t n) {
    if (n != 0) std::memcpy(extend(n), p, n);
  }

 private:
  void reallocate(std::size_t n) {
    std::unique_ptr<char[]> more = std::make_unique_for_overwrite<char[]>(n);
    if (size_ != 0) std::memcpy(more.get(), bytes_.get(), size_);
    bytes_ = std::move(more);
    capacity_ = n;
  }

  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

class RecordOut {
 public:
  explicit RecordOut(RecordBytes& buffer) : buffer_(&buffer), base_(buffer.size()) {}

  // Makes the record reach column pos + w (blanks where nothing was written) and returns the w
  // characters of the field at pos.
  char* field(int pos, int w) {
    const std::size_t end = base_ + static_cast<std::size_t>(pos) + static_cast<std::size_t>(w);
    if (buffer_->size() < end) {
      const std::size_t more = end - buffer_->size();
      std::memset(buffer_->extend(more), ' ', more);
    }
    return buffer_->data() + base_ + pos;
  }

  // A record built elsewhere, whole, as the record's characters (the record is empty so far): one
  // copy, without blank-filling the buffer first.
  void put(const char* bytes, std::size_t n) { buffer_->append(bytes, n); }

  // A record built whole in place (it is empty so far): room for up to n characters, written there,
  // and then the first k of them made the record. Nothing is the record before commit.
  char* room(std::size_t n) { return buffer_->spare(n); }
  void commit(std::size_t k) { buffer_->take(k); }

  std::size_t size() const { return buffer_->size() - base_; }
  std::string_view view() const { return buffer_->view().substr(base_); }

 private:
  RecordBytes* buffer_;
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
