// The operating-system services that the core uses and that can fail, taken
// together so that tests can put a fault-injecting wrapper in front of any of
// them. The core reaches every such service through CurrentEnv(); nothing else
// in the core calls the operating system except through the platform headers.
//
// Lifetime: each service's process-wide instance (Default...()) is a
// function-local static of a trivially destructible class, checked by a
// static_assert beside it, and is never destroyed, so records logged from
// exit handlers still find it. For the same reason each interface's
// destructor is protected, non-virtual and trivial: no service is ever
// destroyed through its interface.
#ifndef LOGGER_PLATFORM_ENV_H_
#define LOGGER_PLATFORM_ENV_H_

#include "platform/file_system.h"
#include "platform/memory.h"
#include "platform/named_lock.h"
#include "platform/registry.h"
#include "platform/time_text.h"

namespace platform {

struct Env {
  Memory* memory;
  FileSystem* fileSystem;
  TimeText* timeText;
  Registry* registry;
  NamedLocks* namedLocks;
};

// The operating system's own services.
Env DefaultEnv() noexcept;

// The services in use: DefaultEnv() unless a test has replaced them.
const Env& CurrentEnv() noexcept;

// Replaces the services in use for the life of this object. Not thread-safe:
// tests set it while no Logger operation is running.
class ScopedEnvForTesting {
 public:
  explicit ScopedEnvForTesting(const Env& env) noexcept;
  ~ScopedEnvForTesting();
  ScopedEnvForTesting(const ScopedEnvForTesting&) = delete;
  ScopedEnvForTesting& operator=(const ScopedEnvForTesting&) = delete;

 private:
  const Env* previous_;
  Env env_;
};

}  // namespace platform

#endif  // LOGGER_PLATFORM_ENV_H_
