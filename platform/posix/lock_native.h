#ifndef LOGGER_PLATFORM_POSIX_LOCK_NATIVE_H_
#define LOGGER_PLATFORM_POSIX_LOCK_NATIVE_H_

#include <pthread.h>

namespace platform {

using NativeLock = pthread_mutex_t;

// Recursive, to keep the re-entrancy of a Windows critical section.
inline void InitializeNativeLock(NativeLock& lock) noexcept {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&lock, &attributes);
  pthread_mutexattr_destroy(&attributes);
}
inline void DestroyNativeLock(NativeLock& lock) noexcept { pthread_mutex_destroy(&lock); }
inline void EnterNativeLock(NativeLock& lock) noexcept { pthread_mutex_lock(&lock); }
inline void LeaveNativeLock(NativeLock& lock) noexcept { pthread_mutex_unlock(&lock); }
// A mutex held in the parent cannot be unlocked in the child (its owner is
// another thread there, or the forking thread under another thread id), so it
// is made anew; destroying a held mutex first would be undefined.
inline void ResetNativeLockInForkedChild(NativeLock& lock) noexcept { InitializeNativeLock(lock); }

}  // namespace platform

#endif  // LOGGER_PLATFORM_POSIX_LOCK_NATIVE_H_
