// The encodings of the user's files and of what they hold: UTF-16, NUL bytes and lone CRs in the
// files' bytes (encoding_pass); a name or title cut in the middle of a character, a name, a layer's
// field or an entry's values holding a character of another encoding (text_pass).
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "check/site_pass.h"

namespace stackgen::check::site_check::pass {
namespace {

class FileEncodings final : public Pass {
 public:
  using Pass::Pass;

  void run() { encodings(); }

 private:
  // ---- Encodings and line ends ------------------------------------------------------------------

  bool encodings() {
    bool readable = true;
    for (const auto& [file, bytes] :
         {std::pair{in_.control_file, &in_.control_bytes}, std::pair{in_.model_file, &in_.model_bytes}}) {
      if (file.empty() || bytes->empty()) continue;
      if (!utf16(file, *bytes)) {
        readable = false;
        continue;
      }
      nul_bytes(file, *bytes);
      cr_line_ends(file, *bytes);
    }
    return readable;
  }

  // False for a file that is UTF-16.
  bool utf16(const std::string& file, std::string_view b) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    bool le = false, be = false, bom = false;
    if (b.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) le = bom = true;
    if (b.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) be = bom = true;
    if (!bom) {
      // Without a mark: text in UTF-16 has a NUL in every other byte (ASCII characters).
      const std::size_t n = std::min<std::size_t>(b.size(), 512);
      std::size_t even = 0, odd = 0;
      for (std::size_t i = 0; i < n; ++i)
        if (at(i) == 0) ++(i % 2 == 0 ? even : odd);
      if (n >= 4 && odd * 3 >= n) le = true;
      if (n >= 4 && even * 3 >= n) be = !le;
    }
    if (!le && !be) return true;
    // The file as UTF-8: what saving it as UTF-8 or ANSI text gives.
    std::string text;
    for (std::size_t i = bom ? 2 : 0; i + 1 < b.size(); i += 2) {
      std::uint32_t u = le ? at(i) | (at(i + 1) << 8) : (at(i) << 8) | at(i + 1);
      if (u >= 0xD800 && u <= 0xDFFF) u = '?';  // a surrogate pair: a character beyond the BMP
      if (u < 0x80) {
        text += static_cast<char>(u);
      } else if (u < 0x800) {
        text += static_cast<char>(0xC0 | (u >> 6));
        text += static_cast<char>(0x80 | (u & 0x3F));
      } else {
        text += static_cast<char>(0xE0 | (u >> 12));
        text += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (u & 0x3F));
      }
    }
    Finding& f = add("encoding-utf16", Line{file, 1, ""}, 1,
                     file + " is saved as UTF-16 (" + (le ? "little-endian" : "big-endian") +
                         (bom ? std::string(", with the byte-order mark ") + (le ? "FF FE" : "FE FF")
                              : std::string(", without a byte-order mark")) +
                         "; Notepad calls it \"Unicode" + (le ? "" : " big endian") +
                         "\"): every other byte is \\x00, so no line reads as "
                         "written; save the file as UTF-8 or ANSI text",
                     kNoLayer);
    f.edits.push_back(Edit{Edit::Kind::WholeFile, file, 0, 0, 0, text});
    f.supersedes.push_back(Supersedes{"", file, 0, 0});
    return false;
  }

  void nul_bytes(const std::string& file, std::string_view b) {
    const std::size_t nul = b.find('\0');
    if (nul == std::string::npos) return;
    std::int64_t line = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < nul; ++i)
      if (b[i] == '\n') ++line, start = i + 1;
    std::size_t count = 0;
    for (const char c : b) count += c == '\0';
    std::string text(b);
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    Finding& f = add("encoding-nul", Line{file, line, ""}, nul - start + 1,
                     "the file holds " + plural(static_cast<std::int64_t>(count), "NUL byte") +
                         " (\\x00), the first here: a text editor does not show them, stackgen reads them "
                         "as characters; save the file as UTF-8 or ANSI text",
                     kNoLayer);
    f.edits.push_back(Edit{Edit::Kind::WholeFile, file, 0, 0, 0, text});
  }

  // A CR that is not followed by LF ends a line's data: the rest up to the next LF is not read. A
  // file without any LF is one line.
  void cr_line_ends(const std::string& file, std::string_view b) {
    std::size_t lone = std::string::npos;
    for (std::size_t i = b.find('\r'); i != std::string::npos; i = b.find('\r', i + 1))
      if (i + 1 < b.size() && b[i + 1] != '\n' && b[i + 1] != '\r') {
        lone = i;
        break;
      }
    if (lone == std::string::npos) return;
    std::int64_t line = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < lone; ++i)
      if (b[i] == '\n') ++line, start = i + 1;
    std::string text;
    for (std::size_t i = 0; i < b.size(); ++i) {
      text += b[i];
      if (b[i] == '\r' && (i + 1 == b.size() || b[i + 1] != '\n')) text += '\n';
    }
    const bool no_lf = b.find('\n') == std::string::npos;
    Finding& f = add(
        "line-ends-cr", Line{file, line, ""}, lone - start + 1,
        no_lf ? "the lines of the file end with CR alone (an old Mac line end): stackgen ends a line at LF "
                "only, so it reads the whole file as one line of which it keeps the part before the first "
                "CR; save the file as text with CR LF (Windows) or LF line ends"
              : "a CR alone in the line (a line end of an old Mac, or pasted): stackgen reads the line "
                "only up to it and passes over the rest up to the next LF; save the file as text with "
                "CR LF (Windows) or LF line ends",
        kNoLayer);
    f.edits.push_back(Edit{Edit::Kind::WholeFile, file, 0, 0, 0, text});
  }
};

