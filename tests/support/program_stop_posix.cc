/*
 * Keeps a private copy of the error stream for last words, and finds child processes through /proc
 * to kill them.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/program_stop.h"

namespace testing_support {

// The copy gets a number of 3 or above, so it never lands in the slot of a closed standard stream.
// On failure stream_ is -1, and Write falls back to the current stderr.
OriginalErrorStream::OriginalErrorStream() : stream_(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3)) {}

void OriginalErrorStream::Write(const std::string& text) const {
  const int stream = stream_ >= 0 ? static_cast<int>(stream_) : STDERR_FILENO;
  // write may take only part of the text, so each round goes on from the first unwritten byte.
  for (std::size_t written = 0; written < text.size();) {
    const ssize_t count = write(stream, text.data() + written, text.size() - written);
    if (count <= 0) return;
    written += static_cast<std::size_t>(count);
  }
}

// Linux lists each thread's children under /proc/self/task.
void KillChildProcesses() {
  DIR* const tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return;
  while (const dirent* task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    std::ifstream children(std::string("/proc/self/task/") + task->d_name + "/children");
    // The file lists process ids separated by spaces; one that did not open ends the loop at once.
    for (pid_t child; children >> child;) kill(child, SIGKILL);
  }
  closedir(tasks);
}

}  // namespace testing_support
