#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <type_traits>

#include "platform/posix/cancellation.h"
#include "platform/file_system.h"

namespace platform {
namespace {

class PosixFileSystem final : public FileSystem {
 public:
  char PathSeparator() const noexcept override { return '/'; }

  bool MakeDirectory(const char* path) noexcept override { return mkdir(path, 0777) == 0; }

  // A file without write permission is read-only, as the read-only attribute
  // makes a file on Windows: it is kept, although its directory would let it
  // be unlinked.
  bool RemoveFile(const char* path) noexcept override {
    struct stat status;
    if (lstat(path, &status) == 0 && S_ISREG(status.st_mode) &&
        (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      return false;
    }
    return unlink(path) == 0;
  }

  // 'e': the descriptor does not pass into the host's child programs. 'c': the
  // open, writes and flushes are no cancellation points, so a host thread
  // with a cancellation pending finishes its record, leaves the lock and is
  // cancelled at its next cancellation point outside the component; a
  // cancellation inside the guarded region could neither be contained nor
  // pass through it.
  std::FILE* OpenSessionFile(const char* path) noexcept override {
    const ScopedCancellationOff cancellationOff;
    std::FILE* stream = std::fopen(path, "w+bec");
    if (stream != nullptr) std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
  }
};

}  // namespace

FileSystem* DefaultFileSystem() noexcept {
  // Never destroyed, so records logged from exit handlers still find it.
  static_assert(std::is_trivially_destructible_v<PosixFileSystem>);
  static PosixFileSystem fileSystem;
  return &fileSystem;
}

}  // namespace platform
