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

}  // namespace platform

#endif  // LOGGER_PLATFORM_POSIX_LOCK_NATIVE_H_
