#ifndef LOGGER_PLATFORM_WIN32_LOCK_NATIVE_H_
#define LOGGER_PLATFORM_WIN32_LOCK_NATIVE_H_

#include <windows.h>

#include <atomic>

namespace platform {

// A slim reader/writer lock taken exclusively, made re-entrant by keeping its
// owner and depth beside it. Measured under Wine with eight threads writing
// records, a critical section hands a released lock to a sleeping waiter, so
// every record waits for a thread to wake; a slim lock goes to whichever
// thread asks next, and one that spins a little before it sleeps mostly
// finds the lock free. A critical section's own spin count does not help
// here: it stops spinning as soon as a second thread waits. The storage keeps
// the size and alignment of a CRITICAL_SECTION, so that the Logger's fields
// stay where they always were.
struct NativeLock {
  SRWLOCK slim;
  // Read by other threads without the lock, to tell whether it is theirs:
  // only the owner ever stores its own id here.
  std::atomic<DWORD> owner;
  DWORD depth;  // the owner's alone
  unsigned char unused[sizeof(CRITICAL_SECTION) - sizeof(SRWLOCK) - 2 * sizeof(DWORD)];
};
static_assert(sizeof(NativeLock) == sizeof(CRITICAL_SECTION));
static_assert(alignof(NativeLock) == alignof(CRITICAL_SECTION));
static_assert(std::atomic<DWORD>::is_always_lock_free);

// How often a thread that finds the lock held looks again before it sleeps.
// Measured with eight threads: 300 and 1000 left more of the waits to end in
// sleep, 10000 gained nothing over this.
inline constexpr int kLockSpins = 4000;

inline void InitializeNativeLock(NativeLock& lock) noexcept {
  InitializeSRWLock(&lock.slim);
  lock.owner.store(0, std::memory_order_relaxed);
  lock.depth = 0;
}
inline void DestroyNativeLock(NativeLock&) noexcept {}  // a slim lock holds nothing

inline void EnterNativeLock(NativeLock& lock) noexcept {
  const DWORD self = GetCurrentThreadId();
  if (lock.owner.load(std::memory_order_relaxed) == self) {
    ++lock.depth;
    return;
  }
  bool owned = false;
  for (int spin = 0; spin < kLockSpins && !owned; ++spin) {
    owned =
        lock.owner.load(std::memory_order_relaxed) == 0 && TryAcquireSRWLockExclusive(&lock.slim);
    if (!owned) YieldProcessor();
  }
  if (!owned) AcquireSRWLockExclusive(&lock.slim);
  lock.owner.store(self, std::memory_order_relaxed);
  lock.depth = 1;
}

inline void LeaveNativeLock(NativeLock& lock) noexcept {
  if (--lock.depth != 0) return;
  lock.owner.store(0, std::memory_order_relaxed);
  ReleaseSRWLockExclusive(&lock.slim);
}

// Windows has no fork(), so no child ever needs this; it is here for the
// interface alone.
inline void ResetNativeLockInForkedChild(NativeLock& lock) noexcept { InitializeNativeLock(lock); }

}  // namespace platform

#endif  // LOGGER_PLATFORM_WIN32_LOCK_NATIVE_H_
