// A re-entrant lock that lives inside the object it guards.
//
// Contract:
//   - Initialize() before first use and Destroy() once after last use; the
//     lock is not copyable or movable in between.
//   - Enter() blocks until the calling thread owns the lock; a thread that
//     already owns it may enter again and must leave as often as it entered.
//   - Leave() is called only by the owning thread.
//   - ResetInForkedChild() makes the lock free again whoever owned it and
//     however often; only for the one thread of a child just made by fork(),
//     where the owner is gone and its lock could never be left.
// The storage is the operating system's own lock object on POSIX, and on
// Windows a slim lock with its owner in the room of a CRITICAL_SECTION, so
// the owner's memory layout is the same on either.
#ifndef LOGGER_PLATFORM_LOCK_H_
#define LOGGER_PLATFORM_LOCK_H_

#include "lock_native.h"  // platform/win32 or platform/posix, chosen by the build

namespace platform {

class Lock {
 public:
  void Initialize() noexcept { InitializeNativeLock(native_); }
  void Destroy() noexcept { DestroyNativeLock(native_); }
  void Enter() noexcept { EnterNativeLock(native_); }
  void Leave() noexcept { LeaveNativeLock(native_); }
  void ResetInForkedChild() noexcept { ResetNativeLockInForkedChild(native_); }

 private:
  NativeLock native_;
};

}  // namespace platform

#endif  // LOGGER_PLATFORM_LOCK_H_
