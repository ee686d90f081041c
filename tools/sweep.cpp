// The exhaustive check of the real fields the system writes: every one of the 2^32 float bit
// patterns through F8.2, F7.2, F6.2, F5.2 and 1P,E11.4.
//
// For each field it prints (a) how many finite values are written differently from the field of
// the exactly rounded value (tools/exact_reference.h), with the list of them when there are fewer
// than 100, and (b) a 64-bit FNV-1a hash over the fields of all bit patterns 0 to 2^32 - 1 in
// increasing order, w bytes each, concatenated.
//
//   build/tools/sweep [--threads N] [--patterns N]
//
// --threads: threads editing fields (default 7; one more thread hashes, 8 in all). --patterns: only
// the bit patterns 0 .. N-1 (N a multiple of 65536), for a quick run; the hashes then cover those.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../tools/exact_reference.h"
#include "recio/output_edit.h"

namespace {

using exact_reference::Field;
using exact_reference::kFields;
constexpr int kNumFields = 5;
constexpr int kBytesPerPattern = 8 + 7 + 6 + 5 + 11;
constexpr int kListBelow = 100;

// A block of consecutive bit patterns is edited by one worker, then hashed in order.
constexpr std::uint32_t kBlock = 1u << 16;
// Bit patterns edited together under 1P,E11.4 (a divisor of kBlock).
constexpr std::uint32_t kEGroup = 4;

struct Difference {
  std::uint32_t bits;
  char system[16];
  char exact[16];
};

struct Shared {
  std::uint64_t blocks = 0;
  int slots = 0;
  std::vector<std::vector<char>> slot;  // fields of one block, field by field
  std::vector<std::int64_t> in_slot;    // the block whose fields are complete there, or -1

  std::mutex mu;
  std::condition_variable edited;  // a slot was filled
  std::condition_variable hashed;  // a slot was freed
  std::uint64_t hashed_blocks = 0;
  std::atomic<std::uint64_t> next_block{0};

  std::atomic<std::uint64_t> differ[kNumFields] = {};
  std::mutex list_mu;
  std::vector<Difference> list[kNumFields];
  // How far the differing values lie from a midpoint (10^-13 of a unit of the last digit), and on
  // which side: below it (the field rounds up) or above it (the field rounds down).
  std::uint64_t farthest[kNumFields] = {};
  std::uint64_t below[kNumFields] = {};
  std::uint64_t above[kNumFields] = {};
};

int field_offset(int f) {  // the start of field f's region in a slot
  int off = 0;
  for (int i = 0; i < f; ++i) off += kFields[i].w * static_cast<int>(kBlock);
  return off;
}

void edit_block(Shared& sh, std::uint64_t block, char* buf) {
  int offsets[kNumFields];
  for (int f = 0; f < kNumFields; ++f) offsets[f] = field_offset(f);
  char exact[16];
  for (std::uint32_t j = 0; j < kBlock; ++j) {
    std::uint32_t bits = static_cast<std::uint32_t>(block * kBlock + j);
    float x = std::bit_cast<float>(bits);
    bool finite = (bits & 0x7F800000u) != 0x7F800000u;
    for (int f = 0; f < kNumFields; ++f) {
      const Field& fd = kFields[f];
      char* out = buf + offsets[f] + static_cast<std::size_t>(j) * fd.w;
      if (fd.e) {
        // Four consecutive bit patterns at a time through the editor of several E fields of one
        // record (the layer line's path), whose fields must equal edit_e's one by one.
        if (j % kEGroup == 0) {
          char* outs[kEGroup];
          float xs[kEGroup];
          for (std::uint32_t g = 0; g < kEGroup; ++g) {
            outs[g] = out + static_cast<std::size_t>(g) * fd.w;
            xs[g] = std::bit_cast<float>(bits + g);
          }
          recio::edit_e_many(outs, static_cast<int>(kEGroup), fd.w, fd.d, 1, xs);
        }
      } else {
        recio::edit_f(out, fd.w, fd.d, 0, x);
      }
      if (!finite) continue;
      if (fd.e) {
        exact_reference::e1_field(exact, fd.w, fd.d, x);
      } else {
        exact_reference::f_field(exact, fd.w, fd.d, x);
      }
      if (std::memcmp(out, exact, static_cast<std::size_t>(fd.w)) == 0) continue;
      sh.differ[f].fetch_add(1, std::memory_order_relaxed);
      int t = fd.e ? fd.d - exact_reference::decimal_exponent(x) : fd.d;  // the last digit is 10^-t
      std::uint64_t offset = exact_reference::midpoint_offset(x, t);
      bool is_below = exact_reference::below_midpoint(x, t);
      std::lock_guard<std::mutex> lock(sh.list_mu);
      sh.farthest[f] = std::max(sh.farthest[f], offset);
      ++(is_below ? sh.below : sh.above)[f];
      if (sh.list[f].size() < kListBelow) {
        Difference d{bits, {}, {}};
        std::memcpy(d.system, out, static_cast<std::size_t>(fd.w));
        std::memcpy(d.exact, exact, static_cast<std::size_t>(fd.w));
        sh.list[f].push_back(d);
      }
    }
  }
}

void worker(Shared& sh) {
  for (;;) {
    std::uint64_t block = sh.next_block.fetch_add(1);
    if (block >= sh.blocks) return;
    int s = static_cast<int>(block % static_cast<std::uint64_t>(sh.slots));
    {
      // The slot is free once the block that used it before (block - slots) is hashed.
      std::unique_lock<std::mutex> lock(sh.mu);
      sh.hashed.wait(lock, [&] { return block < sh.hashed_blocks + static_cast<std::uint64_t>(sh.slots); });
    }
    edit_block(sh, block, sh.slot[static_cast<std::size_t>(s)].data());
    {
      std::lock_guard<std::mutex> lock(sh.mu);
      sh.in_slot[static_cast<std::size_t>(s)] = static_cast<std::int64_t>(block);
    }
    sh.edited.notify_all();
  }
}

}  // namespace

