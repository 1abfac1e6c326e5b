// The file-size limit (RLIMIT_FSIZE) as the session writer sees it.
//
// A write that starts at or beyond the limit raises SIGXFSZ, whose default
// action ends the host; one that starts below it is cut short at the limit
// without a signal. So a record that would pass the limit is not written at
// all, and the host's signal dispositions stay as they are.
//
// Contract: asking the kernel for the limit costs a system call, so the
// writer asks only when NoteFileSizeLimit has seen one: at every session
// opening and after every short write. A limit that a host (or prlimit from
// outside) sets after its session opened is seen at the first write that it
// cuts short, which leaves that record's head in the file, as a full disk
// would. A limit set at or below the file's end before then is never seen:
// the next write starts beyond it and SIGXFSZ ends the host, as it would end
// a plain writer. Asking at every record would cost a system call (about
// 500 ns on the machine that measured it, a third of a 40-byte record).
#ifndef LOGGER_PLATFORM_POSIX_FILE_SIZE_LIMIT_H_
#define LOGGER_PLATFORM_POSIX_FILE_SIZE_LIMIT_H_

#include <cstddef>

namespace platform {

// Reads the limit now and remembers whether one is in force.
void NoteFileSizeLimit() noexcept;

// Whether a limit was in force when it was last read; no system call.
bool FileSizeLimitNoted() noexcept;

// Whether size more bytes at the descriptor's offset stay within the limit
// in force now (true when there is none, or it cannot be told).
bool FitsFileSizeLimit(int descriptor, std::size_t size) noexcept;

}  // namespace platform

#endif  // LOGGER_PLATFORM_POSIX_FILE_SIZE_LIMIT_H_
