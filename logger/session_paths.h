// The session name as it reaches file paths.
#ifndef LOGGER_LOGGER_SESSION_PATHS_H_
#define LOGGER_LOGGER_SESSION_PATHS_H_

#include <string>
#include <string_view>

namespace logger {

// The session name as a file-name piece: on a platform whose file paths use
// another separator, each backslash becomes that separator, so a name that
// reaches into a sub-directory on Windows reaches into the same one there.
std::string SessionNameInFilePath(std::string_view sessionName, char separator);

}  // namespace logger

#endif  // LOGGER_LOGGER_SESSION_PATHS_H_
