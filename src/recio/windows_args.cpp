/*
 * Splits a command line into arguments and matches names against wildcard patterns, with no state
 * kept between calls. The splitter drops the quotes but records in each argument whether a
 * wildcard stood outside them, since the text alone no longer shows it. The matcher takes one
 * pattern and one name, and the last function finds where a path's folder part stops.
 */
#include "recio/windows_args.h"

namespace recio {

std::vector<CommandArg> split_command_line(std::wstring_view line) {
  std::vector<CommandArg> args;
  std::size_t i = 0;
  auto blank = [&](std::size_t k) { return k < line.size() && (line[k] == L' ' || line[k] == L'\t'); };
  // The program's name: no backslash rule, one pair of quotes at most.
  {
    CommandArg name;
    bool quoted = false;
    for (; i < line.size() && (quoted || !blank(i)); ++i) {
      if (line[i] == L'"') {
        quoted = !quoted;
      } else {
        name.text += line[i];
      }
    }
    // Pushed even for an empty line, so the result has at least one element.
    args.push_back(std::move(name));
  }
  for (;;) {
    while (blank(i)) ++i;
    if (i >= line.size()) break;
    CommandArg a;
    bool quoted = false;
    while (i < line.size() && (quoted || !blank(i))) {
      const wchar_t c = line[i];
      if (c == L'\\') {
        std::size_t n = 0;
        while (i < line.size() && line[i] == L'\\') ++n, ++i;
        // With three backslashes before a quote, one backslash and a literal quote are added and
        // the quote is skipped. With two, one is added and i stays on the quote, which the next
        // round handles.
        if (i < line.size() && line[i] == L'"') {
          a.text.append(n / 2, L'\\');
          if (n % 2 == 1) {
            a.text += L'"';
            ++i;
          }
        } else {
          a.text.append(n, L'\\');
        }
      } else if (c == L'"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
          a.text += L'"';  // "" within quotes: one quote, still quoted
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        if (!quoted && (c == L'*' || c == L'?')) a.wild = true;
        a.text += c;
        ++i;
      }
    }
    args.push_back(std::move(a));
  }
  return args;
}

bool wildcard_match(std::wstring_view pattern, std::wstring_view name) {
  // Each call drops two characters, so the recursion ends.
  if (pattern.ends_with(L".*") && name.find(L'.') == std::wstring_view::npos)
    return wildcard_match(pattern.substr(0, pattern.size() - 2), name);
  // Iterative, with one way back to the last "*": linear in practice, never exponential.
  std::size_t p = 0, n = 0, star = std::wstring_view::npos, after = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      after = n;
    } else if (star != std::wstring_view::npos) {
      // The last star takes one more character and matching resumes after it: "*ab" on "aab" fails
      // at n = 1, then restarts there and matches.
      p = star + 1;
      n = ++after;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

std::size_t last_part(std::wstring_view name) {
  const std::size_t sep = name.find_last_of(L"\\/");
  if (sep != std::wstring_view::npos) return sep + 1;
  // No separator: "C:a.ctl" gives 2.
  return name.size() >= 2 && name[1] == L':' ? 2 : 0;
}

}  // namespace recio
