// How lgr fails: a message for the user and an exit status that scripts can
// tell apart.
#ifndef LOGGER_TOOLS_LGR_TOOL_ERROR_H_
#define LOGGER_TOOLS_LGR_TOOL_ERROR_H_

#include <stdexcept>
#include <string>

namespace lgr {

enum class ExitCode : int {
  kSuccess = 0,
  kFailure = 1,       // a read or write that failed for another reason
  kUsage = 2,         // unknown option, missing or malformed argument
  kNotFound = 3,      // no such file, directory or session
  kIsDirectory = 4,   // a directory where a file was expected
  kNoPermission = 5,  // the file or directory may not be read
  kNotDirectory = 6,  // a file where a directory was expected
  kNotSessionFile = 7,  // a file that does not begin with a session header
};

// The codes above as every command's --help states them.
inline constexpr char kExitStatusFooter[] =
    "Exit status: 0 success, 1 other failure, 2 usage error, 3 no such file, directory or\n"
    "session, 4 a directory where a file was expected, 5 permission denied, 6 a file where a\n"
    "directory was expected, 7 not a session file (no session header; --any-file reads it).\n"
    "A closed standard output (lgr ... | head) ends lgr quietly with 141, as SIGPIPE ends\n"
    "other programs.";

class ToolError : public std::runtime_error {
 public:
  ToolError(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  ExitCode code() const { return code_; }

 private:
  ExitCode code_;
};

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_TOOL_ERROR_H_