// Whether every byte of `s` is printable ASCII (0x20-0x7F): eight bytes at a time, where a word
// with no high bit set holds a byte below 0x20 exactly when (w - 0x2020...) & ~w has a high bit set
// (the test for a byte below n of "Bit Twiddling Hacks", exact for n <= 128); then the bytes left,
// each c - 0x20 < 0x60. A tab is not printable here: a field that holds one is scanned byte by byte.
bool printable_ascii(std::string_view s) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x80 * kOnes, kBlanks = 0x20 * kOnes;
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if ((w & kHigh) != 0 || ((w - kBlanks) & ~w & kHigh) != 0) return false;
  }
  for (; i < s.size(); ++i)
    if (static_cast<unsigned char>(static_cast<unsigned char>(s[i]) - 0x20u) >= 0x60u) return false;
  return true;
}

class TextEncodings final : public Pass {
 public:
  using Pass::Pass;

  void run() {
    cuts();
    names();
    for (const LayerLine& l : in_.layers) {
      // A shifted line, or one with a tab: the check's own warning of it says what was read.
      if (shifted_.contains(l.line.number) || l.line.text.find('\t') != std::string::npos) continue;
      non_ascii_fields(l);
    }
    control_entries();
  }

 private:
  // A name or a title longer than the bytes kept, cut in the middle of a UTF-8 character.
  void cuts() {
    for (const TextEntry& t : in_.texts) {
      const std::string_view s = t.line.text;
      if (!t.present || s.size() <= t.limit) continue;
      const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
      if ((at(t.limit) & 0xC0) != 0x80) continue;
      std::size_t start = t.limit;
      while (start > 0 && (at(start) & 0xC0) == 0x80) --start;
      std::uint32_t cp = 0;
      const std::size_t len = utf8_at(s, start, cp);
      if (len == 0 || start + len <= t.limit) continue;
      std::size_t chars = 0;
      for (std::size_t i = 0; i < start; ++i) chars += (at(i) & 0xC0) != 0x80;
      const bool title = t.limit == 80;
      Finding& f =
          add("cut-splits-character", t.line, start + 1,
              "the " + t.what + " is " + std::to_string(s.size()) + " bytes long and is cut at " +
                  std::to_string(t.limit) + " bytes, in the middle of " + code_point(cp) + " (" +
                  std::to_string(len) + " bytes, columns " + columns(start + 1, start + len) + "): " +
                  (title ? "the output file's line would end in half a character"
                         : "the name used ends in half a character") +
                  "; the " + std::to_string(t.limit) + " bytes kept hold " + std::to_string(chars) +
                  " whole characters (a letter such as " + code_point(cp) + " takes " + std::to_string(len) +
                  " bytes); " + (title ? "shorten the title" : "give a shorter name") + " to at most " +
                  std::to_string(t.limit) + " bytes",
              kNoLayer);
      if (title)
        f.edits.push_back(
            Edit{Edit::Kind::Columns, std::string(t.line.file), t.line.number, start + 1, s.size(), ""});
      for (const std::string_view code : {"name-too-long", "title-too-long"})
        f.supersedes.push_back(Supersedes{std::string(code), std::string(t.line.file), t.line.number, 0});
    }
  }

