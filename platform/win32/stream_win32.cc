#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "platform/stream.h"

namespace platform {
namespace {

// Bytes that the stream holds in its buffer, in either direction: written
// there and not flushed, or read ahead of the stream's position. Either way
// the system's file position is not the stream's, so the record goes through
// the stream, which knows how to reconcile them. The session's own stream
// never holds any, since every write to it is this function's.
bool HoldsBufferedBytes(const std::FILE* stream) {
  return stream->_cnt > 0 || stream->_ptr != stream->_base;
}

// The C runtime's own path, for a stream in a state that only it can
// reconcile with the file.
void WriteThroughStream(std::FILE* stream, const void* data, std::size_t size) {
  std::fwrite(data, size, 1, stream);
  std::fflush(stream);
}

}  // namespace

// One WriteFile on the stream's own handle: msvcrt's fwrite and fflush would
// copy the record into the stream's buffer, take the stream's lock and then
// make the same call. The handle's position is the stream's, as the stream's
// buffer is empty, so the stream stays right for any later use of it. A disk
// file takes all of a write or fails it; a short write is carried on all the
// same, and the first failure ends the record, as a failed flush would.
void WriteAndFlushHeldStream(std::FILE* stream, const void* data, std::size_t size) noexcept {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (handle == INVALID_HANDLE_VALUE || HoldsBufferedBytes(stream)) {
    WriteThroughStream(stream, data, size);
    return;
  }
  constexpr std::size_t kLargestWrite = DWORD{1} << 30;
  const char* rest = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD wanted = static_cast<DWORD>(size < kLargestWrite ? size : kLargestWrite);
    DWORD put = 0;
    if (!WriteFile(handle, rest, wanted, &put, nullptr) || put == 0) return;
    rest += put;
    size -= put;
  }
}

}  // namespace platform
