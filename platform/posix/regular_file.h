// Opening a file of the store that must be a regular file.
//
// Contract: the final name is not followed (a link answers -1, and with
// O_CREAT nothing is made where it points) and the open does not wait on a
// FIFO; whatever is opened that is not a regular file is closed again. The
// caller's flags are used with O_NOFOLLOW, O_NONBLOCK and O_CLOEXEC added.
// Answers the descriptor, or -1 with errno set (ELOOP for a link). A name that is there but no regular file answers -1
// with errno EINVAL; a missing one ENOENT.
#ifndef LOGGER_PLATFORM_POSIX_REGULAR_FILE_H_
#define LOGGER_PLATFORM_POSIX_REGULAR_FILE_H_

#include <sys/types.h>

namespace platform {

int OpenRegularFile(const char* path, int flags, mode_t mode = 0) noexcept;

// The same for name in the directory with the descriptor directory.
int OpenRegularFileAt(int directory, const char* name, int flags, mode_t mode = 0) noexcept;

}  // namespace platform

#endif  // LOGGER_PLATFORM_POSIX_REGULAR_FILE_H_
