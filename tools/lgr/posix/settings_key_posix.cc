/*
 * Tells whether a settings key exists by looking for its directory in the store; a missing store,
 * a key without a path or a failed look counts as absent.
 */
#include <filesystem>
#include <system_error>

#include "platform/posix/registry_store_layout.h"
#include "tools/lgr/read/settings_key.h"

namespace lgr {

bool SettingsKeyExists(const std::string& keyPath) {
  namespace layout = platform::store_layout;
  const auto store = layout::StoreDirectory();
  if (!store) return false;
  const auto directory = layout::KeyDirectoryPath(*store, keyPath);
  std::error_code error;
  return directory && std::filesystem::is_directory(*directory, error);
}

}  // namespace lgr
