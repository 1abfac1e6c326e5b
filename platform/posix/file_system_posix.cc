// Session files are reached through their directory's descriptor, so that
// neither the file nor the directory that holds it can be swapped for a link
// between the checks and the use; the checks keep every write and delete
// inside files that the session itself owns.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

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
  Descriptor(Descriptor&& other) noexcept : descriptor_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (descriptor_ >= 0) close(descriptor_);
      descriptor_ = other.Release();
    }
    return *this;
  }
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

// A directory reached without following a final link (with a trailing '/'
// the link would be followed, so those are dropped first) and refused when
// it is not to be trusted; -1 then, with the refusal noted.
int OpenTrustedDirectoryAt(int parent, const char* name, const char* refusalText) {
  Descriptor opened(openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status;
  if (opened.get() < 0 || fstat(opened.get(), &status) != 0) {
    NoteRefusal(refusalText);
    return -1;
  }
  if (!IsTrustedDirectory(status)) {
    NoteRefusal(refusalText == refusal::kDirectoryUnopened ? refusal::kDirectoryOpenToAll
                                                           : refusalText);
    return -1;
  }
  return opened.Release();
}

int OpenTrustedDirectory(const char* directory) {
  std::string path = directory;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return OpenTrustedDirectoryAt(AT_FDCWD, path.c_str(), refusal::kDirectoryUnopened);
}

// Handles carry the descriptor plus one, so that descriptor 0 is not null.
DirectoryHandle HandleOf(int descriptor) {
  return reinterpret_cast<DirectoryHandle>(static_cast<std::intptr_t>(descriptor) + 1);
}
int DescriptorOf(DirectoryHandle handle) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(handle) - 1);
}

// The directory that holds the final part of name, walked down from the log
// directory part by part, each checked as the log directory is; and where
// that final part begins. -1 when a part is refused.
struct Way {
  Descriptor directory;
  const char* finalName;
};

Way WalkTo(DirectoryHandle logDirectory, const char* name) {
  if (logDirectory == nullptr) return {Descriptor(-1), name};
  const std::string text = name;
  Descriptor current(fcntl(DescriptorOf(logDirectory), F_DUPFD_CLOEXEC, 0));
  std::size_t start = 0;
  for (std::size_t slash = text.find('/'); slash != std::string::npos;
       start = slash + 1, slash = text.find('/', start)) {
    const std::string part = text.substr(start, slash - start);
    if (current.get() < 0) break;
    if (part.empty() || part == "." || part == "..") {
      NoteRefusal(refusal::kNameLeavesDirectory);
      return {Descriptor(-1), name};
    }
    Descriptor next(OpenTrustedDirectoryAt(current.get(), part.c_str(),
                                           refusal::kSubDirectoryUnopened));
    if (next.get() < 0) return {Descriptor(-1), name};
    current = std::move(next);
  }
  const char* finalName = name + start;
  if (finalName[0] == '\0' || std::strcmp(finalName, ".") == 0 ||
      std::strcmp(finalName, "..") == 0) {
    NoteRefusal(refusal::kNameLeavesDirectory);
    return {Descriptor(-1), name};
  }
  return {std::move(current), finalName};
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

  DirectoryHandle OpenLogDirectory(const char* path) noexcept override {
    const ScopedCancellationOff cancellationOff;
    try {
      const int directory = OpenTrustedDirectory(path);
      return directory < 0 ? nullptr : HandleOf(directory);
    } catch (const std::bad_alloc&) {
      NoteRefusal(refusal::kNoMemory);
      return nullptr;
    }
  }

  void CloseDirectory(DirectoryHandle directory) noexcept override {
    const ScopedCancellationOff cancellationOff;
    if (directory != nullptr) close(DescriptorOf(directory));
  }

  bool RemoveFileIn(DirectoryHandle logDirectory, const char* name) noexcept override {
    const ScopedCancellationOff cancellationOff;
    try {
      const Way way = WalkTo(logDirectory, name);
      struct stat status;
      if (way.directory.get() < 0 ||
          fstatat(way.directory.get(), way.finalName, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISREG(status.st_mode) || IsReadOnly(status)) {
        return false;
      }
      return unlinkat(way.directory.get(), way.finalName, 0) == 0;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  // Cancellation is held off because the open, the checks and the close of a
  // refused file run inside noexcept code; records are written by
  // WriteAndFlushHeldStream without cancellation points.
  std::FILE* OpenSessionFileIn(DirectoryHandle logDirectory, const char* name) noexcept override {
    const ScopedCancellationOff cancellationOff;
    try {
      NoteFileSizeLimit();
      const Way way = WalkTo(logDirectory, name);
      if (way.directory.get() < 0) return nullptr;
      return OpenCheckedSessionFile(way.directory.get(), way.finalName);
    } catch (const std::bad_alloc&) {
      NoteRefusal(refusal::kNoMemory);
      return nullptr;
    }
  }

  std::FILE* OpenSessionFile(const char* path) noexcept override {
    try {
      const SplitPath split(path);
      const DirectoryHandle directory = OpenLogDirectory(split.directory());
      std::FILE* stream = OpenSessionFileIn(directory, split.name());
      CloseDirectory(directory);
      return stream;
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
