#include "platform/named_lock.h"

namespace platform {
namespace {

// Placeholder: no lock is available, callers go on unlocked.
class PendingNamedLocks final : public NamedLocks {
 public:
  NamedLockHandle Acquire(const char*) noexcept override { return nullptr; }
  void Release(NamedLockHandle) noexcept override {}
};

}  // namespace

NamedLocks* DefaultNamedLocks() noexcept {
  static PendingNamedLocks locks;
  return &locks;
}

}  // namespace platform
