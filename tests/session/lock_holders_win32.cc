/*
 * Supplies a single kind of lock holder, a thread of the test, to suites that take their
 * parameters from here.
 */
#include <memory>
#include <string>
#include <vector>

#include "tests/session/lock_holders.h"

namespace session_testing {

std::vector<LockHolderKind> LockHolderKinds() {
  return {
      {"ThreadThatNeverLetsGo",
       [](const std::string& key) -> std::unique_ptr<LockHolder> {
         return std::make_unique<ThreadLockHolder>(key);
       }},
  };
}

}  // namespace session_testing
