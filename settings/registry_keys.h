// The names under which the component keeps its settings. The writer and
// every reader of the store (lgr level, lgr counter) take them from here, so
// they name the same keys and values.
#ifndef LOGGER_SETTINGS_REGISTRY_KEYS_H_
#define LOGGER_SETTINGS_REGISTRY_KEYS_H_

namespace settings {

// The separator of registry key paths, on every platform.
inline constexpr char kKeySeparator = '\\';

// A Logger's registry root until its host sets another one. The session
// counter of a name lives in the root joined with that name.
inline constexpr char kDefaultRegistryRoot[] = "Software\\Corvandelle\\Halvex\\";
inline constexpr char kLogSessionValue[] = "LogSession";

// The fixed key of LogLevel, shared by every Logger and session name.
inline constexpr char kLogLevelKey[] = "Software\\Corvandelle\\";
inline constexpr char kLogLevelValue[] = "LogLevel";

}  // namespace settings

#endif  // LOGGER_SETTINGS_REGISTRY_KEYS_H_
