// Linux programs that the tests start beside the programs under test: the
// same calls from the native tests and, under Wine, from the Windows ones.
// Wine starts a Linux program but gives no handle to wait on or exit code,
// so callers watch files that the program writes instead.
#ifndef LOGGER_TESTS_TOOLS_SUPPORT_UNIX_PROGRAM_H_
#define LOGGER_TESTS_TOOLS_SUPPORT_UNIX_PROGRAM_H_

#include <optional>
#include <string>
#include <vector>

namespace tools_test {

// Whether a Linux program can be started from here: natively, or under Wine.
bool CanStartUnixPrograms();

// Starts a Linux program by its absolute path with its standard streams on
// nothing, and does not wait for it.
void StartUnixProgram(const std::vector<std::string>& command);

// Whether a Linux file exists, by its Linux path.
bool UnixFileExists(const std::string& unixPath);

// The content of a Linux file, by its Linux path; nothing when unreadable.
std::optional<std::string> ReadUnixFile(const std::string& unixPath);

// The Linux path of a path of this platform.
std::string UnixPathOf(const std::string& path);

}  // namespace tools_test

#endif  // LOGGER_TESTS_TOOLS_SUPPORT_UNIX_PROGRAM_H_
