// A private corner of the current user's settings store for one test, gone
// again when the test ends, and a scratch directory for session files.
//
// POSIX: XDG_CONFIG_HOME points into a fresh temporary directory, so the
// whole store is private and key paths are used as they are.
// Windows: the real HKEY_CURRENT_USER, under a fresh key of its own
// (Software\LoggerTests-<process>-<n>), removed afterwards with RegDeleteTreeA.
// No two scratch keys share a parent of ours: test programs run side by side,
// and one that removed a shared parent would pull it from under another's
// half-made key.
// While the object lives, the store calls of the core reach keys relative to
// that key, so even fixed keys such as that of LogLevel stay private.
#ifndef LOGGER_TESTS_SUPPORT_SCRATCH_STORE_H_
#define LOGGER_TESTS_SUPPORT_SCRATCH_STORE_H_

#include <memory>
#include <optional>
#include <string>

#include "platform/env.h"

namespace testing_support {

class ScratchStore {
 public:
  ScratchStore();
  ~ScratchStore();
  ScratchStore(const ScratchStore&) = delete;
  ScratchStore& operator=(const ScratchStore&) = delete;

  // The key path, from the user's root, of a key of the scratch store: what a
  // component loaded as a library (which the core's redirection does not
  // reach) must be given to land there.
  std::string AbsoluteKey(const std::string& relativeKey) const;

  // What the platform's own API finds (RegOpenKeyExA/RegQueryValueExA; the
  // store's directories and files), bypassing the core.
  bool KeyExists(const std::string& relativeKey) const;
  int ValueCount(const std::string& relativeKey) const;
  // The value's raw data, or nothing when it is missing.
  std::optional<std::string> RawValue(const std::string& relativeKey,
                                      const std::string& valueName) const;
  // Stores raw data of any length (REG_BINARY on Windows), creating the key.
  void SetRawValue(const std::string& relativeKey, const std::string& valueName,
                   const std::string& data);

  // A relative key path that the store cannot create: below a regular file on
  // POSIX, below a volatile key on Windows (which takes no non-volatile key).
  std::string UncreatableKey();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<platform::ScopedEnvForTesting> scope_;
};

}  // namespace testing_support

#endif  // LOGGER_TESTS_SUPPORT_SCRATCH_STORE_H_
