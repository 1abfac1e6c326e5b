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
  // Not virtual: services are never destroyed through this interface, and a
  // trivial destructor keeps the process-wide instances alive until exit,
  // for hosts that log from exit handlers.
  ~Memory() = default;
};

// The C runtime's heap.
Memory* DefaultMemory() noexcept;

}  // namespace platform

#endif  // LOGGER_PLATFORM_MEMORY_H_
