// The names Windows refuses to create: the character each fault names, and the names it takes.
#include "recio/names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WindowsNameFault, NamesTheFirstCharacterWindowsRefuses) {
  struct Case {
    std::string name, fault;
  };
  // clang-format off
  const Case cases[] = {
      {"out?.txt",                 "the character \"?\""},
      {"sites\\*.out",             "the character \"*\""},
      {"a<b.txt",                  "the character \"<\""},
      {"a>b.txt",                  "the character \">\""},
      {"a|b.txt",                  "the character \"|\""},
      {"a\"b.txt",                 "the character \"\"\""},
      {"out?*.txt",                "the character \"?\""},              // the first one found
      {"out\t.txt",                "the character U+0009 (a tab)"},
      {"out\x1f.txt",              "the character U+001F (a control character)"},
      {"\\\\?\\C:\\x\\o?t.txt",    "the character \"?\""},              // after the prefix
      {"out.txt",                  ""},
      {"site.out.",                ""},                                  // Windows drops the dot
      {"C:out.txt",                ""},
      {"C:\\sites\\out.txt",       ""},
      {"//?/C:/sites/out.txt",     ""},
      {"\\\\?\\C:\\sites\\out.txt",""},
      {"\\\\.\\COM1",              ""},
      {"Donn\xC3\xA9" "es.txt",    ""},
      {"Donn\xE9" "es.txt",        ""},
      {"",                         ""},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(recio::windows_name_fault(c.name), c.fault) << c.name;
}

}  // namespace
