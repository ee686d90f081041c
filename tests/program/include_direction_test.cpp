// The folders' rule: an include never runs from a folder to one above it (recio/ and site/ <
// program/, table/ and suite/ < check/ < cli/). A folder not named here is not ranked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(IncludeDirection, NoFolderIncludesOneAboveIt) {
  const std::map<std::string, int> rank = {{"recio", 0}, {"site", 0},  {"program", 1}, {"table", 1},
                                           {"suite", 1}, {"check", 2}, {"cli", 3}};
  // The folder a line's `#include "folder/file.h"` names ("" for none).
  auto included_folder = [](const std::string& line) -> std::string {
    const std::size_t hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line.compare(hash, 8, "#include") != 0) return "";
    const std::size_t quote = line.find('"', hash);
    const std::size_t slash = quote == std::string::npos ? quote : line.find('/', quote);
    return slash == std::string::npos ? "" : line.substr(quote + 1, slash - quote - 1);
  };
  std::vector<std::string> upward;
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(STACKGEN_SOURCE_DIR) / "src")) {
    if (!e.is_regular_file()) continue;
    const std::string folder = e.path().parent_path().filename().string();
    if (!rank.contains(folder)) continue;
    ++files;
    std::ifstream in(e.path());
    int n = 0;
    for (std::string line; std::getline(in, line);) {
      ++n;
      const auto to = rank.find(included_folder(line));
      if (to != rank.end() && to->second > rank.at(folder))
        upward.push_back(folder + "/" + e.path().filename().string() + ":" + std::to_string(n) + ": " + line);
    }
  }
  EXPECT_GT(files, 40);
  EXPECT_EQ(upward, std::vector<std::string>{});
}

}  // namespace
