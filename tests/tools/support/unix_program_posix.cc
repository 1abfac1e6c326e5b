#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "tests/support/child_exit_posix.h"
#include "tests/support/scratch_directory.h"
#include "tests/tools/support/unix_program.h"

extern char** environ;

namespace tools_test {

bool CanStartUnixPrograms() { return true; }

// A shell puts the program in the background and exits, so the program runs
// on without a parent here to reap it, as under Wine. posix_spawn rather than
// fork: a fork of this threaded process may copy a lock that another thread
// holds (the sanitizers' allocator is one), and the child then waits for ever.
void StartUnixProgram(const std::vector<std::string>& command) {
  std::vector<std::string> arguments{"/bin/sh", "-c", "\"$@\" </dev/null >/dev/null 2>&1 &", "sh"};
  arguments.insert(arguments.end(), command.begin(), command.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t shell = -1;
  const int failed = posix_spawn(&shell, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) throw std::runtime_error("cannot start " + command[0]);
  if (!testing_support::WaitForChildExit(shell, std::chrono::seconds(20))) {
    throw std::runtime_error("the shell starting " + command[0] + " did not end");
  }
}

bool UnixFileExists(const std::string& unixPath) { return access(unixPath.c_str(), F_OK) == 0; }

std::optional<std::string> ReadUnixFile(const std::string& unixPath) {
  return testing_support::ReadWholeFile(unixPath);
}

std::string UnixPathOf(const std::string& path) { return path; }

}  // namespace tools_test
