// Replays the inputs kept from fuzzing the table path (fuzz/corpus/table): the seeds and any finding
// that was fixed, each a table through --from-table, --check --table, --from-table again and both
// conversions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../fuzz/table_fuzz.h"
#include "support/scratch_dir.h"

namespace {

TEST(TableFuzzReplay, EveryKeptInputEndsCleanly) {
  const std::filesystem::path dir = std::filesystem::path(STACKGEN_SOURCE_DIR) / "fuzz" / "corpus" / "table";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string bytes = testing_support::read_file(entry.path().string());
    EXPECT_EQ(table_fuzz::run_one(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "")
        << entry.path().filename();
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
