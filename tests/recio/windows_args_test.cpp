// The Windows command line split as the C runtime splits it, which arguments are patterns, and the
// wildcard match of the expansion.
#include "recio/windows_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using recio::CommandArg;

// Flattens each argument to one string, with W: in front when its wild flag is set, so a single
// vector comparison checks both the split and the flag.
std::vector<std::wstring> texts(const std::vector<CommandArg>& args) {
  std::vector<std::wstring> t;
  for (const CommandArg& a : args) t.push_back((a.wild ? L"W:" : L"") + a.text);
  return t;
}

// Quotes take away a wildcard's meaning only for the characters inside them: "my *.ctl" stays
// literal, while "a"*.ctl becomes the pattern a*.ctl. Backslashes are halved only in front of a
// quote: in \\\"x" the three give one backslash and a literal quote, but a\\b keeps both.
TEST(SplitCommandLine, QuotesBackslashesAndPatterns) {
  struct Case {
    std::wstring line;
    std::vector<std::wstring> args;  // "W:" before a pattern to expand
  };
  // clang-format off
  const Case cases[] = {
      {L"stackgen.exe",                              {L"stackgen.exe"}},
      {L"stackgen.exe --summary *.ctl",              {L"stackgen.exe", L"--summary", L"W:*.ctl"}},
      {L"stackgen.exe  site-?.ctl\t b.ctl ",         {L"stackgen.exe", L"W:site-?.ctl", L"b.ctl"}},
      {L"stackgen.exe \"my *.ctl\" \"a\"*.ctl",      {L"stackgen.exe", L"my *.ctl", L"W:a*.ctl"}},
      {L"stackgen.exe \"C:\\My Sites\\a.ctl\"",      {L"stackgen.exe", L"C:\\My Sites\\a.ctl"}},
      {L"stackgen.exe a\\\\b \\\\\\\"x\"",           {L"stackgen.exe", L"a\\\\b", L"\\\"x"}},
      {L"stackgen.exe \"a\\\\\" b",                  {L"stackgen.exe", L"a\\", L"b"}},
      {L"stackgen.exe \"a\"\"b\"",                   {L"stackgen.exe", L"a\"b"}},
      {L"stackgen.exe \"\"",                         {L"stackgen.exe", L""}},
      {L"\"C:\\Program Files\\s.exe\" /?",           {L"C:\\Program Files\\s.exe", L"W:/?"}},
      {L"C:\\a\\\"b c",                              {L"C:\\a\\b c"}},  // the name: no backslash rule
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(texts(recio::split_command_line(c.line)), c.args);
}

TEST(WildcardMatch, StarsQuestionMarksAndTheDotRule) {
  struct Case {
    std::wstring pattern, name;
    bool match;
  };
  // clang-format off
  const Case cases[] = {
      {L"*.ctl",      L"site-a.ctl",   true},
      {L"*.ctl",      L".ctl",         true},
      {L"*.ctl",      L"site.ctlx",    false},  // what a short 8.3 name would match: not here
      {L"*.ctl",      L"site.ctl.bak", false},
      {L"site-?.ctl", L"site-b.ctl",   true},
      {L"site-?.ctl", L"site-.ctl",    false},
      {L"site-?.ctl", L"site-bb.ctl",  false},
      {L"*a*b*",      L"xaybz",        true},
      {L"*a*b*",      L"xbya",         false},
      {L"*",          L"anything",     true},
      {L"*.*",        L"README",       true},   // Windows: "*.*" is every name
      {L"*.*",        L"a.b",          true},
      {L"s*.*",       L"x",            false},
      {L"a**",        L"a",            true},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(recio::wildcard_match(c.pattern, c.name), c.match)
        << std::string(c.pattern.begin(), c.pattern.end());
}

TEST(LastPart, AfterTheLastSeparatorOrTheDrive) {
  EXPECT_EQ(recio::last_part(L"*.ctl"), 0u);
  EXPECT_EQ(recio::last_part(L"examples\\*.ctl"), 9u);
  EXPECT_EQ(recio::last_part(L"a/b\\c"), 4u);
  EXPECT_EQ(recio::last_part(L"C:*.ctl"), 2u);
}

}  // namespace
