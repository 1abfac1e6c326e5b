/*
 * Enforces a test's time limit through SIGALRM: the handler writes a ready-made message, kills the
 * listed children and exits with failure. PrepareTestDeadline has to come first, as it installs
 * that handler; without it the alarm would end the program with no message. Arming builds the text
 * ahead, so the handler only has to write it out.
 */
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tests/support/test_deadline.h"

namespace testing_support {
namespace {

int originalErrors = -1;
// Written before the alarm is set and read only by its handler.
char message[512];
std::size_t messageLength = 0;

void WriteAll(int stream, const char* text, std::size_t length) {
  for (std::size_t written = 0; written < length;) {
    const ssize_t count = write(stream, text + written, length - written);
    if (count <= 0) return;
    written += static_cast<std::size_t>(count);
  }
}

// Linux lists a thread's children in /proc; the tests fork from their main
// thread. Only async-signal-safe calls: this runs wherever the test hung.
void KillChildren() {
  char path[64] = "/proc/self/task/";
  char digits[16];
  int length = 0;
  // Digits come out last first, so 407 is held as 7, 0, 4 and the next loop turns it round.
  for (pid_t rest = getpid(); rest > 0; rest /= 10) digits[length++] = '0' + rest % 10;
  std::size_t at = std::strlen(path);
  while (length > 0) path[at++] = digits[--length];
  std::memcpy(path + at, "/children", sizeof "/children");
  const int list = open(path, O_RDONLY | O_CLOEXEC);
  if (list < 0) return;
  char text[4096];
  const ssize_t got = read(list, text, sizeof text);
  close(list);
  pid_t child = 0;
  for (ssize_t i = 0; i < got; ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      child = child * 10 + (text[i] - '0');
    } else {
      // kill(0, ...) would hit the program's own process group.
      if (child > 0) kill(child, SIGKILL);
      child = 0;
    }
  }
  // A list that ends in a digit leaves its last number pending.
  if (child > 0) kill(child, SIGKILL);
}

void OnDeadline(int) {
  WriteAll(originalErrors >= 0 ? originalErrors : STDERR_FILENO, message, messageLength);
  KillChildren();
  _exit(EXIT_FAILURE);
}

}  // namespace

void PrepareTestDeadline() {
  // From 3 up, the copy stays clear of the standard streams.
  originalErrors = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  struct sigaction action = {};
  action.sa_handler = OnDeadline;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGALRM, &action, nullptr);
}

void ArmTestDeadline(const std::string& test, std::chrono::seconds limit) {
  // An old alarm must not fire while message is half replaced.
  alarm(0);
  const std::string text = "\n[  HUNG    ] " + test + " did not end within " +
                           std::to_string(limit.count()) + " s; the program stops here\n";
  messageLength = std::min(text.size(), sizeof message);
  std::memcpy(message, text.data(), messageLength);
  alarm(static_cast<unsigned>(limit.count()));
}

void DisarmTestDeadline() { alarm(0); }

}  // namespace testing_support
