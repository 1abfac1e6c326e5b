// Whether this process still holds a file open: the way to tell that a
// stream was closed without touching the stream itself.
#ifndef LOGGER_TESTS_SUPPORT_HELD_FILES_H_
#define LOGGER_TESTS_SUPPORT_HELD_FILES_H_

#include <string>

namespace testing_support {

// POSIX: some descriptor in /proc/self/fd refers to path. Windows: the file
// cannot be opened without sharing (an open stream shares read and write).
bool IsFileHeldOpen(const std::string& path);

}  // namespace testing_support

#endif  // LOGGER_TESTS_SUPPORT_HELD_FILES_H_
