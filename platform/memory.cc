#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "platform/memory.h"

// Under AddressSanitizer the blocks of the cache are poisoned while no caller
// holds them and beyond the size asked for, so that an overrun of a record's
// copy or a use after its release is still reported as with the heap.
#if defined(__SANITIZE_ADDRESS__)
#define LOGGER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LOGGER_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(LOGGER_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace platform {
namespace {

void Poison(const void* begin, std::size_t size) noexcept {
#if defined(LOGGER_ADDRESS_SANITIZER)
  __asan_poison_memory_region(begin, size);
#else
  (void)begin;
  (void)size;
#endif
}

void Unpoison(const void* begin, std::size_t size) noexcept {
#if defined(LOGGER_ADDRESS_SANITIZER)
  __asan_unpoison_memory_region(begin, size);
#else
  (void)begin;
  (void)size;
#endif
}

// The C runtime's heap, in front of which a few small blocks of static
// storage serve the blocks that come and go with every record. Some heaps
// (Wine's among them) cost a record as much again as its system write for one
// allocation and release; with the cache, one thread writing records never
// reaches the heap, and any number of threads share the blocks without a
// lock. A block's address tells Free where it came from, so blocks carry no
// header and those of the heap are exactly what the heap gave.
class CachedHeapMemory final : public Memory {
 public:
  // Large enough for the records of integers and named integers, and for the
  // most common text records.
  static constexpr std::size_t kCachedBlockSize = 256;
  // As many writers as are likely to hold a record's copy at one moment: one
  // per Logger whose lock is held. A writer that finds all of them taken
  // uses the heap.
  static constexpr std::size_t kCachedBlocks = 4;

  void* Allocate(std::size_t size) noexcept override {
    if (size <= kCachedBlockSize) {
      for (std::size_t i = 0; i < kCachedBlocks; ++i) {
        if (taken_[i].load(std::memory_order_relaxed)) continue;
        if (taken_[i].exchange(true, std::memory_order_acquire)) continue;
        void* block = blocks_[i].bytes;
        Unpoison(block, size);
        Poison(blocks_[i].bytes + size, kCachedBlockSize - size);
        return block;
      }
    }
    return std::malloc(size);
  }

  void Free(void* block) noexcept override {
    const std::uintptr_t offset =
        reinterpret_cast<std::uintptr_t>(block) - reinterpret_cast<std::uintptr_t>(blocks_);
    if (offset < sizeof blocks_) {
      const std::size_t i = offset / sizeof(CachedBlock);
      Poison(blocks_[i].bytes, kCachedBlockSize);
      taken_[i].store(false, std::memory_order_release);
      return;
    }
    std::free(block);
  }

 private:
  // Aligned as the heap's blocks, for any object a caller keeps there.
  struct CachedBlock {
    alignas(std::max_align_t) unsigned char bytes[kCachedBlockSize];
  };
  static_assert(sizeof(CachedBlock) == kCachedBlockSize);

  // The flags are apart from the blocks: writing into a block does not take
  // the line that another writer's Allocate and Free need.
  alignas(64) std::atomic<bool> taken_[kCachedBlocks] = {};
  alignas(64) CachedBlock blocks_[kCachedBlocks] = {};
};

}  // namespace

Memory* DefaultMemory() noexcept {
  // Never destroyed (see "Lifetime" in platform/env.h).
  static_assert(std::is_trivially_destructible_v<CachedHeapMemory>);
  static CachedHeapMemory memory;
  return &memory;
}

}  // namespace platform
