// What a test program needs to stop at once, from any thread, and leave
// nothing behind that would hold ctest up: the error stream as it stood at
// the start (gtest points it at a file while a death test runs, to catch
// what the child says), and an end to the children it started.
#ifndef LOGGER_TESTS_SUPPORT_PROGRAM_STOP_H_
#define LOGGER_TESTS_SUPPORT_PROGRAM_STOP_H_

#include <string>

namespace testing_support {

class OriginalErrorStream {
 public:
  // Make one before any test runs (a static initialiser will do). The copy
  // is not inherited by child processes, so none of them holds ctest's
  // output open after the program has ended.
  OriginalErrorStream();
  // Best effort.
  void Write(const std::string& text) const;

 private:
  long long stream_;
};

// Kills the child processes of this program that still run: a forked child
// that inherited ctest's output would otherwise keep ctest waiting for as
// long as it runs. Where the system names no children, nothing.
void KillChildProcesses();

}  // namespace testing_support

#endif  // LOGGER_TESTS_SUPPORT_PROGRAM_STOP_H_
