/*
 * Reads and writes signed 32-bit numbers through the Registry of the current platform environment,
 * holding no state between calls. Each function opens its own key and closes it before returning,
 * so no handle outlives a call. Both reads share one path, which turns every failure into the
 * caller's default; the plain read merely drops the outcome and status.
 */
#include "settings/registry_settings.h"

#include "platform/env.h"

namespace settings {

DwordReading ReadRegistryDwordReading(const char* subKey, const char* valueName,
                                      std::int32_t defaultValue, RootKey) noexcept {
  using Outcome = DwordReading::Outcome;
  platform::Registry& registry = *platform::CurrentEnv().registry;
  platform::RegistryKey key = nullptr;
  // Creating rather than opening means that the first read of a missing key ends as kAbsent, not
  // kUnreadable, and leaves an empty key behind.
  if (const long status = registry.CreateKey(subKey, &key); status != 0) {
    return {Outcome::kUnreadable, defaultValue, status};
  }

  // Pre-filled with the default, so data shorter than 4 bytes overlays only
  // the default's low-order bytes (the value is little-endian).
  std::uint8_t data[4];
  const std::uint32_t bits = static_cast<std::uint32_t>(defaultValue);
  // For example, a default of 0x11223344 fills the buffer with 44 33 22 11; a stored single byte
  // AA then gives 0x112233AA.
  for (int i = 0; i < 4; ++i) data[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  std::uint32_t size = sizeof data;
  const long status = registry.QueryValue(key, valueName, data, &size);
  // Closed before the status is looked at, so the failure path below releases the key too.
  registry.CloseKey(key);
  if (status != 0) {
    const Outcome outcome = status == platform::registry_status::kNotFound ? Outcome::kAbsent
                                                                           : Outcome::kUnreadable;
    // The default is returned as passed in, not rebuilt from the buffer, whose content does not
    // count after a failed query.
    return {outcome, defaultValue, status};
  }

  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(data[i]) << (8 * i);
  return {Outcome::kValue, static_cast<std::int32_t>(value), 0};
}

std::int32_t ReadRegistryDword(const char* subKey, const char* valueName,
                               std::int32_t defaultValue, RootKey rootKey) noexcept {
  return ReadRegistryDwordReading(subKey, valueName, defaultValue, rootKey).value;
}

bool RegistryKeyExists(const char* subKey, RootKey) noexcept {
  platform::Registry& registry = *platform::CurrentEnv().registry;
  platform::RegistryKey key = nullptr;
  if (registry.OpenKey(subKey, &key) != 0) return false;
  registry.CloseKey(key);
  return true;
}

bool WriteRegistryDword(const char* subKey, const char* valueName, std::int32_t value,
                        RootKey) noexcept {
  platform::Registry& registry = *platform::CurrentEnv().registry;
  platform::RegistryKey key = nullptr;
  if (registry.CreateKey(subKey, &key) != 0) return false;
  // The cast keeps the bit pattern: -1 is stored as 0xFFFFFFFF, and the read's cast back gives -1
  // again.
  registry.SetDwordValue(key, valueName, static_cast<std::uint32_t>(value));
  registry.CloseKey(key);
  return true;
}

}  // namespace settings
