// The folders' rules (docs/design.md): for each folder of src/, the folders its files may include;
// and the headers of the layer that only some may include: the unit table (recio/units.h,
// recio/file_unit.h) only recio/ and program/, the statements (recio/statements.h) only program/ and
// the statements' own files. A folder without a rule here is an error: a new folder states its rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// clang-format off
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"base",    {"base"}},
    {"site",    {"site", "base"}},
    {"recio",   {"recio", "base"}},
    {"program", {"program", "recio", "base"}},
    {"table",   {"table", "program", "recio", "site", "base"}},
    {"suite",   {"suite", "recio", "base"}},
    {"check",   {"check", "program", "recio", "site", "base"}},
    {"cli",     {"cli", "check", "table", "suite", "program", "recio", "site", "base"}},
};

// A header and who may include it: folders ("program") or files ("recio/read.cpp").
const std::map<std::string, std::set<std::string>> kRestricted = {
    {"recio/units.h",      {"recio", "program"}},
    {"recio/file_unit.h",  {"recio", "program"}},
    {"recio/statements.h", {"program", "recio/read.cpp", "recio/write.cpp", "recio/list_input.cpp",
                            "recio/unrolled.h"}},  // the statements' own files
};

// Breaks of these rules in files their owners are mending (each still there: a mended one is taken
// off this list, so that it cannot come back).
const std::set<std::string> kKnownBreaks = {
    "check/check.h -> recio/statements.h",         // the check's model of what was read: one enum
    "check/site_adaptor.cpp -> recio/file_unit.h",
    "recio/observer.h -> recio/statements.h",      // the observer hands over the statements' items
};
// clang-format on

// The header a line's `#include "folder/file.h"` names ("" for none, or one without a folder).
std::string included(const std::string& line) {
  const std::size_t hash = line.find_first_not_of(" \t");
  if (hash == std::string::npos || line.compare(hash, 8, "#include") != 0) return "";
  const std::size_t open = line.find('"', hash);
  const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
  if (close == std::string::npos) return "";
  const std::string header = line.substr(open + 1, close - open - 1);
  return header.find('/') == std::string::npos ? "" : header;
}

TEST(IncludeDirection, EachFolderIncludesOnlyWhatItsRuleAllows) {
  std::vector<std::string> broken, unruled;
  std::set<std::string> known_seen;
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(STACKGEN_SOURCE_DIR) / "src")) {
    if (!e.is_regular_file()) continue;
    const std::string folder = e.path().parent_path().filename().string();
    const std::string file = folder + "/" + e.path().filename().string();
    const auto rule = kMayInclude.find(folder);
    if (rule == kMayInclude.end()) {
      unruled.push_back(file);
      continue;
    }
    ++files;
    std::ifstream in(e.path());
    int n = 0;
    for (std::string line; std::getline(in, line);) {
      ++n;
      const std::string header = included(line);
      if (header.empty()) continue;
      const std::string to = header.substr(0, header.find('/'));
      bool allowed = rule->second.contains(to);
      if (const auto r = kRestricted.find(header); r != kRestricted.end())
        allowed = allowed && (r->second.contains(folder) || r->second.contains(file));
      if (allowed) continue;
      const std::string arrow = file + " -> " + header;
      if (kKnownBreaks.contains(arrow))
        known_seen.insert(arrow);
      else
        broken.push_back(file + ":" + std::to_string(n) + ": " + line);
    }
  }
  EXPECT_GT(files, 40);
  EXPECT_EQ(broken, std::vector<std::string>{});
  EXPECT_EQ(unruled, std::vector<std::string>{}) << "a folder of src/ without its rule in kMayInclude";
  EXPECT_EQ(known_seen, kKnownBreaks) << "a known break is mended: take it off kKnownBreaks";
}

}  // namespace
