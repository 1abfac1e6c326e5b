/*
 * Classifies a directory entry without following a link, and opens a file for reading only if it
 * is a regular one. The open repeats the check on the descriptor, since the entry may have changed
 * after EntryKindOf looked.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tools/lgr/read/no_follow_file.h"

namespace lgr {
namespace {

EntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kRegular;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISFIFO(mode)) return EntryKind::kFifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return EntryKind::kDevice;
  return EntryKind::kOther;
}

}  // namespace

// Any failure of lstat counts as missing, a directory that may not be searched included.
EntryKind EntryKindOf(const std::filesystem::path& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return EntryKind::kMissing;
  return KindOfMode(status.st_mode);
}

std::FILE* OpenRegularNoFollow(const std::filesystem::path& path, std::error_code& error) {
  // O_NONBLOCK: a FIFO put in the file's place between a look and the open
  // must not stop the reader in open.
  const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    error = std::error_code(errno, std::generic_category());
    return nullptr;
  }
  struct stat status;
  // A failed fstat is reported as invalid_argument too, not with its own errno.
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    error = std::make_error_code(std::errc::invalid_argument);
    close(descriptor);
    return nullptr;
  }
  // The flag was needed only for the open; the stream gets a descriptor in the usual blocking
  // mode.
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  // From here fclose on the stream closes the descriptor; if fdopen fails, it is still ours to
  // close.
  std::FILE* file = fdopen(descriptor, "rb");
  if (file == nullptr) {
    error = std::error_code(errno, std::generic_category());
    close(descriptor);
  }
  return file;
}

}  // namespace lgr
