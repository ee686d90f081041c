// The line and unit utilities the conversion calls by reference: trimming a name or title, finding a
// free unit number, passing over records, and reading the comment block in front of a control-file
// entry while leaving the unit at the entry itself.
//
//   trim_c     |  ab cd     | (12)  -> |ab cd       |, length 5
//              |            | (12)  -> unchanged, length 0
//   get_lun    nothing open -> 99;  99 and 98 open -> 97;  all of 99 .. 10 open -> -1
//   skipcmnt   |! a| || b| |x| |y|  -> count 2 (the first two lines), the next READ reads |x|
//              |x| |! a| |y|        -> count 2 (|x| and |! a|), the next READ reads |y|
//
// None of them reports a failure of its own: a READ or BACKSPACE inside `skip` or `skipcmnt` that
// fails is a diagnostic of the record I/O layer, raised at the utility's statement with the caller's
// statement chained to it (" Called from or near line 91 of _MAIN__").
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recio/diagnostic.h"
#include "recio/units.h"

namespace stackgen {

// A comment line and a title: 80 characters, blank-padded, never terminated by a zero byte.
using Line80 = std::array<char, 80>;

// A comment block, held in memory in proportion to its bytes: each line's kept characters (its first
// 80, without the trailing blanks, which the copy restores) after one byte with their count, in
// chunks of kChunkBytes that are never moved once filled (a block of 10^6 lines takes its bytes once,
// not the twice of a buffer that doubles and copies), and kept across clear() for the next block.
//
//   add("! a")  add(80 blanks)  add("!" + 99 x)  -> lines "! a", "", "!" + 79 x (4 + 1 + 81 bytes)
//   padded("! a")                               -> "! a" and 77 blanks
class CommentLines {
 public:
  static constexpr std::size_t kWidth = 80;
  // A line never straddles two chunks: a chunk takes lines while it has room for the longest (its
  // count and 80 characters), so at most 80 bytes of each are left unused. 64 KiB: the allocations
  // and their waste stay small against the bytes of a large block (10^6 lines, ~690 chunks).
  static constexpr std::size_t kChunkBytes = 64 * 1024;

  void clear() {
    in_use_ = 0;
    at_ = nullptr;
    room_end_ = nullptr;
    count_ = 0;
  }
  void add(std::string_view line);
  std::int32_t size() const { return count_; }

  // The lines in order, each as kept.
  class Iterator;
  Iterator begin() const;
  Iterator end() const;

  // A kept line as the output file gets it: 80 characters, blank-padded.
  static Line80 padded(std::string_view kept) {
    Line80 line;
    line.fill(' ');
    const std::size_t n = std::min(kept.size(), line.size());
    if (n != 0) std::memcpy(line.data(), kept.data(), n);
    return line;
  }

 private:
  struct Chunk {
    std::unique_ptr<char[]> bytes;
    std::size_t used = 0;  // set once the next chunk is begun (the last one in use ends at at_)
  };
  char* next_chunk();

  std::vector<Chunk> chunks_;  // the first in_use_ hold the block; the others are kept for the next
  std::size_t in_use_ = 0;
  // Where the next line goes in the last chunk in use; a line fits while at_ < room_end_ (its count
  // and 80 characters up to the chunk's end). Both null before the first line.
  char* at_ = nullptr;
  char* room_end_ = nullptr;
  std::int32_t count_ = 0;

 public:
  class Iterator {
   public:
    Iterator(const Chunk* chunk, const Chunk* last, std::size_t i) : chunk_(chunk), last_(last), i_(i) {}
    std::string_view operator*() const {
      const char* p = chunk_->bytes.get() + i_;
      return {p + 1, static_cast<unsigned char>(*p)};
    }
    Iterator& operator++() {
      i_ += 1 + static_cast<unsigned char>(chunk_->bytes[i_]);
      if (i_ == chunk_->used && chunk_ != last_) {
        ++chunk_;
        i_ = 0;
      }
      return *this;
    }
    bool operator==(const Iterator& o) const { return chunk_ == o.chunk_ && i_ == o.i_; }

   private:
    const Chunk* chunk_;  // nullptr for an empty block
    const Chunk* last_;
    std::size_t i_;
  };
};

inline CommentLines::Iterator CommentLines::begin() const {
  if (in_use_ == 0) return Iterator(nullptr, nullptr, 0);
  return Iterator(chunks_.data(), chunks_.data() + in_use_ - 1, 0);
}
inline CommentLines::Iterator CommentLines::end() const {
  if (in_use_ == 0) return Iterator(nullptr, nullptr, 0);
  const Chunk* last = chunks_.data() + in_use_ - 1;
  return Iterator(last, last, static_cast<std::size_t>(at_ - last->bytes.get()));
}
static_assert(CommentLines::kWidth <= 255, "a line's count must fit its byte");

// The utilities' traceback names and statement numbers are in program/formats.h.

// Moves the text between its first and last non-blank characters to position 1 and blank-fills the
// rest; `length` receives the length of what is left (0 for an all-blank or empty text). Only the
// blank (code 32) is a blank: tabs and every other character are text.
void trim_c(std::span<char> text, std::int32_t& length);

// The first of units 99, 98, ..., 10 that is not connected, or -1 when all 90 are.
void get_lun(const recio::Io& io, std::int32_t& unit);

// Passes over `count` records of the unit (nothing when count < 1); end of file is diagnostic 21.
void skip(recio::Io& io, const std::int32_t& unit, const std::int32_t& count, const recio::Site& call);

// Reads the comment block at the unit's position: the first line always, then every line whose first
// character is '!' or '|'. Stores the lines in place of those held before (each as its first 80
// characters), sets `count` to their number, and steps back over the first line that is not a
// comment line, so that the caller's next READ reads it.
void skipcmnt(recio::Io& io, const std::int32_t& unit, CommentLines& lines, std::int32_t& count,
              const recio::Site& call);

}  // namespace stackgen
