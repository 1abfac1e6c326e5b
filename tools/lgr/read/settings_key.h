// What the settings store holds, asked without creating anything (the
// store's own read creates the key it reads, and a reader must leave no
// trace of its questions).
#ifndef LOGGER_TOOLS_LGR_READ_SETTINGS_KEY_H_
#define LOGGER_TOOLS_LGR_READ_SETTINGS_KEY_H_

#include <cstdint>
#include <optional>
#include <string>

namespace lgr {

// The 4-byte value valueName of the key keyPath (relative to the current
// user's root, with '\\' between names); nothing when the key or the value
// is missing, cannot be looked at, or is not 4 bytes long.
std::optional<std::int32_t> StoredDword(const std::string& keyPath, const char* valueName);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_READ_SETTINGS_KEY_H_
