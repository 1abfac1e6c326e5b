// Whether the settings store holds a key, asked without creating it (the
// store's own read creates the key it reads, and a reader must leave no
// trace of its questions).
#ifndef LOGGER_TOOLS_LGR_READ_SETTINGS_KEY_H_
#define LOGGER_TOOLS_LGR_READ_SETTINGS_KEY_H_

#include <string>

namespace lgr {

// keyPath is relative to the current user's root, with '\\' between names.
// A key that cannot be looked at counts as missing.
bool SettingsKeyExists(const std::string& keyPath);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_READ_SETTINGS_KEY_H_
