// The per-user store on POSIX: directories for keys, one file per value
// (platform/posix/registry_store_layout.h tells the layout).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <type_traits>

#include "platform/posix/cancellation.h"
#include "platform/posix/registry_store_layout.h"
#include "platform/posix/regular_file.h"
#include "platform/registry.h"

namespace platform {
namespace {

// The registry's own status codes, so callers see the same numbers.
constexpr long kSuccess = 0;
constexpr long kFileNotFound = 2;
constexpr long kAccessDenied = 5;
constexpr long kOutOfMemory = 14;
constexpr long kWriteFault = 29;
constexpr long kMoreData = 234;

struct KeyHandle {
  std::string directory;
};

std::string ValuePath(RegistryKey key, const char* valueName) {
  return static_cast<KeyHandle*>(key)->directory + "/" +
         store_layout::ValueFileName(valueName != nullptr ? valueName : "");
}

// Reads until capacity bytes are in or the file ends; answers the count, or
// -1 on failure.
long ReadUpTo(int descriptor, std::uint8_t* out, std::size_t capacity) {
  std::size_t total = 0;
  while (total < capacity) {
    const ssize_t got = read(descriptor, out + total, capacity - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return static_cast<long>(total);
}

bool WriteAll(int descriptor, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(descriptor, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// A temporary file without a writer's id in its name comes from an older
// version of the store; a write takes far less than this.
constexpr std::time_t kAgeOfAbandonedUnnamedWrite = 3600;

bool IsAbandonedWrite(int directory, const char* name) {
  struct stat status;
  if (fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) {
    return false;
  }
  if (const std::optional<long> writer = store_layout::WriterOfTemporaryFile(name)) {
    return kill(static_cast<pid_t>(*writer), 0) != 0 && errno == ESRCH;
  }
  return std::time(nullptr) - status.st_mtime > kAgeOfAbandonedUnnamedWrite;
}

// Writers killed between their temporary file and its rename leave the file
// behind; each later write in the key clears those of writers that are gone.
void RemoveAbandonedWrites(const std::string& keyDirectory) {
  DIR* directory = opendir(keyDirectory.c_str());
  if (directory == nullptr) return;
  const std::string_view prefix = store_layout::kTemporaryFilePrefix;
  while (const dirent* entry = readdir(directory)) {
    if (std::string_view(entry->d_name).substr(0, prefix.size()) != prefix) continue;
    if (IsAbandonedWrite(dirfd(directory), entry->d_name)) {
      unlinkat(dirfd(directory), entry->d_name, 0);
    }
  }
  closedir(directory);
}

class FileStoreRegistry final : public Registry {
 public:
  long CreateKey(const char* subKey, RegistryKey* key) noexcept override {
    const ScopedCancellationOff cancellationOff;
    try {
      std::optional<std::string> directory =
          store_layout::CreateKeyDirectory(subKey != nullptr ? subKey : "");
      if (!directory) return kAccessDenied;
      *key = new KeyHandle{std::move(*directory)};
      return kSuccess;
    } catch (const std::bad_alloc&) {
      return kOutOfMemory;
    }
  }

  long OpenKey(const char* subKey, RegistryKey* key) noexcept override {
    const ScopedCancellationOff cancellationOff;
    try {
      std::optional<std::string> directory =
          store_layout::ExistingKeyDirectory(subKey != nullptr ? subKey : "");
      if (!directory) return kFileNotFound;
      *key = new KeyHandle{std::move(*directory)};
      return kSuccess;
    } catch (const std::bad_alloc&) {
      return kOutOfMemory;
    }
  }

  long QueryValue(RegistryKey key, const char* valueName, std::uint8_t* data,
                  std::uint32_t* size) noexcept override {
    const ScopedCancellationOff cancellationOff;
    try {
      // Anything but a regular file reads as a missing value: a FIFO would hold
      // the read (and the key's lock with it) for ever, a link could reach
      // outside the store.
      const int descriptor = OpenRegularFile(ValuePath(key, valueName).c_str(), O_RDONLY);
      if (descriptor < 0) return kFileNotFound;
      const long length = ReadUpTo(descriptor, data, *size);
      // One byte more than fits tells data that is too long, as the registry
      // does; the buffer's content is then undefined.
      std::uint8_t beyond = 0;
      const long extra = length == static_cast<long>(*size) ? ReadUpTo(descriptor, &beyond, 1) : 0;
      close(descriptor);
      if (length < 0 || extra < 0) return kFileNotFound;
      if (extra > 0) return kMoreData;
      *size = static_cast<std::uint32_t>(length);
      return kSuccess;
    } catch (const std::bad_alloc&) {
      return kOutOfMemory;
    }
  }

  // Written to a temporary file beside the value and renamed over it, so a
  // reader or a crash sees the old data or the new, never a part.
  long SetDwordValue(RegistryKey key, const char* valueName,
                     std::uint32_t value) noexcept override {
    const ScopedCancellationOff cancellationOff;
    try {
      const std::uint8_t bytes[4] = {
          static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
      const std::string& directory = static_cast<KeyHandle*>(key)->directory;
      RemoveAbandonedWrites(directory);
      std::string temporary = directory + "/" + store_layout::TemporaryFileTemplate(getpid());
      const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
      if (descriptor < 0) return kAccessDenied;
      const bool written = WriteAll(descriptor, bytes, sizeof bytes) && fsync(descriptor) == 0;
      const bool closed = close(descriptor) == 0;
      if (!written || !closed ||
          rename(temporary.c_str(), ValuePath(key, valueName).c_str()) != 0) {
        unlink(temporary.c_str());
        return kWriteFault;
      }
      return kSuccess;
    } catch (const std::bad_alloc&) {
      return kOutOfMemory;
    }
  }

  void CloseKey(RegistryKey key) noexcept override { delete static_cast<KeyHandle*>(key); }
};

}  // namespace

Registry* DefaultRegistry() noexcept {
  // Never destroyed (see "Lifetime" in platform/env.h).
  static_assert(std::is_trivially_destructible_v<FileStoreRegistry>);
  static FileStoreRegistry registry;
  return &registry;
}

}  // namespace platform
