/*
 * Tells whether a key under HKEY_CURRENT_USER opens for reading; any failure counts as absent.
 */
#include <windows.h>

#include "tools/lgr/read/settings_key.h"

namespace lgr {

bool SettingsKeyExists(const std::string& keyPath) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

}  // namespace lgr