  // A file name with a control character, or a space or dash of another encoding (pasted): it names
  // another file than the one it seems to. A letter such as U+00FC is no warning: names may hold it.
  void names() {
    for (const TextEntry& t : in_.texts) {
      if (!t.present || t.limit != 60) continue;
      const std::string_view s = t.line.text;
      for (std::size_t i = 0; i < s.size() && i < t.limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len = 1;
        std::uint32_t cp = c;
        std::string what;
        if (c < 0x20 && c != '\t') {
          what = "byte " + escape_byte(c) + " (a control character)";
        } else if (c >= 0x80) {
          what = described(s, i, len, cp);
          if (!is_space_like(cp) && !is_minus_like(cp)) {
            i += len - 1;
            continue;
          }
        } else {
          continue;
        }
        add("non-ascii-in-name", t.line, i + 1,
            "the " + t.what + " holds " + what + " in column " + std::to_string(i + 1) +
                ", which an editor shows as a blank, a dash or nothing: the name is another one than it "
                "seems; "
                "write the name with ASCII characters only",
            kNoLayer);
        break;
      }
    }
  }

  void non_ascii_fields(const LayerLine& l) {
    for (std::size_t j = 0; j < 4; ++j) non_ascii_field(l.line, l.fields[j], kItemName[j], l.number);
  }

  void non_ascii_field(const Line& line, const Field& f, std::string_view name, int layer) {
    if (printable_ascii(f.text)) return;  // most fields: a layer line's four, 9999 times
    for (std::size_t i = 0; i < f.text.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(f.text[i]);
      if (c < 0x80 && (c >= 0x20 || c == '\t')) continue;
      std::size_t len = 1;
      std::uint32_t cp = 0;
      const std::string what =
          c < 0x80 ? "byte " + escape_byte(c) + " (a control character)" : described(f.text, i, len, cp);
      const std::size_t column = f.first + i;
      // One ASCII character for the one character an editor shows: the rest of the line moves back to
      // the columns it shows in (a character of 2 or 3 bytes pushes it right by 1 or 2).
      const std::string repl = is_minus_like(cp) ? "-" : " ";
      std::string mended(line.text);
      mended.replace(column - 1, len, repl);
      mended = mended.substr(std::min(f.first - 1, mended.size()), f.last - f.first + 1);
      const std::string instead = is_minus_like(cp)   ? "a - in its place"
                                  : is_space_like(cp) ? "a blank in its place"
                                                      : "the character meant in its place";
      Finding& fd =
          add("non-ascii-in-field", line, column,
              where(layer) + ": the " + std::string(name) + " (columns " + columns(f.first, f.last) +
                  ") holds " + what + " in column " + std::to_string(column) +
                  ", pasted from a PDF or a word processor or saved in another encoding: stackgen "
                  "reads bytes and takes no such character for a number; write it with ASCII "
                  "characters only, " +
                  instead + " (" + quoted(mended) + " in columns " + columns(f.first, f.last) +
                  "; save the file as UTF-8 or ANSI text)",
              layer);
      fd.edits.push_back(
          Edit{Edit::Kind::Columns, std::string(line.file), line.number, column, column + len - 1, repl});
      return;
    }
  }

  // A character of another encoding among the values of a free-form entry.
  void control_entries() {
    for (const Entry& e : in_.numbers) {
      const std::string_view s = e.line_text;
      for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '!' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) break;  // a note
        if (c < 0x80 && (c >= 0x20 || c == '\t')) continue;
        std::size_t len = 1;
        std::uint32_t cp = 0;
        const std::string what =
            c < 0x80 ? "byte " + escape_byte(c) + " (a control character)" : described(s, i, len, cp);
        Finding& f =
            add("non-ascii-in-field", Line{e.file, e.line, s}, i + 1,
                "the entry's line holds " + what + " in column " + std::to_string(i + 1) +
                    " among its values, pasted from a PDF or a word processor or saved in another "
                    "encoding: stackgen takes no such character for a blank or a number; write the values "
                    "with ASCII characters only" +
                    std::string(is_minus_like(cp)   ? ", a - in its place"
                                : is_space_like(cp) ? ", a blank in its place"
                                                    : "") +
                    " (save the file as UTF-8 or ANSI text)",
                kNoLayer);
        std::string repl(len, ' ');
        if (is_minus_like(cp)) repl.back() = '-';
        if (is_space_like(cp) || is_minus_like(cp) || c < 0x80)
          f.edits.push_back(Edit{Edit::Kind::Columns, std::string(e.file), e.line, i + 1, i + len,
                                 is_space_like(cp) ? " " : repl});
        break;
      }
    }
  }
};

}  // namespace

std::vector<Finding> encoding_pass(const Input& in, const std::vector<Finding>& so_far) {
  FileEncodings p(in, so_far);
  p.run();
  return p.take();
}

std::vector<Finding> text_pass(const Input& in, const std::vector<Finding>& so_far) {
  TextEncodings p(in, so_far);
  p.run();
  return p.take();
}

}  // namespace stackgen::check::site_check::pass
