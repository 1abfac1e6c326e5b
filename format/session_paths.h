// The session name as it reaches file paths.
#ifndef LOGGER_FORMAT_SESSION_PATHS_H_
#define LOGGER_FORMAT_SESSION_PATHS_H_

#include <string>
#include <string_view>

namespace format {

// The session name as a file-name piece. A session name separates its parts
// with backslashes, as key paths do; on a platform whose file paths use
// another separator, each backslash becomes that separator, so a name that
// reaches into a sub-directory on Windows reaches into the same one there.
std::string SessionNameInFilePath(std::string_view sessionName, char separator);

}  // namespace format

#endif  // LOGGER_FORMAT_SESSION_PATHS_H_
