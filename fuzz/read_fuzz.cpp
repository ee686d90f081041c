// libFuzzer target: every READ of the program on arbitrary bytes (see read_fuzz.h).
//
//   cmake -S . -B build-fuzz -DSTACKGEN_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
//   cmake --build build-fuzz --target read_fuzz
//   build-fuzz/fuzz/read_fuzz -jobs=4 -workers=4 -max_total_time=600 fuzz/corpus/read
#include "read_fuzz.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = read_fuzz::run_one(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "read_fuzz: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
