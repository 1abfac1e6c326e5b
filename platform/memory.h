// Memory for Loggers and record copies.
//
// Contract: Allocate answers null when no memory is obtained and never
// throws; Free takes what Allocate gave, or null.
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

// The C runtime's heap.
Memory* DefaultMemory() noexcept;

}  // namespace platform

#endif  // LOGGER_PLATFORM_MEMORY_H_
