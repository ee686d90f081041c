// The option table (cli/options.h) against what documents it: every option has its entry in the man
// page's OPTIONS, with an argument exactly when it takes one, and is named by --help; every entry
// there is an option of the table; each option's words in --help sit in one slot of one paragraph.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace stackgen {
namespace {

// The page's OPTIONS: each ".It Fl \-name ..." line, the name and whether an argument (Ar) follows.
std::map<std::string, bool> man_page_options() {
  std::ifstream in(std::string(STACKGEN_SOURCE_DIR) + "/docs/stackgen.1");
  std::map<std::string, bool> out;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(".Sh ")) inside = line == ".Sh OPTIONS";
    if (!inside || !line.starts_with(".It Fl \\-")) continue;
    std::string name = "-";
    std::size_t i = std::string(".It Fl ").size();
    for (; i < line.size() && line[i] != ' '; ++i)
      if (line.compare(i, 2, "\\-") == 0) {
        name += '-';
        ++i;
      } else {
        name += line[i];
      }
    out[name] = line.find(" Ar ", i) != std::string::npos;
  }
  return out;
}

TEST(OptionTable, IsTheManPagesOptionsAndTheHelps) {
  std::map<std::string, bool> man = man_page_options();
  EXPECT_TRUE(man.erase("--"));  // the end of the options: no option of the table
  const std::string help = usage_text();
  std::size_t count = 0;
  for (const Option& o : options()) {
    ++count;
    const std::string name(o.name);
    const auto entry = man.find(name);
    ASSERT_NE(entry, man.end()) << name << " has no entry in the man page's OPTIONS";
    EXPECT_EQ(entry->second, !o.arg.empty()) << name << ": the man page's argument and the table's";
    EXPECT_EQ(o.value == Option::Value::None, o.arg.empty() || o.name == "--from-table") << name;
    EXPECT_NE(help.find(name + (o.arg.empty() ? "" : " " + std::string(o.arg))), std::string::npos)
        << name << " is not in --help with its argument";
    man.erase(entry);
  }
  EXPECT_EQ(man, (std::map<std::string, bool>{})) << "entries of the man page that are no option";
  EXPECT_GE(count, 19u);
}

TEST(OptionTable, EachOptionsHelpHasOneSlot) {
  std::map<std::string, int> slots;
  for (std::string_view p : help_paragraphs())
    for (std::size_t open = p.find('{'); open != std::string_view::npos; open = p.find('{', open + 1))
      ++slots[std::string(p.substr(open + 1, p.find('}', open) - open - 1))];
  for (const Option& o : options())
    if (!o.help.empty()) {
      EXPECT_EQ(slots[std::string(o.name)], 1) << o.name;
      EXPECT_TRUE(o.help.starts_with(o.name)) << o.name << ": its help begins with its name";
    }
  for (const auto& [name, n] : slots) {
    const Option* o = find_option(name);
    ASSERT_NE(o, nullptr) << "a slot of no option: " << name;
    EXPECT_FALSE(o->help.empty()) << "a slot of an option without help: " << name;
  }
}

}  // namespace
}  // namespace stackgen
