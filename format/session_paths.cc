#include "format/session_paths.h"

namespace format {

std::string SessionNameInFilePath(std::string_view sessionName, char separator) {
  std::string name(sessionName);
  for (char& c : name) {
    if (c == '\\') c = separator;
  }
  return name;
}

}  // namespace format
