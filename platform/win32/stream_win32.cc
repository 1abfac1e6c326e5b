#include <cstdio>

#include "platform/stream.h"

namespace platform {

// msvcrt.dll exports no unlocked variants; its stream lock is uncontended
// here, since the Logger's lock is held.
void WriteAndFlushHeldStream(std::FILE* stream, const void* data, std::size_t size) noexcept {
  std::fwrite(data, size, 1, stream);
  std::fflush(stream);
}

}  // namespace platform
