/*
 * Opens a key, reads one value into a four-byte buffer, and closes the key before judging the
 * result, so that a failed read does not leak the handle.
 */
#include "tools/lgr/read/settings_key.h"

#include "platform/registry.h"

namespace lgr {

std::optional<std::int32_t> StoredDword(const std::string& keyPath, const char* valueName) {
  platform::Registry* registry = platform::DefaultRegistry();
  platform::RegistryKey key = nullptr;
  if (registry->OpenKey(keyPath.c_str(), &key) != 0) return std::nullopt;
  std::uint8_t data[4] = {};
  std::uint32_t size = sizeof data;
  const long status = registry->QueryValue(key, valueName, data, &size);
  registry->CloseKey(key);
  if (status != 0 || size != sizeof data) return std::nullopt;
  // The lowest byte comes first whatever the host's byte order: 2C 01 00 00 gives 300.
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
      static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24);
}

}  // namespace lgr
