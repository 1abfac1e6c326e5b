#include <string>

#include "format/path_join.h"
#include "settings/registry_keys.h"
#include "settings/registry_settings.h"
#include "tools/lgr/read/read_inputs.h"
#include "tools/lgr/read/record_output.h"

namespace lgr {
namespace {

constexpr auto kCurrentUser = settings::RootKey::kCurrentUser;

void Store(const std::string& key, const char* value, std::int32_t number) {
  if (!settings::WriteRegistryDword(key.c_str(), value, number, kCurrentUser)) {
    throw ToolError(ExitCode::kFailure, "cannot open or create the settings key '" + key + "'");
  }
}

// A read that fails gives the same default the component would use.
void Show(const std::string& key, const char* value) {
  WriteStandardOutput(
      std::to_string(settings::ReadRegistryDword(key.c_str(), value, 0, kCurrentUser)) + "\n");
}

}  // namespace

ExitCode RunLevel(std::optional<std::int32_t> newLevel) {
  if (newLevel) {
    Store(settings::kLogLevelKey, settings::kLogLevelValue, *newLevel);
  } else {
    Show(settings::kLogLevelKey, settings::kLogLevelValue);
  }
  return ExitCode::kSuccess;
}

ExitCode RunCounter(const CounterOptions& options) {
  // The key the component reads for a session name under this root.
  std::string key = options.registryRoot;
  format::AppendPath(key, options.sessionName, settings::kKeySeparator);
  if (options.newNumber) {
    Store(key, settings::kLogSessionValue, *options.newNumber);
  } else {
    Show(key, settings::kLogSessionValue);
  }
  return ExitCode::kSuccess;
}

}  // namespace lgr
