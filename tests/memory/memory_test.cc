// The process's memory service: the small blocks that records take and
// release one after another come back without the heap, large ones go to the
// heap, every block is aligned and whole, and threads never share a block.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "platform/memory.h"

namespace {

platform::Memory& Heap() { return *platform::DefaultMemory(); }

bool Aligned(const void* block) {
  return reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t) == 0;
}

// One thread taking and releasing a copy per record, of any record's size up
// to the cached size, gets the same block every time.
TEST(Memory, ReleasedSmallBlockServesTheNextOne) {
  void* first = Heap().Allocate(40);
  ASSERT_NE(first, nullptr);
  Heap().Free(first);
  for (std::size_t size : {1, 12, 40, 100, 255, 256}) {
    void* block = Heap().Allocate(size);
    EXPECT_EQ(block, first) << size;
    std::memset(block, 0x5a, size);
    Heap().Free(block);
  }
}

// A block above the cached size is the heap's, leaves the small blocks to the
// records and is usable to its last byte.
TEST(Memory, LargeBlocksBypassTheCache) {
  void* small = Heap().Allocate(40);
  Heap().Free(small);
  for (std::size_t size : {257, 4096, 1 << 20}) {
    char* large = static_cast<char*>(Heap().Allocate(size));
    ASSERT_NE(large, nullptr) << size;
    EXPECT_NE(static_cast<void*>(large), small) << size;
    std::memset(large, 0x5a, size);
    EXPECT_EQ(large[size - 1], 0x5a);
    void* next = Heap().Allocate(40);
    EXPECT_EQ(next, small) << "a large block took a small one: " << size;
    Heap().Free(next);
    Heap().Free(large);
  }
  Heap().Free(nullptr);
}

// Blocks held at once, more small ones than any cache keeps and large ones
// between them: all distinct, aligned, whole, and each keeps its own bytes.
TEST(Memory, HeldBlocksAreDistinctAlignedAndWhole) {
  const std::size_t sizes[] = {1, 7, 40, 255, 256, 257, 1000, 4096};
  std::vector<std::pair<unsigned char*, std::size_t>> held;
  for (int round = 0; round < 4; ++round) {
    for (std::size_t size : sizes) {
      auto* block = static_cast<unsigned char*>(Heap().Allocate(size));
      ASSERT_NE(block, nullptr) << size;
      EXPECT_TRUE(Aligned(block)) << size;
      std::memset(block, static_cast<int>(held.size() + 1), size);
      held.emplace_back(block, size);
    }
  }
  std::set<unsigned char*> distinct;
  for (std::size_t i = 0; i < held.size(); ++i) {
    auto [block, size] = held[i];
    distinct.insert(block);
    for (std::size_t b = 0; b < size; ++b) {
      ASSERT_EQ(block[b], static_cast<unsigned char>(i + 1)) << "block " << i << " byte " << b;
    }
  }
  EXPECT_EQ(distinct.size(), held.size());
  for (auto [block, size] : held) Heap().Free(block);
}

// Threads taking blocks of every kind, one or two at a time: a block that two
// of them held at once would lose one thread's bytes to the other's.
TEST(Memory, ThreadsNeverShareABlock) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  std::vector<int> faults(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &faults] {
      const auto mark = static_cast<unsigned char>(t + 1);
      for (int round = 0; round < kRounds; ++round) {
        const std::size_t size = round % 16 == 0 ? 300 : 1 + round % 256;
        auto* first = static_cast<unsigned char*>(Heap().Allocate(size));
        auto* second = round % 3 == 0 ? static_cast<unsigned char*>(Heap().Allocate(40)) : nullptr;
        if (first == nullptr || (round % 3 == 0 && second == nullptr)) {
          ++faults[t];
          break;
        }
        std::memset(first, mark, size);
        if (second != nullptr) std::memset(second, mark ^ 0xff, 40);
        std::this_thread::yield();
        for (std::size_t b = 0; b < size; ++b) faults[t] += first[b] != mark;
        if (second != nullptr) {
          for (std::size_t b = 0; b < 40; ++b) faults[t] += second[b] != (mark ^ 0xff);
        }
        Heap().Free(second);
        Heap().Free(first);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[t], 0) << "thread " << t;
}

#if defined(__SANITIZE_ADDRESS__)
#define ADDRESS_SANITIZER_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ADDRESS_SANITIZER_BUILD 1
#endif
#endif

#if defined(ADDRESS_SANITIZER_BUILD)
// A record's copy that is overrun, or used after its release, is reported as
// a heap block's would be, though it comes from the cache.
TEST(MemoryDeathTest, SanitizerSeesCachedBlocks) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto* block = static_cast<volatile char*>(Heap().Allocate(37));
        block[37] = 1;
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        auto* block = static_cast<volatile char*>(Heap().Allocate(40));
        Heap().Free(const_cast<char*>(block));
        block[0] = 1;
      },
      "use-after-poison");
}
#endif

}  // namespace
