// libFuzzer target: a whole conversion on arbitrary control and model files (see conversion_fuzz.h).
//
//   cmake -S . -B build-fuzz -DSTACKGEN_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=OFF
//   cmake --build build-fuzz --target conversion_fuzz
//   build-fuzz/fuzz/conversion_fuzz -jobs=4 -workers=4 -max_total_time=600 fuzz/corpus/conversion
#include "conversion_fuzz.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = conversion_fuzz::run_one(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "conversion_fuzz: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
