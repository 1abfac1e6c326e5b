// Writing one record to a session stream.
//
// Contract: the caller holds the lock that serialises every write to the
// stream (the Logger's own), so the C runtime's per-stream lock adds nothing
// and is skipped where the runtime allows it; that also means a fault that
// abandons the write cannot leave the stream's lock held. Results are not
// reported: a failed write or flush goes undetected by design.
//
// The record reaches the system whole or, where the system refuses part of
// it, as far as it took it: a write that a signal interrupts or cuts short
// is carried on, so a record is never torn or lost in the middle. On POSIX a
// record that would pass the file-size limit is not written at all, as if
// the disk were full, and the process is not sent SIGXFSZ.
#ifndef LOGGER_PLATFORM_STREAM_H_
#define LOGGER_PLATFORM_STREAM_H_

#include <cstddef>
#include <cstdio>

namespace platform {

// Windows: WriteFile on the stream's handle until all of the record is out
// (through fwrite and fflush instead while the stream's buffer holds bytes).
// POSIX: the stream is unbuffered; write(2) on its descriptor until all of
// the record is out.
void WriteAndFlushHeldStream(std::FILE* stream, const void* data, std::size_t size) noexcept;

}  // namespace platform

#endif  // LOGGER_PLATFORM_STREAM_H_
