/*
 * Opens first and then checks the type by fstat on the open descriptor, so the file judged is the
 * very one returned, even if the name is replaced meanwhile.
 */
#include "platform/posix/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

int OpenRegularFile(const char* path, int flags, mode_t mode) noexcept {
  return OpenRegularFileAt(AT_FDCWD, path, flags, mode);
}

int OpenRegularFileAt(int directory, const char* name, int flags, mode_t mode) noexcept {
  const int descriptor = openat(directory, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  if (descriptor < 0) return -1;
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    // Set after close, which may itself change errno.
    errno = EINVAL;
    return -1;
  }
  return descriptor;
}

}  // namespace platform
