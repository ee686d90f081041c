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

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "recio/diagnostic.h"
#include "recio/units.h"

namespace stackgen {

// A comment line and a title: 80 characters, blank-padded, never terminated by a zero byte.
using Line80 = std::array<char, 80>;

// A comment block: its lines from element 0 on; the count of lines stored is kept beside it. The
// vector grows when a block has more lines than it holds, so no line is ever dropped.
using CommentLines = std::vector<Line80>;

// The utilities' traceback names and statement numbers are in driver/formats.h.

// Moves the text between its first and last non-blank characters to position 1 and blank-fills the
// rest; `length` receives the length of what is left (0 for an all-blank or empty text). Only the
// blank (code 32) is a blank: tabs and every other character are text.
void trim_c(std::span<char> text, std::int32_t& length);

// The first of units 99, 98, ..., 10 that is not connected, or -1 when all 90 are.
void get_lun(const recio::Io& io, std::int32_t& unit);

// Passes over `count` records of the unit (nothing when count < 1); end of file is diagnostic 21.
void skip(recio::Io& io, const std::int32_t& unit, const std::int32_t& count, const recio::Site& call);

// Reads the comment block at the unit's position: the first line always, then every line whose first
// character is '!' or '|'. Stores the lines from element 0 on (80 characters each: a longer line is
// cut, a shorter one blank-padded), sets `count`, and steps back over the first line that is not a
// comment line, so that the caller's next READ reads it.
void skipcmnt(recio::Io& io, const std::int32_t& unit, CommentLines& lines, std::int32_t& count,
              const recio::Site& call);

}  // namespace stackgen
