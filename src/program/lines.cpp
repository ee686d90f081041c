#include "program/lines.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "program/formats.h"
#include "recio/statements.h"

namespace stackgen {
namespace {

constexpr bool is_comment_mark(char c) { return c == '!' || c == '|'; }

// The length of s[0, n) without its trailing blanks, a block of them at a time while whole blocks
// of them end it (a comment line read into 80 characters mostly ends in dozens). In the first block
// that is not all blanks, its last non-blank byte is the highest one set in the mask of the bytes
// that differ from a blank (16 bytes, one bit each, lowest address lowest bit); in a word of 8 on a
// little-endian machine it is the word's most significant differing byte, so the leading zero bits
// of the difference, over 8, count the blanks after it.
std::size_t without_trailing_blanks(const char* s, std::size_t n) {
#if defined(__SSE2__)
  const __m128i blanks = _mm_set1_epi8(' ');
  while (n >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16));
    const unsigned differs = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blanks))) & 0xFFFFu;
    if (differs != 0) return n - 16 + static_cast<std::size_t>(std::bit_width(differs));
    n -= 16;
  }
#endif
  constexpr std::uint64_t kEightBlanks = 0x2020202020202020;
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, s + n - 8, 8);
    const std::uint64_t differs = w ^ kEightBlanks;
    if (differs != 0) {
      if constexpr (std::endian::native == std::endian::little)
        return n - static_cast<std::size_t>(std::countl_zero(differs)) / 8;
      break;
    }
    n -= 8;
  }
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}

}  // namespace

void trim_c(std::span<char> text, std::int32_t& length) {
  const std::size_t n = text.size();
  // Step 1: a text of declared length 0 has nothing to trim.
  if (n == 0) {
    length = 0;
    return;
  }
  // Step 2: the last and the first position holding anything but a blank.
  std::size_t last = n;
  while (last > 0 && text[last - 1] == ' ') --last;
  // Step 3: all blanks; the text stays as it is.
  if (last == 0) {
    length = 0;
    return;
  }
  std::size_t first = 0;
  while (text[first] == ' ') ++first;
  // Step 4: move the characters first..last to the front through a copy (the ranges may overlap),
  // then blank the rest.
  const std::string kept(text.begin() + static_cast<std::ptrdiff_t>(first),
                         text.begin() + static_cast<std::ptrdiff_t>(last));
  std::fill(std::copy(kept.begin(), kept.end(), text.begin()), text.end(), ' ');
  length = static_cast<std::int32_t>(kept.size());
}

void get_lun(const recio::Io& io, std::int32_t& unit) {
  // The 90 candidates in the order 99 down to 10; the first one not connected is handed out.
  for (std::int32_t u = 99; u >= 10; --u) {
    if (!io.opened(u)) {
      unit = u;
      return;
    }
  }
  unit = -1;
}

void skip(recio::Io& io, const std::int32_t& unit, const std::int32_t& count, const recio::Site& call) {
  // Each record is taken by a list-directed READ without items, which consumes exactly one record
  // whatever it holds and fails only at end of file.
  for (std::int32_t i = 1; i <= count; ++i) {
    recio::read_list(io, unit, recio::Site{&kSkip, kSkipRead, &call});
  }
}

char* CommentLines::next_chunk() {
  if (in_use_ != 0)
    chunks_[in_use_ - 1].used = static_cast<std::size_t>(at_ - chunks_[in_use_ - 1].bytes.get());
  // One kept from an earlier block, or a new one (never zero-filled: a byte is read only after add()
  // has written it).
  if (in_use_ == chunks_.size())
    chunks_.push_back(Chunk{std::make_unique_for_overwrite<char[]>(kChunkBytes), 0});
  char* bytes = chunks_[in_use_++].bytes.get();
  room_end_ = bytes + (kChunkBytes - kWidth);
  return bytes;
}

void CommentLines::add(std::string_view line) {
  char* to = at_ < room_end_ ? at_ : next_chunk();
  const char* s = line.data();
  std::size_t n = std::min(line.size(), kWidth);
  // The characters go first, all 80 in one fixed-size copy where the line has them (there is room
  // for them; what lies past the kept ones is overwritten by the next line).
  if (n == kWidth) {
    std::memcpy(to + 1, s, kWidth);
  } else if (n != 0) {
    std::memcpy(to + 1, s, n);
  }
  n = without_trailing_blanks(s, n);
  to[0] = static_cast<char>(n);
  at_ = to + 1 + n;
  ++count_;
}

void skipcmnt(recio::Io& io, const std::int32_t& unit, CommentLines& lines, std::int32_t& count,
              const recio::Site& call) {
  // Step 1: nothing stored yet.
  count = 0;
  lines.clear();
  Line80 line;
  for (;;) {
    // Step 2: the next record into a blank line of 80; a longer record's rest is not kept. The READ
    // gives every character of the line a value (blanks past the record's end).
    recio::read(io, unit, kText, recio::Site{&kSkipcmnt, kSkipcmntRead, &call}, std::span<char>(line));
    // Step 3: the first line of a block is always a comment line, whatever it holds.
    if (count == 0 || is_comment_mark(line[0])) {
      // Step 4: store it as the next line.
      lines.add(std::string_view(line.data(), line.size()));
      ++count;
      continue;
    }
    // Step 5: the entry line: step back so that the caller's READ reads it again.
    io.backspace(unit, recio::Site{&kSkipcmnt, kSkipcmntBackspace, &call});
    return;
  }
}

}  // namespace stackgen
