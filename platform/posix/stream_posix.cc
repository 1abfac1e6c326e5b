#include <stdio.h>

#include "platform/stream.h"

namespace platform {

void WriteAndFlushHeldStream(std::FILE* stream, const void* data, std::size_t size) noexcept {
  fwrite_unlocked(data, size, 1, stream);
  fflush_unlocked(stream);
}

}  // namespace platform
