// Joining the pieces of file paths and registry key paths. The writer joins
// its log directory, file names and counter keys by this rule, and readers
// that must find the same file or key join by it too.
#ifndef LOGGER_FORMAT_PATH_JOIN_H_
#define LOGGER_FORMAT_PATH_JOIN_H_

#include <string>
#include <string_view>

namespace format {

// Appends piece to base with exactly one separator where they meet:
//   base ends with one | piece begins with one | result
//   no                 | no                    | base, separator, piece
//   yes                | no                    | base, piece
//   no                 | yes                   | base, piece
//   yes                | yes                   | base, piece less its first separator
// Only one leading separator of piece is dropped. An empty piece leaves base
// ending with a separator. An empty base counts as ending with one, so an
// empty directory or root gives a relative path (never one in the root of a
// drive or of the file system). Paths grow as needed, so nothing is ever cut
// into another path.
void AppendPath(std::string& base, std::string_view piece, char separator);

}  // namespace format

#endif  // LOGGER_FORMAT_PATH_JOIN_H_
