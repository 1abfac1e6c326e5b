// Writing one record to a session stream.
//
// Contract: the caller holds the lock that serialises every write to the
// stream (the Logger's own), so the C runtime's per-stream lock adds nothing
// and is skipped where the runtime allows it; that also means a fault that
// abandons the write cannot leave the stream's lock held. Results are not
// reported: a failed write or flush goes undetected by design.
#ifndef LOGGER_PLATFORM_STREAM_H_
#define LOGGER_PLATFORM_STREAM_H_

#include <cstddef>
#include <cstdio>

namespace platform {

// One fwrite of size bytes as a single element, then one fflush.
void WriteAndFlushHeldStream(std::FILE* stream, const void* data, std::size_t size) noexcept;

}  // namespace platform

#endif  // LOGGER_PLATFORM_STREAM_H_
