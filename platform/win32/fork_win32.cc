#include "platform/fork.h"

namespace platform {

// Windows copies no process, so there is nothing to run around a copy.
void RunAroundForks(ForkStep, ForkStep, ForkStep) noexcept {}

}  // namespace platform
