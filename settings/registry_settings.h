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

// Stores value as a REG_DWORD. False only when the key cannot be opened or
// created; true otherwise, even when the value could not be set.
bool WriteRegistryDword(const char* subKey, const char* valueName, std::int32_t value,
                        RootKey rootKey) noexcept;

}  // namespace settings

#endif  // LOGGER_SETTINGS_REGISTRY_SETTINGS_H_
