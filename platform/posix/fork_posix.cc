#include <pthread.h>

#include "platform/fork.h"

namespace platform {

// pthread_atfork fails only for want of memory; the process then forks
// without the steps, as it did before they existed.
void RunAroundForks(ForkStep prepare, ForkStep parent, ForkStep child) noexcept {
  pthread_atfork(prepare, parent, child);
}

}  // namespace platform
