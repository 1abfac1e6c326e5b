#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "tests/support/scratch_directory.h"
#include "tests/tools/support/unix_program.h"

namespace tools_test {

bool CanStartUnixPrograms() { return true; }

// The child forks again and exits, so the program runs on without a parent
// here to reap it, as under Wine.
void StartUnixProgram(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (fork() != 0) _exit(0);
    const int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, STDIN_FILENO);
    dup2(nothing, STDOUT_FILENO);
    dup2(nothing, STDERR_FILENO);
    setsid();
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

bool UnixFileExists(const std::string& unixPath) { return access(unixPath.c_str(), F_OK) == 0; }

std::optional<std::string> ReadUnixFile(const std::string& unixPath) {
  return testing_support::ReadWholeFile(unixPath);
}

std::string UnixPathOf(const std::string& path) { return path; }

}  // namespace tools_test
