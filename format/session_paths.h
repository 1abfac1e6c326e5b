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

// False for a session name that would lead its file out of the log
// directory on some platform: a part (between backslashes or slashes) of
// ".." (or of dots and blanks only, with two dots or more, which Windows
// trims to ".."), a part that begins with a drive ("C:"), or a name that is
// rooted (beginning with '/', or with a backslash after the one that joining
// drops). The one leading backslash that joining drops is allowed.
bool StaysInLogDirectory(std::string_view sessionName);

}  // namespace format

#endif  // LOGGER_FORMAT_SESSION_PATHS_H_
