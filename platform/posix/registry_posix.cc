// The per-user store on POSIX: directories for keys, one file per value
// (platform/posix/registry_store_layout.h tells the layout).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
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

constexpr long kSuccess = 0;
using namespace registry_status;

// A key is the descriptor of its directory, reached without following links
// (see OpenOrCreateKeyDirectory), so every value is opened, written and
// renamed inside that very directory.
struct KeyHandle {
  int directory;
};

int DirectoryOf(RegistryKey key) { return static_cast<KeyHandle*>(key)->directory; }

std::string ValueFile(const char* valueName) {
  return store_layout::ValueFileName(valueName != nullptr ? valueName : "");
}

// What the registry would answer for errno: absent only for ENOENT, so that
// a value that cannot be looked at is never taken for one that is not there.
long StatusOf(int error) {
  switch (error) {
    case ENOENT:
      return kNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EINTR:
      return kInterrupted;
    case EACCES:
    case EPERM:
      return kAccessDenied;
    case ENOMEM:
      return kOutOfMemory;
    case ELOOP:
    case EINVAL:
    case ENOTDIR:
      return kNotAValue;
    default:
      return kReadFault;
  }
}

// Six random letters and digits in place of the XXXXXX that ends name.
bool FillRandomSuffix(std::string& name) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6];
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return false;
  for (std::size_t i = 0; i < sizeof random; ++i) {
    name[name.size() - sizeof random + i] = kLetters[random[i] % (sizeof kLetters - 1)];
  }
  return true;
}

// A new file of the key's directory, made by exclusive creation under a
// random name, so that nothing planted there is ever opened or written.
int CreateTemporaryFile(int directory, std::string& name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    name = store_layout::TemporaryFileTemplate(getpid());
    if (!FillRandomSuffix(name)) return -1;
    const int descriptor = openat(directory, name.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  return -1;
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
void RemoveAbandonedWrites(int keyDirectory) {
  const int listed = openat(keyDirectory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  DIR* directory = fdopendir(listed);
  if (directory == nullptr) {
    close(listed);
    return;
  }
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
    // A key that cannot be made is refused, never reported as absent.
    const long status = OpenKeyWith(store_layout::OpenOrCreateKeyDirectory, subKey, key);
    return status == kNotFound ? kAccessDenied : status;
  }

  long OpenKey(const char* subKey, RegistryKey* key) noexcept override {
    return OpenKeyWith(store_layout::OpenExistingKeyDirectory, subKey, key);
  }

  long QueryValue(RegistryKey key, const char* valueName, std::uint8_t* data,
                  std::uint32_t* size) noexcept override {
    const ScopedCancellationOff cancellationOff;
    try {
      // Anything but a regular file is no value: a FIFO would hold the read
      // (and the key's lock with it) for ever, a link could reach outside the
      // store.
      const int descriptor =
          OpenRegularFileAt(DirectoryOf(key), ValueFile(valueName).c_str(), O_RDONLY);
      if (descriptor < 0) return StatusOf(errno);
      const long length = ReadUpTo(descriptor, data, *size);
      // One byte more than fits tells data that is too long, as the registry
      // does; the buffer's content is then undefined.
      std::uint8_t beyond = 0;
      const long extra = length == static_cast<long>(*size) ? ReadUpTo(descriptor, &beyond, 1) : 0;
      const int readError = errno;
      close(descriptor);
      if (length < 0 || extra < 0) return StatusOf(readError) == kNotFound ? kReadFault
                                                                          : StatusOf(readError);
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
      const int directory = DirectoryOf(key);
      RemoveAbandonedWrites(directory);
      std::string temporary;
      const int descriptor = CreateTemporaryFile(directory, temporary);
      if (descriptor < 0) return kAccessDenied;
      const bool written = WriteAll(descriptor, bytes, sizeof bytes) && fsync(descriptor) == 0;
      const bool closed = close(descriptor) == 0;
      if (!written || !closed ||
          renameat(directory, temporary.c_str(), directory, ValueFile(valueName).c_str()) != 0) {
        unlinkat(directory, temporary.c_str(), 0);
        return kWriteFault;
      }
      return kSuccess;
    } catch (const std::bad_alloc&) {
      return kOutOfMemory;
    }
  }

  void CloseKey(RegistryKey key) noexcept override {
    const ScopedCancellationOff cancellationOff;
    if (key == nullptr) return;
    close(DirectoryOf(key));
    delete static_cast<KeyHandle*>(key);
  }

 private:
  static long OpenKeyWith(int (*open)(std::string_view) noexcept, const char* subKey,
                          RegistryKey* key) noexcept {
    const ScopedCancellationOff cancellationOff;
    const int directory = open(subKey != nullptr ? subKey : "");
    if (directory < 0) return errno == ENOENT || errno == ENOTDIR ? kNotFound : StatusOf(errno);
    try {
      *key = new KeyHandle{directory};
      return kSuccess;
    } catch (const std::bad_alloc&) {
      close(directory);
      return kOutOfMemory;
    }
  }
};

}  // namespace

Registry* DefaultRegistry() noexcept {
  // Never destroyed (see "Lifetime" in platform/env.h).
  static_assert(std::is_trivially_destructible_v<FileStoreRegistry>);
  static FileStoreRegistry registry;
  return &registry;
}

}  // namespace platform
