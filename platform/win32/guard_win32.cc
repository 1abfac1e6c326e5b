#include "platform/guard.h"

namespace platform {

// Placeholder until processor faults are contained: thrown exceptions only.
bool RunGuarded(GuardedBody body, void* context) noexcept {
  try {
    body(context);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace platform
