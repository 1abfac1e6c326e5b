// Persistent per-user numbers: signed 32-bit values read with a default that
// stands in for every failure. Each call opens its key (creating it when
// missing), reads or writes one value and closes the key again.
#ifndef LOGGER_SETTINGS_REGISTRY_SETTINGS_H_
#define LOGGER_SETTINGS_REGISTRY_SETTINGS_H_

#include <cstdint>

namespace settings {

// The predefined root a key path is relative to; the component uses only the
// current user's.
enum class RootKey { kCurrentUser };

// The stored value, or defaultValue when the key cannot be opened or created,
// the value is missing, or its data is longer than 4 bytes. Shorter data
// replaces the default's low-order bytes.
std::int32_t ReadRegistryDword(const char* subKey, const char* valueName,
                               std::int32_t defaultValue, RootKey rootKey) noexcept;

// A reading that tells an absent value from one that could not be read.
struct DwordReading {
  enum class Outcome { kValue, kAbsent, kUnreadable };
  Outcome outcome;
  // The value, over the default as ReadRegistryDword gives it; the default
  // unless the outcome is kValue.
  std::int32_t value;
  // The store's status: 0 for a value, else why it was not read.
  long status;
};

// The same calls as ReadRegistryDword, with the outcome kept: kAbsent only
// when the key opened and the value is not there; every other failure (the
// key not opened or created, no descriptor, no access, an I/O error, data
// that does not fit, something that is no value in its place) is kUnreadable.
DwordReading ReadRegistryDwordReading(const char* subKey, const char* valueName,
                                      std::int32_t defaultValue, RootKey rootKey) noexcept;

// True when the key exists; nothing is created to ask.
bool RegistryKeyExists(const char* subKey, RootKey rootKey) noexcept;

// Stores value as a REG_DWORD. False only when the key cannot be opened or
// created; true otherwise, even when the value could not be set.
bool WriteRegistryDword(const char* subKey, const char* valueName, std::int32_t value,
                        RootKey rootKey) noexcept;

}  // namespace settings

#endif  // LOGGER_SETTINGS_REGISTRY_SETTINGS_H_
