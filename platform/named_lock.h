// Locks shared by every process of the current user, found by name: a named
// mutex on Windows, a lock file on POSIX. They make a read and write-back of
// one stored value a single step against other processes.
//
// Contract: Acquire waits until the caller holds the lock called name and
// answers a handle for Release, or answers null when no such lock can be had
// (the caller then leaves alone what the lock guards). It waits at most
// kLockWaitMilliseconds for a holder to let go: a holder keeps the lock for
// one read, one delete and one write of a 4-byte value with its fsync, a few
// milliseconds, or a second or so on a disk that is busy; three seconds
// leave room for that, yet a holder that is stopped or hangs costs every
// other opener a pause it can bear rather than its life. Release takes what
// Acquire answered, null included. Never throws.
//
// POSIX: the lock file is a regular file in the key's directory; a FIFO, a
// directory or a link in its place means no lock, and nothing is created
// where a link points. The key's directories are reached without following
// links, as the store reaches them.
#ifndef LOGGER_PLATFORM_NAMED_LOCK_H_
#define LOGGER_PLATFORM_NAMED_LOCK_H_

namespace platform {

using NamedLockHandle = void*;

inline constexpr long kLockWaitMilliseconds = 3000;

class NamedLocks {
 public:
  virtual NamedLockHandle Acquire(const char* name) noexcept = 0;
  virtual void Release(NamedLockHandle handle) noexcept = 0;

 protected:
  // Protected and trivial: see "Lifetime" in platform/env.h.
  ~NamedLocks() = default;
};

NamedLocks* DefaultNamedLocks() noexcept;

}  // namespace platform

#endif  // LOGGER_PLATFORM_NAMED_LOCK_H_
