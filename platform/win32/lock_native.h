#ifndef LOGGER_PLATFORM_WIN32_LOCK_NATIVE_H_
#define LOGGER_PLATFORM_WIN32_LOCK_NATIVE_H_

#include <windows.h>

namespace platform {

using NativeLock = CRITICAL_SECTION;

inline void InitializeNativeLock(NativeLock& lock) noexcept { InitializeCriticalSection(&lock); }
inline void DestroyNativeLock(NativeLock& lock) noexcept { DeleteCriticalSection(&lock); }
inline void EnterNativeLock(NativeLock& lock) noexcept { EnterCriticalSection(&lock); }
inline void LeaveNativeLock(NativeLock& lock) noexcept { LeaveCriticalSection(&lock); }
// Windows has no fork(), so no child ever needs this; it is here for the
// interface alone.
inline void ResetNativeLockInForkedChild(NativeLock& lock) noexcept {
  InitializeCriticalSection(&lock);
}

}  // namespace platform

#endif  // LOGGER_PLATFORM_WIN32_LOCK_NATIVE_H_
