#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix/file_size_limit.h"
#include "platform/stream.h"

namespace platform {
namespace {

// The raw system call is no cancellation point, unlike write(2): a pending
// cancellation must not unwind out of the guarded region mid-record.
long WriteOnce(int descriptor, const char* data, std::size_t size) {
  return syscall(SYS_write, descriptor, data, size);
}

// A short write is what the file-size limit (or a full disk) leaves; the rest
// is written only where it cannot raise SIGXFSZ.
bool MayWriteRest(int descriptor, std::size_t rest) {
  NoteFileSizeLimit();
  return !FileSizeLimitNoted() || FitsFileSizeLimit(descriptor, rest);
}

}  // namespace

// Written with the descriptor's own calls: the stream is unbuffered, and
// fwrite gives up at the first EINTR, leaving part of a record behind.
void WriteAndFlushHeldStream(std::FILE* stream, const void* data, std::size_t size) noexcept {
  const int descriptor = fileno_unlocked(stream);
  if (FileSizeLimitNoted() && !FitsFileSizeLimit(descriptor, size)) return;
  const char* rest = static_cast<const char*>(data);
  while (size > 0) {
    const long put = WriteOnce(descriptor, rest, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    rest += put;
    size -= static_cast<std::size_t>(put);
    if (size > 0 && !MayWriteRest(descriptor, size)) return;
  }
}

}  // namespace platform
