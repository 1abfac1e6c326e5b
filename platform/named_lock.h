// Locks shared by every process of the current user, found by name: a named
// mutex on Windows, a lock file on POSIX. They make a read and write-back of
// one stored value a single step against other processes.
//
// Contract: Acquire blocks until the caller holds the lock called name and
// answers a handle for Release, or answers null when no such lock can be had
// (the caller then leaves alone what the lock guards). Release takes what
// Acquire answered, null included. Never throws.
//
// POSIX: the lock file is a regular file in the key's directory; a FIFO, a
// directory or a link in its place means no lock, and nothing is created
// where a link points.
#ifndef LOGGER_PLATFORM_NAMED_LOCK_H_
#define LOGGER_PLATFORM_NAMED_LOCK_H_

namespace platform {

using NamedLockHandle = void*;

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
