/*
 * Backs the Memory interface with malloc and free through one shared object without state, so a
 * failed allocation comes back as null.
 */
#include <cstdlib>

#include "platform/memory.h"

namespace platform {
namespace {

class HeapMemory final : public Memory {
 public:
  void* Allocate(std::size_t size) noexcept override { return std::malloc(size); }
  void Free(void* block) noexcept override { std::free(block); }
};

}  // namespace

Memory* DefaultMemory() noexcept {
  static HeapMemory memory;
  return &memory;
}

}  // namespace platform
