#include "tools/lgr/read/settings_key.h"

#include "platform/registry.h"

namespace lgr {

bool SettingsKeyExists(const std::string& keyPath) {
  platform::Registry* registry = platform::DefaultRegistry();
  platform::RegistryKey key = nullptr;
  if (registry->OpenKey(keyPath.c_str(), &key) != 0) return false;
  registry->CloseKey(key);
  return true;
}

}  // namespace lgr
