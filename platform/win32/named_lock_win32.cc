// Named locks on Windows: a mutex in the session's namespace, named after
// the key path it guards. The path is folded the way the registry compares
// key paths (ASCII letters without case, runs of backslashes and a trailing
// one as a single separator) and hashed, because a mutex name may not hold
// backslashes past its namespace and is limited to MAX_PATH characters.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "platform/named_lock.h"
#include "platform/refusal.h"

namespace platform {
namespace {

std::uint64_t HashOfKeyPath(const char* path) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
  const auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 1099511628211ull;
  };
  bool pendingSeparator = false;
  for (const char* at = path; *at != '\0'; ++at) {
    if (*at == '\\') {
      pendingSeparator = true;
      continue;
    }
    if (pendingSeparator) mix('\\');
    pendingSeparator = false;
    char byte = *at;
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
    mix(static_cast<unsigned char>(byte));
  }
  return hash;
}

class MutexLocks final : public NamedLocks {
 public:
  NamedLockHandle Acquire(const char* name) noexcept override {
    char mutexName[64];
    const std::uint64_t hash = HashOfKeyPath(name != nullptr ? name : "");
    std::snprintf(mutexName, sizeof mutexName, "Local\\LoggerSessionKey-%08lx%08lx",
                  static_cast<unsigned long>(hash >> 32), static_cast<unsigned long>(hash));
    HANDLE mutex = CreateMutexA(nullptr, FALSE, mutexName);
    if (mutex == nullptr) {
      NoteRefusal(refusal::kLockUnopened);
      return nullptr;
    }
    // An owner that died while holding it leaves the stored value whole (each
    // write replaces it at once), so an abandoned mutex is simply taken over.
    const DWORD waited = WaitForSingleObject(mutex, kLockWaitMilliseconds);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
      NoteRefusal(waited == WAIT_TIMEOUT ? refusal::kLockHeldTooLong : refusal::kLockNotTaken);
      CloseHandle(mutex);
      return nullptr;
    }
    return mutex;
  }

  void Release(NamedLockHandle handle) noexcept override {
    if (handle == nullptr) return;
    ReleaseMutex(static_cast<HANDLE>(handle));
    CloseHandle(static_cast<HANDLE>(handle));
  }
};

}  // namespace

NamedLocks* DefaultNamedLocks() noexcept {
  // Never destroyed (see "Lifetime" in platform/env.h).
  static_assert(std::is_trivially_destructible_v<MutexLocks>);
  static MutexLocks locks;
  return &locks;
}

}  // namespace platform