int main(int argc, char** argv) {
  int threads = 7;
  std::uint64_t patterns = 1ull << 32;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--threads" && i + 1 < argc) {
      threads = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--patterns" && i + 1 < argc) {
      patterns = std::strtoull(argv[++i], nullptr, 10);
      if (patterns == 0 || patterns % kBlock != 0 || patterns > (1ull << 32)) {
        std::fprintf(stderr, "sweep: --patterns takes a multiple of %u up to 2^32\n", kBlock);
        return 2;
      }
    } else {
      std::fprintf(stderr, "usage: sweep [--threads N] [--patterns N]\n");
      return 2;
    }
  }

  Shared sh;
  sh.blocks = patterns / kBlock;
  sh.slots = 2 * threads;
  sh.slot.assign(static_cast<std::size_t>(sh.slots), std::vector<char>(kBlock * kBytesPerPattern));
  sh.in_slot.assign(static_cast<std::size_t>(sh.slots), -1);

  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) pool.emplace_back(worker, std::ref(sh));

  // This thread hashes the blocks in increasing order, each field's bytes into its own hash.
  std::uint64_t hash[kNumFields];
  std::fill(hash, hash + kNumFields, exact_reference::kFnvOffset);
  for (std::uint64_t block = 0; block < sh.blocks; ++block) {
    std::size_t s = static_cast<std::size_t>(block % static_cast<std::uint64_t>(sh.slots));
    {
      std::unique_lock<std::mutex> lock(sh.mu);
      sh.edited.wait(lock, [&] { return sh.in_slot[s] == static_cast<std::int64_t>(block); });
    }
    const char* buf = sh.slot[s].data();
    for (int f = 0; f < kNumFields; ++f) {
      hash[f] = exact_reference::fnv1a(hash[f], buf + field_offset(f),
                                       static_cast<std::size_t>(kFields[f].w) * kBlock);
    }
    {
      std::lock_guard<std::mutex> lock(sh.mu);
      sh.hashed_blocks = block + 1;
    }
    sh.hashed.notify_all();
    if ((block + 1) % 4096 == 0) {
      std::fprintf(stderr, "\r%3.0f%%",
                   100.0 * static_cast<double>(block + 1) / static_cast<double>(sh.blocks));
    }
  }
  for (std::thread& t : pool) t.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "\r");

  std::printf("bit patterns 0 to %llu, %d editing threads, %.0f s\n",
              static_cast<unsigned long long>(patterns - 1), threads, seconds);
  for (int f = 0; f < kNumFields; ++f) {
    const Field& fd = kFields[f];
    std::uint64_t n = sh.differ[f].load();
    std::printf("\n%s: %llu finite values differ from the exactly rounded field\n", fd.name,
                static_cast<unsigned long long>(n));
    if (n < kListBelow) {
      std::vector<Difference>& list = sh.list[f];
      std::sort(list.begin(), list.end(),
                [](const Difference& a, const Difference& b) { return a.bits < b.bits; });
      for (const Difference& d : list) {
        char value[32];
        int len = exact_reference::exact_text(value, std::bit_cast<float>(d.bits), 17);
        std::printf("  0x%08x  %-24.*s |%.*s|  exact |%.*s|\n", d.bits, len, value, fd.w, d.system, fd.w,
                    d.exact);
      }
    }
    if (n > 0) {
      std::printf(
          "%s: %llu below a midpoint written rounded up, %llu above one rounded down; the farthest "
          "%.1e of a unit of the last digit from it\n",
          fd.name, static_cast<unsigned long long>(sh.below[f]), static_cast<unsigned long long>(sh.above[f]),
          static_cast<double>(sh.farthest[f]) * 1e-13);
    }
    std::printf("%s: FNV-1a 0x%016llx\n", fd.name, static_cast<unsigned long long>(hash[f]));
  }
  return 0;
}
