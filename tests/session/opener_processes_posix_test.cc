/*
 * Forks one child for each opener, lets them all go at once by closing a pipe, and counts those
 * that exit with 0 within the time limit.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <vector>

#include "tests/session/opener_processes.h"
#include "tests/support/child_exit_posix.h"

namespace session_testing {

int RunOpenerProcesses(const OpenerPlan& plan) {
  // The children wait on a pipe until every one of them exists, then go.
  int start[2];
  if (pipe(start) != 0) return 0;
  std::vector<pid_t> children;
  for (int index = 0; index < plan.processes; ++index) {
    const pid_t child = fork();
    if (child == 0) {
      // A read reaches end of file only when no process holds the write end, so each child must
      // close its inherited copy or it would wait forever.
      close(start[1]);
      char ignored;
      while (read(start[0], &ignored, 1) > 0) {
      }
      // _exit ends the child without running the exit handlers it inherited from the test program.
      _exit(OpenSessionsAsOpener(plan, index) ? 0 : 1);
    }
    if (child > 0) children.push_back(child);
  }
  close(start[0]);
  close(start[1]);
  int succeeded = 0;
  for (const pid_t child : children) {
    const std::optional<int> status =
        testing_support::WaitForChildExit(child, std::chrono::seconds(30));
    if (!status) ADD_FAILURE() << "an opener process did not end within 30 s";
    if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) ++succeeded;
  }
  return succeeded;
}

}  // namespace session_testing
