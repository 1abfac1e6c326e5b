// The per-user store of keys and values: the Windows registry, or a
// file-backed store on POSIX that keeps the registry's rules.
//
// Key paths are relative to the current user's root, with '\\' between key
// names on every platform; a trailing '\\' names the same key. Statuses are 0
// for success and non-zero otherwise, as the registry's are.
#ifndef LOGGER_PLATFORM_REGISTRY_H_
#define LOGGER_PLATFORM_REGISTRY_H_

#include <cstdint>

namespace platform {

using RegistryKey = void*;

class Registry {
 public:

  // Opens subKey for reading and writing, creating it and every missing key
  // above it. On status 0 *key holds a handle for CloseKey.
  virtual long CreateKey(const char* subKey, RegistryKey* key) noexcept = 0;

  // Opens subKey for reading only when it exists, and creates nothing: a
  // reader that asks about a key leaves no trace of the question. On status 0
  // *key holds a handle for CloseKey; a missing key (or one above it) answers
  // non-zero (2, the registry's "not found"), and so does a key that cannot be
  // looked at. On POSIX a key is a directory of the store: a link or any other
  // file in its place is no key, and is not followed.
  virtual long OpenKey(const char* subKey, RegistryKey* key) noexcept = 0;

  // Reads a value's raw data. *size holds the buffer's capacity on entry and
  // the data's length on success. Status 0 only when the value exists and its
  // data fits; the data is then at the start of data. On POSIX a value is a
  // regular file: a FIFO, a directory or a link in its place is no value,
  // and is neither waited on nor followed.
  virtual long QueryValue(RegistryKey key, const char* valueName, std::uint8_t* data,
                          std::uint32_t* size) noexcept = 0;

  // Creates or replaces a value as a 4-byte little-endian DWORD. On POSIX
  // this also removes what writers that died mid-write left in the key.
  virtual long SetDwordValue(RegistryKey key, const char* valueName,
                             std::uint32_t value) noexcept = 0;

  virtual void CloseKey(RegistryKey key) noexcept = 0;

 protected:
  // Protected and trivial: see "Lifetime" in platform/env.h.
  ~Registry() = default;
};

Registry* DefaultRegistry() noexcept;

}  // namespace platform

#endif  // LOGGER_PLATFORM_REGISTRY_H_
