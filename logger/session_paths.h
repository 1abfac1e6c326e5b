// Joining the pieces of file paths and registry key paths for session
// opening. Paths grow as needed, so nothing is ever cut into another path.
#ifndef LOGGER_LOGGER_SESSION_PATHS_H_
#define LOGGER_LOGGER_SESSION_PATHS_H_

#include <string>
#include <string_view>

namespace logger {

// The separator of registry key paths, on every platform.
inline constexpr char kKeySeparator = '\\';

// Appends piece to base with exactly one separator where they meet:
//   base ends with one | piece begins with one | result
//   no                 | no                    | base, separator, piece
//   yes                | no                    | base, piece
//   no                 | yes                   | base, piece
//   yes                | yes                   | base, piece less its first separator
// Only one leading separator of piece is dropped. An empty piece leaves base
// ending with a separator. An empty base counts as ending with one, so an
// empty directory or root gives a relative path (never one in the root of a
// drive or of the file system).
void AppendPath(std::string& base, std::string_view piece, char separator);

// The session name as a file-name piece: on a platform whose file paths use
// another separator, each backslash becomes that separator, so a name that
// reaches into a sub-directory on Windows reaches into the same one there.
std::string SessionNameInFilePath(std::string_view sessionName, char separator);

}  // namespace logger

#endif  // LOGGER_LOGGER_SESSION_PATHS_H_
