// An operator new that fails on request, for the out-of-memory tests: from the Nth allocation on
// (memory exhausted for the rest of the run) or only the Nth (one request too large).
//
//   fail_from = 0                      every allocation succeeds (and is counted in `allocations`)
//   fail_from = k, fail_until = LONG_MAX   the kth and every later one throws std::bad_alloc
//   fail_from = k, fail_until = k + 1      only the kth throws
//
// It replaces the program's operator new, so include it in exactly one file of a test program of
// its own (the replacement would otherwise apply to every test linked with it).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <new>

namespace testing_support {

inline std::atomic<long> allocations{0};
inline std::atomic<long> fail_from{0};   // the first allocation that fails (0: none)
inline std::atomic<long> fail_until{0};  // the first after it that succeeds again

// The descriptors this process has open: a failed run must close every one it opened.
inline std::size_t open_descriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

}  // namespace testing_support

// The replacements pair malloc with free, which the compiler cannot see through the operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  const long k = ++testing_support::allocations;
  if (testing_support::fail_from != 0 && k >= testing_support::fail_from && k < testing_support::fail_until)
    throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
