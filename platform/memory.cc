#include <cstdlib>
#include <type_traits>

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
  // Never destroyed (see "Lifetime" in platform/env.h).
  static_assert(std::is_trivially_destructible_v<HeapMemory>);
  static HeapMemory memory;
  return &memory;
}

}  // namespace platform
