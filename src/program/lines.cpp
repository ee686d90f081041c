#include "program/lines.h"

#include <algorithm>
#include <string>

#include "program/formats.h"
#include "recio/statements.h"

namespace stackgen {
namespace {

constexpr bool is_comment_mark(char c) { return c == '!' || c == '|'; }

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

void CommentLines::add(std::string_view line) {
  line = line.substr(0, kWidth);
  // Trailing blanks, eight at a time while whole words of them end the line (a comment line read into
  // 80 characters mostly ends in dozens), then one at a time.
  while (line.size() >= 8 && line.substr(line.size() - 8) == "        ") line.remove_suffix(8);
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  bytes_ += static_cast<char>(line.size());
  bytes_ += line;
  ++count_;
}

Line80 CommentLines::padded(std::string_view kept) {
  Line80 line;
  line.fill(' ');
  kept.copy(line.data(), std::min(kept.size(), line.size()));
  return line;
}

void skipcmnt(recio::Io& io, const std::int32_t& unit, CommentLines& lines, std::int32_t& count,
              const recio::Site& call) {
  // Step 1: nothing stored yet.
  count = 0;
  lines.clear();
  Line80 line;
  for (;;) {
    // Step 2: the next record into a blank line of 80; a longer record's rest is not kept.
    line.fill(' ');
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
