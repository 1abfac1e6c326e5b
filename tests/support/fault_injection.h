// Fault injection through the platform seam: wrappers that pass every call on
// to the real service until the Nth, then fail it (once, or from then on).
#ifndef LOGGER_TESTS_SUPPORT_FAULT_INJECTION_H_
#define LOGGER_TESTS_SUPPORT_FAULT_INJECTION_H_

#include <atomic>

#include "platform/env.h"

namespace testing_support {

// Decides which calls fail. Calls are counted from 1.
class FaultPlan {
 public:
  // No call fails.
  FaultPlan() = default;
  // Call number failAt fails; with persistent, every later call fails too.
  FaultPlan(long failAt, bool persistent) : failAt_(failAt), persistent_(persistent) {}

  // Counts one call and answers whether it is to fail.
  bool NextCallFails() {
    const long call = ++calls_;
    if (failAt_ <= 0) return false;
    return persistent_ ? call >= failAt_ : call == failAt_;
  }
  long calls() const { return calls_; }

 private:
  long failAt_ = 0;
  bool persistent_ = false;
  std::atomic<long> calls_{0};
};

// Memory whose planned allocations answer null.
class FailingMemory final : public platform::Memory {
 public:
  explicit FailingMemory(FaultPlan& plan) : plan_(plan) {}
  void* Allocate(std::size_t size) noexcept override {
    if (plan_.NextCallFails()) return nullptr;
    return platform::DefaultMemory()->Allocate(size);
  }
  void Free(void* block) noexcept override { platform::DefaultMemory()->Free(block); }

 private:
  FaultPlan& plan_;
};

// The default services with memory replaced by FailingMemory, for the life of
// this object.
class ScopedFailingMemory {
 public:
  explicit ScopedFailingMemory(long failAt, bool persistent = false)
      : plan_(failAt, persistent), memory_(plan_), scope_(MakeEnv(&memory_)) {}
  const FaultPlan& plan() const { return plan_; }

 private:
  static platform::Env MakeEnv(platform::Memory* memory) {
    platform::Env env = platform::DefaultEnv();
    env.memory = memory;
    return env;
  }
  FaultPlan plan_;
  FailingMemory memory_;
  platform::ScopedEnvForTesting scope_;
};

}  // namespace testing_support

#endif  // LOGGER_TESTS_SUPPORT_FAULT_INJECTION_H_
