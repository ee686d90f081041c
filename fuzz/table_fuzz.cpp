// libFuzzer target: the table path on an arbitrary table (see table_fuzz.h).
//
//   cmake -S . -B build-fuzz -DSTACKGEN_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=OFF
//   cmake --build build-fuzz --target table_fuzz
//   build-fuzz/fuzz/table_fuzz -dict=fuzz/table_fuzz.dict -jobs=4 -workers=4 -max_total_time=600
//   fuzz/corpus/table
#include "table_fuzz.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = table_fuzz::run_one(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "table_fuzz: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
