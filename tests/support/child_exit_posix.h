// Waiting for a forked child with an end: a child that hangs is killed and
// answered as "no status", so its test fails with a message at once instead
// of waiting for the program's deadline.
#ifndef LOGGER_TESTS_SUPPORT_CHILD_EXIT_POSIX_H_
#define LOGGER_TESTS_SUPPORT_CHILD_EXIT_POSIX_H_

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

namespace testing_support {

// The child's wait status once it has ended; nullopt, with the child killed
// and reaped, when it still runs at `deadline` (or cannot be waited for).
inline std::optional<int> WaitForChildExit(pid_t child,
                                           std::chrono::steady_clock::time_point deadline) {
  for (int status = 0;;) {
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) return status;
    if (ended < 0 && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

inline std::optional<int> WaitForChildExit(pid_t child, std::chrono::seconds limit) {
  return WaitForChildExit(child, std::chrono::steady_clock::now() + limit);
}

}  // namespace testing_support

#endif  // LOGGER_TESTS_SUPPORT_CHILD_EXIT_POSIX_H_
