// The folders' rules (docs/design.md): for each folder of src/, the folders its files may include;
// and the headers of the layer that only some may include: the unit table (recio/units.h,
// recio/file_unit.h) only recio/ and program/, the statements (recio/statements.h) only program/ and
// the statements' own files. A folder without a rule here is an error: a new folder states its rule.
// The tests beside them: a folder of tests/ may include its library's folder and those below it (the
// rule of the folder of src/ of the same name), tests/support, and the few headers kTestAlsoInclude
// names; what a header of tests/support or of fuzz/ or tools/ that it includes pulls in counts as its
// own. The headers only some folders of src/ may include are open to the tests of those folders.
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

// The folders of tests/ that test no folder of src/ of their name: the whole program's tests (e2e/),
// the bench's floor (bench/, which runs the built program) and the Windows checks (windows/, over the
// record I/O layer).
const std::map<std::string, std::set<std::string>> kTestMayInclude = {
    {"e2e",     {"cli", "check", "table", "suite", "program", "recio", "site", "base"}},
    {"bench",   {}},
    {"windows", {"recio", "base"}},
};

// Headers above a test folder's rule that its tests may include, and why.
const std::map<std::string, std::set<std::string>> kTestAlsoInclude = {
    {"recio", {"program/formats.h"}},  // the program's formats: the layer's cases run on its real ones
    {"suite", {"site/site.h",          // Vs30 of the realised layers, computed independently by site/
               "site/utf8.h"}},        // the strict XML check's (support/xml_check.h) for the picture
};

// Breaks of these rules in files their owners are mending (each still there: a mended one is taken
// off this list, so that it cannot come back).
const std::set<std::string> kKnownBreaks = {};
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

// The project's headers that `path` includes, each with its line, following those of tests/support
// and of fuzz/ and tools/ (`#include "../fuzz/x.h"`) into their own includes, which count as the
// file's: {"recio/run.h", "tests/e2e/x.cpp:12"}.
void includes_of(const fs::path& path, const std::string& where, std::set<fs::path>& seen,
                 std::vector<std::pair<std::string, std::string>>& out) {
  const fs::path root(STACKGEN_SOURCE_DIR);
  std::ifstream in(path);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    const std::string header = included(line);
    if (header.empty()) continue;
    const std::string at = where + ":" + std::to_string(n);
    fs::path followed;
    if (header.starts_with("support/"))
      followed = root / "tests" / header;
    else if (header.starts_with("../"))
      followed = root / header.substr(3);
    else {
      out.emplace_back(header, at);
      continue;
    }
    if (!seen.insert(followed.lexically_normal()).second) continue;
    includes_of(followed, at + " via " + fs::relative(followed, root).string(), seen, out);
  }
}

TEST(IncludeDirection, EachTestFolderIncludesItsLibraryAndWhatLiesBelow) {
  const fs::path root(STACKGEN_SOURCE_DIR);
  std::vector<std::string> broken, unruled;
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(root / "tests")) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    const fs::path rel = fs::relative(e.path(), root);
    const std::string folder = std::next(rel.begin())->string();  // tests/<folder>/...
    if (folder == "support") continue;                            // counted where it is included
    auto rule = kTestMayInclude.find(folder);
    if (rule == kTestMayInclude.end()) rule = kMayInclude.find(folder);
    if (rule == kMayInclude.end()) {
      unruled.push_back(rel.string());
      continue;
    }
    ++files;
    const auto also = kTestAlsoInclude.find(folder);
    std::set<fs::path> seen;
    std::vector<std::pair<std::string, std::string>> headers;
    includes_of(e.path(), rel.string(), seen, headers);
    for (const auto& [header, at] : headers) {
      if (rule->second.contains(header.substr(0, header.find('/')))) continue;
      if (also != kTestAlsoInclude.end() && also->second.contains(header)) continue;
      broken.push_back(at + ": " + header);
    }
  }
  EXPECT_GT(files, 60);
  EXPECT_EQ(broken, std::vector<std::string>{});
  EXPECT_EQ(unruled, std::vector<std::string>{}) << "a folder of tests/ without its rule";
}

}  // namespace
