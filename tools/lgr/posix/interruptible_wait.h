// A wait on a descriptor that Ctrl-C or SIGTERM ends at once.
#ifndef LOGGER_TOOLS_LGR_POSIX_INTERRUPTIBLE_WAIT_H_
#define LOGGER_TOOLS_LGR_POSIX_INTERRUPTIBLE_WAIT_H_

#include <poll.h>
#include <signal.h>

#include <chrono>

#include "tools/lgr/text/console.h"

namespace lgr {

// Ctrl-C must end a wait however long it is. The interrupt signals stay
// blocked outside ppoll, which unblocks them only while it waits, so one that
// arrives between the check of the flag and the wait is not lost.
class InterruptibleWait {
 public:
  InterruptibleWait() {
    sigset_t interrupts;
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGINT);
    sigaddset(&interrupts, SIGTERM);
    sigprocmask(SIG_BLOCK, &interrupts, &waitMask_);
    sigdelset(&waitMask_, SIGINT);
    sigdelset(&waitMask_, SIGTERM);
  }
  InterruptibleWait(const InterruptibleWait&) = delete;
  InterruptibleWait& operator=(const InterruptibleWait&) = delete;

  // Whether descriptor (-1: none) became readable within timeout.
  bool Readable(int descriptor, std::chrono::steady_clock::duration timeout) {
    if (InterruptRequested()) return false;
    pollfd watched{descriptor, POLLIN, 0};
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count();
    const timespec limit{static_cast<time_t>(nanoseconds / 1000000000), nanoseconds % 1000000000};
    return ppoll(&watched, descriptor < 0 ? 0 : 1, &limit, &waitMask_) > 0;
  }

 private:
  sigset_t waitMask_;
};

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_POSIX_INTERRUPTIBLE_WAIT_H_
