// Named locks on POSIX: flock on a lock file in the store's directory of the
// key that the name stands for, so every process of the user that opens the
// same key path meets the same lock.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>

#include "platform/posix/cancellation.h"
#include "platform/named_lock.h"
#include "platform/posix/registry_store_layout.h"
#include "platform/posix/regular_file.h"
#include "platform/refusal.h"

namespace platform {
namespace {

// Handles carry the descriptor plus one, so that descriptor 0 is not null.
NamedLockHandle HandleOf(int descriptor) {
  return reinterpret_cast<NamedLockHandle>(static_cast<std::intptr_t>(descriptor) + 1);
}
int DescriptorOf(NamedLockHandle handle) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(handle) - 1);
}

int LockWhenFree(int descriptor, int operation) {
  int result;
  do {
    result = flock(descriptor, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

class FileLocks final : public NamedLocks {
 public:
  NamedLockHandle Acquire(const char* name) noexcept override {
    const ScopedCancellationOff cancellationOff;
    try {
      const std::optional<std::string> directory =
          store_layout::CreateKeyDirectory(name != nullptr ? name : "");
      if (!directory) {
        NoteRefusal(refusal::kLockKeyUncreated);
        return nullptr;
      }
      const std::string path = *directory + "/" + store_layout::kLockFileName;
      // A directory, FIFO or link in the lock file's place is no lock.
      const int descriptor = OpenRegularFile(path.c_str(), O_RDWR | O_CREAT, 0600);
      if (descriptor < 0) {
        NoteRefusal(refusal::kLockUnopened);
        return nullptr;
      }
      if (LockWhenFree(descriptor, LOCK_EX) != 0) {
        close(descriptor);
        NoteRefusal(refusal::kLockNotTaken);
        return nullptr;
      }
      return HandleOf(descriptor);
    } catch (const std::bad_alloc&) {
      NoteRefusal(refusal::kNoMemory);
      return nullptr;
    }
  }

  void Release(NamedLockHandle handle) noexcept override {
    const ScopedCancellationOff cancellationOff;
    if (handle == nullptr) return;
    const int descriptor = DescriptorOf(handle);
    LockWhenFree(descriptor, LOCK_UN);
    close(descriptor);
  }
};

}  // namespace

NamedLocks* DefaultNamedLocks() noexcept {
  // Never destroyed (see "Lifetime" in platform/env.h).
  static_assert(std::is_trivially_destructible_v<FileLocks>);
  static FileLocks locks;
  return &locks;
}

}  // namespace platform
