// Named locks on POSIX: flock on a lock file in the store's directory of the
// key that the name stands for, so every process of the user that opens the
// same key path meets the same lock.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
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

// Tries of the lock file's opening when descriptors are short (EMFILE,
// ENFILE) or a signal interrupts it.
constexpr int kTransientAttempts = 4;

// Handles carry the descriptor plus one, so that descriptor 0 is not null.
NamedLockHandle HandleOf(int descriptor) {
  return reinterpret_cast<NamedLockHandle>(static_cast<std::intptr_t>(descriptor) + 1);
}
int DescriptorOf(NamedLockHandle handle) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(handle) - 1);
}

int UnlockNow(int descriptor) {
  int result;
  do {
    result = flock(descriptor, LOCK_UN);
  } while (result != 0 && errno == EINTR);
  return result;
}

void PauseMilliseconds(long milliseconds) {
  timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

long MillisecondsSince(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
}

// flock cannot wait for a while only, so the lock is tried without waiting,
// with pauses that grow from 1 ms to 32 ms: a free lock is taken at once, and
// one held for the usual few milliseconds soon after it is let go.
bool LockWithin(int descriptor, long milliseconds) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  long pause = 1;
  while (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      NoteRefusal(refusal::kLockNotTaken);
      return false;
    }
    if (MillisecondsSince(start) >= milliseconds) {
      NoteRefusal(refusal::kLockHeldTooLong);
      return false;
    }
    PauseMilliseconds(pause);
    if (pause < 32) pause *= 2;
  }
  return true;
}

bool IsTransient(int error) { return error == EMFILE || error == ENFILE || error == EINTR; }

// The key's lock file, made when missing; a few tries when descriptors run
// out for a moment. -1 otherwise, with the refusal noted.
int OpenLockFile(const char* name) {
  int lock = -1;
  for (int attempt = 0; attempt < kTransientAttempts; ++attempt) {
    if (attempt > 0) PauseMilliseconds(1L << attempt);
    const int directory = store_layout::OpenOrCreateKeyDirectory(name);
    if (directory < 0) {
      if (IsTransient(errno)) continue;
      NoteRefusal(refusal::kLockKeyUncreated);
      return -1;
    }
    // A directory, FIFO or link in the lock file's place is no lock.
    lock = OpenRegularFileAt(directory, store_layout::kLockFileName, O_RDWR | O_CREAT, 0600);
    const int error = errno;
    close(directory);
    if (lock >= 0 || !IsTransient(error)) break;
  }
  if (lock < 0) NoteRefusal(refusal::kLockUnopened);
  return lock;
}

class FileLocks final : public NamedLocks {
 public:
  NamedLockHandle Acquire(const char* name) noexcept override {
    const ScopedCancellationOff cancellationOff;
    const int descriptor = OpenLockFile(name != nullptr ? name : "");
    if (descriptor < 0) return nullptr;
    if (!LockWithin(descriptor, kLockWaitMilliseconds)) {
      close(descriptor);
      return nullptr;
    }
    return HandleOf(descriptor);
  }

  void Release(NamedLockHandle handle) noexcept override {
    const ScopedCancellationOff cancellationOff;
    if (handle == nullptr) return;
    const int descriptor = DescriptorOf(handle);
    UnlockNow(descriptor);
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
