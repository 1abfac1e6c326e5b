// Keeps thread cancellation out of a stretch of code that must not unwind.
//
// open, read, write, fsync and close are cancellation points. The store's and
// the session file's operations run inside noexcept functions, where glibc's
// cancellation unwind would end the whole host process; with cancellation
// held off, a pending cancel takes effect at the host's next cancellation
// point instead, after the operation has finished.
#ifndef LOGGER_PLATFORM_POSIX_CANCELLATION_H_
#define LOGGER_PLATFORM_POSIX_CANCELLATION_H_

#include <pthread.h>

namespace platform {

class ScopedCancellationOff {
 public:
  ScopedCancellationOff() noexcept { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous_); }
  ~ScopedCancellationOff() { pthread_setcancelstate(previous_, nullptr); }
  ScopedCancellationOff(const ScopedCancellationOff&) = delete;
  ScopedCancellationOff& operator=(const ScopedCancellationOff&) = delete;

 private:
  int previous_ = PTHREAD_CANCEL_ENABLE;
};

}  // namespace platform

#endif  // LOGGER_PLATFORM_POSIX_CANCELLATION_H_
