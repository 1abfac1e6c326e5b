/*
 * Changes a copy, never its length; a separator equal to kKeySeparator leaves the name as it was.
 */
#include "logger/session_paths.h"

#include "settings/registry_keys.h"

namespace logger {

std::string SessionNameInFilePath(std::string_view sessionName, char separator) {
  std::string name(sessionName);
  for (char& c : name) {
    if (c == settings::kKeySeparator) c = separator;
  }
  return name;
}

}  // namespace logger
