// Memory for Loggers and record copies.
//
// Contract: Allocate answers null when no memory is obtained and never
// throws; a block is aligned for any object (std::max_align_t), as the C
// runtime's heap aligns. Free takes what Allocate gave, or null. Both may be
// called from any number of threads at once.
#ifndef LOGGER_PLATFORM_MEMORY_H_
#define LOGGER_PLATFORM_MEMORY_H_

#include <cstddef>

namespace platform {

class Memory {
 public:
  virtual void* Allocate(std::size_t size) noexcept = 0;
  virtual void Free(void* block) noexcept = 0;

 protected:
  // Protected and trivial: see "Lifetime" in platform/env.h.
  ~Memory() = default;
};

// The C runtime's heap, with a few small blocks kept aside for the copies
// that records make and release one after another: a thread writing records
// does not reach the heap.
Memory* DefaultMemory() noexcept;

}  // namespace platform

#endif  // LOGGER_PLATFORM_MEMORY_H_
