/*
 * Hands out the services in use: a default set built on first request, or a test's copy while its
 * scope lives.
 */
#include "platform/env.h"

namespace platform {
namespace {

const Env* replacedEnv = nullptr;

}  // namespace

Env DefaultEnv() noexcept {
  return Env{DefaultMemory(), DefaultFileSystem(), DefaultTimeText(), DefaultRegistry(),
             DefaultNamedLocks()};
}

const Env& CurrentEnv() noexcept {
  static const Env defaultEnv = DefaultEnv();
  return replacedEnv != nullptr ? *replacedEnv : defaultEnv;
}

ScopedEnvForTesting::ScopedEnvForTesting(const Env& env) noexcept
    : previous_(replacedEnv), env_(env) {
  replacedEnv = &env_;
}

// Nested scopes must end innermost first, or replacedEnv is left pointing into a destroyed object.
ScopedEnvForTesting::~ScopedEnvForTesting() { replacedEnv = previous_; }

}  // namespace platform
