// Session files are reached through their directory's descriptor, so that
// neither the file nor the directory that holds it can be swapped for a link
// between the checks and the use; the checks keep every write and delete
// inside files that the session itself owns.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <type_traits>

#include "platform/file_system.h"
#include "platform/posix/cancellation.h"
#include "platform/posix/file_size_limit.h"
#include "platform/refusal.h"

namespace platform {
namespace {

// Closes a descriptor it holds when it goes; Release hands it on instead.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) noexcept : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const noexcept { return descriptor_; }
  int Release() noexcept {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
  }

 private:
  int descriptor_;
};

// No write bit for anyone: read-only, as the read-only attribute makes a file
// on Windows, which neither deletes nor rewrites it. Checked by the component
// itself because root's access rights would let both through.
bool IsReadOnly(const struct stat& status) {
  return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// A directory that every user may write, without the sticky bit, lets anyone
// rename or replace the session files in it.
bool IsTrustedDirectory(const struct stat& status) {
  return S_ISDIR(status.st_mode) &&
         ((status.st_mode & S_IWOTH) == 0 || (status.st_mode & S_ISVTX) != 0);
}

// A file of another user, a second name of some other file, a device or a
// FIFO is not the session's to empty or write; the refusal is noted.
bool IsOwnSessionFile(const struct stat& status) {
  const char* refusal = !S_ISREG(status.st_mode)        ? refusal::kFileNotRegular
                        : status.st_uid != geteuid()    ? refusal::kFileOfAnotherUser
                        : status.st_nlink != 1          ? refusal::kFileHasSecondName
                        : IsReadOnly(status)            ? refusal::kFileReadOnly
                                                        : nullptr;
  if (refusal != nullptr) NoteRefusal(refusal);
  return refusal == nullptr;
}

// The path cut in place at its last '/': one copy, the directory and the
// name both pointing into it.
class SplitPath {
 public:
  explicit SplitPath(const char* path) : text_(path) {
    const std::size_t slash = text_.rfind('/');
    if (slash == std::string::npos) {
      directory_ = ".";
      name_ = text_.c_str();
    } else if (slash == 0) {
      directory_ = "/";
      name_ = text_.c_str() + 1;
    } else {
      text_[slash] = '\0';
      directory_ = text_.c_str();
      name_ = text_.c_str() + slash + 1;
    }
  }
  const char* directory() const { return directory_; }
  const char* name() const { return name_; }

 private:
  std::string text_;
  const char* directory_;
  const char* name_;
};

// The directory that holds a session file, reached without following a final
// link and refused when it is not to be trusted; -1 then.
int OpenTrustedDirectory(const char* directory) {
  Descriptor opened(open(directory, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status;
  if (opened.get() < 0 || fstat(opened.get(), &status) != 0) {
    NoteRefusal(refusal::kDirectoryUnopened);
    return -1;
  }
  if (!IsTrustedDirectory(status)) {
    NoteRefusal(refusal::kDirectoryOpenToAll);
    return -1;
  }
  return opened.Release();
}

// Opened without following a link and without waiting for a FIFO's reader,
// then checked before anything is changed: O_TRUNC would already empty a
// file that the checks refuse.
std::FILE* OpenCheckedSessionFile(int directory, const char* name) {
  Descriptor file(openat(directory, name,
                         O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (file.get() < 0) {
    NoteRefusal(errno == ELOOP ? refusal::kFileIsLink : refusal::kFileUnopened);
    return nullptr;
  }
  struct stat status;
  if (fstat(file.get(), &status) != 0) {
    NoteRefusal(refusal::kFileUnopened);
    return nullptr;
  }
  if (!IsOwnSessionFile(status)) return nullptr;
  const int flags = fcntl(file.get(), F_GETFL);
  if (flags < 0 || fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0 ||
      ftruncate(file.get(), 0) != 0) {
    NoteRefusal(refusal::kFileNotEmptied);
    return nullptr;
  }
  std::FILE* stream = fdopen(file.get(), "w+b");
  if (stream == nullptr) {
    NoteRefusal(refusal::kNoStream);
    return nullptr;
  }
  file.Release();
  std::setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

class PosixFileSystem final : public FileSystem {
 public:
  char PathSeparator() const noexcept override { return '/'; }

  // Without the write bit for others whatever the umask, so that the
  // component never makes a directory that its own check refuses.
  bool MakeDirectory(const char* path) noexcept override {
    return mkdir(path, S_IRWXU | S_IRWXG | S_IROTH | S_IXOTH) == 0;
  }

  bool RemoveFile(const char* path) noexcept override {
    const ScopedCancellationOff cancellationOff;
    try {
      const SplitPath split(path);
      const Descriptor directory(OpenTrustedDirectory(split.directory()));
      struct stat status;
      if (directory.get() < 0 ||
          fstatat(directory.get(), split.name(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISREG(status.st_mode) || IsReadOnly(status)) {
        return false;
      }
      return unlinkat(directory.get(), split.name(), 0) == 0;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  // Cancellation is held off because the open, the checks and the close of a
  // refused file run inside noexcept code; records are written by
  // WriteAndFlushHeldStream without cancellation points.
  std::FILE* OpenSessionFile(const char* path) noexcept override {
    const ScopedCancellationOff cancellationOff;
    try {
      NoteFileSizeLimit();
      const SplitPath split(path);
      const Descriptor directory(OpenTrustedDirectory(split.directory()));
      if (directory.get() < 0) return nullptr;
      return OpenCheckedSessionFile(directory.get(), split.name());
    } catch (const std::bad_alloc&) {
      NoteRefusal(refusal::kNoMemory);
      return nullptr;
    }
  }
};

}  // namespace

FileSystem* DefaultFileSystem() noexcept {
  // Never destroyed (see "Lifetime" in platform/env.h).
  static_assert(std::is_trivially_destructible_v<PosixFileSystem>);
  static PosixFileSystem fileSystem;
  return &fileSystem;
}

}  // namespace platform
