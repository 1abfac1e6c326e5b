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

// Statuses that the store answers besides 0, by the registry's own numbers.
// Only kNotFound says that a key or value is absent; every other status is a
// failure to look, and says nothing about what is stored.
namespace registry_status {
inline constexpr long kNotFound = 2;            // ERROR_FILE_NOT_FOUND
inline constexpr long kTooManyOpenFiles = 4;    // ERROR_TOO_MANY_OPEN_FILES: EMFILE, ENFILE
inline constexpr long kAccessDenied = 5;        // ERROR_ACCESS_DENIED: EACCES, EPERM
inline constexpr long kOutOfMemory = 14;        // ERROR_OUTOFMEMORY
inline constexpr long kWriteFault = 29;         // ERROR_WRITE_FAULT
inline constexpr long kReadFault = 30;          // ERROR_READ_FAULT: EIO and every other error
inline constexpr long kMoreData = 234;          // ERROR_MORE_DATA: the data does not fit
inline constexpr long kInterrupted = 1237;      // ERROR_RETRY: EINTR
inline constexpr long kNotAValue = 1010;        // ERROR_BADKEY: a link, FIFO or directory
}  // namespace registry_status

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
  // data fits; the data is then at the start of data. A value that is not
  // there answers kNotFound; one that cannot be read answers another status
  // (kTooManyOpenFiles, kInterrupted, kAccessDenied, kReadFault, ...). On
  // POSIX a value is a regular file: a FIFO, a directory or a link in its
  // place is neither waited on nor followed, and answers kNotAValue.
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
