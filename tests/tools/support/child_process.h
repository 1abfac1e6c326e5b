// Programs run as separate processes, with their standard streams piped:
// the end-to-end tests drive lgr and the demo host through these.
#ifndef LOGGER_TESTS_TOOLS_SUPPORT_CHILD_PROCESS_H_
#define LOGGER_TESTS_TOOLS_SUPPORT_CHILD_PROCESS_H_

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tools_test {

struct ProcessResult {
  int exitCode = -1;  // on POSIX, 128 + the signal for a child that a signal ended
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::string input;  // written to standard input, which is then closed
  // POSIX, when the tests run as root: run the child as the user nobody, for
  // whom file permissions hold.
  bool unprivileged = false;
  // Standard output is a pipe whose reading end is closed before the child
  // starts, as for `lgr ... | head` once head has gone; nothing is collected.
  bool closedOutput = false;
};

// The operating system's side of one child process.
class NativeProcess {
 public:
  static std::unique_ptr<NativeProcess> Start(const std::vector<std::string>& command,
                                              const ProcessOptions& options);
  virtual ~NativeProcess() = default;
  // Reads from standard output (stream 1) or standard error (2): the count,
  // 0 at the end.
  virtual std::size_t Read(int stream, char* buffer, std::size_t capacity) = 0;
  virtual void WriteInputAndClose(const std::string& input) = 0;
  // Ctrl-C: SIGINT on POSIX, a console Ctrl-Break event on Windows.
  virtual void Interrupt() = 0;
  virtual void Kill() = 0;
  // Whether the child has ended within the time, without reaping it.
  virtual bool EndsWithin(std::chrono::milliseconds time) = 0;
  virtual int WaitForExit() = 0;
};

// A running child whose output is collected while it runs.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& command, const ProcessOptions& options = {});
  // Kills the child when it still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Waits until standard output holds text, the child has closed its output,
  // or 30 s have passed (a guard against a hung child, not a measure of
  // speed: the slowest output seen, under a sanitizer or Wine on a loaded
  // machine, came within a few seconds). Answers whether the output holds
  // text.
  bool WaitForOutput(const std::string& text);
  // The same for standard error.
  bool WaitForErrorOutput(const std::string& text);
  std::string output() const;
  std::string errorOutput() const;
  // Ctrl-C, then waits for the child to end; one that still runs after a
  // minute is killed and answers exit code -1.
  ProcessResult InterruptAndWait();
  // Ctrl-C where CanInterrupt(); otherwise kills the child.
  ProcessResult Stop();
  // SIGKILL (TerminateProcess on Windows): no chance to clean up.
  ProcessResult KillAndWait();
  // Waits for the child to end; one that still runs after 90 s is
  // killed.
  ProcessResult Wait();

 private:
  struct Collected {
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::string text;
    bool ended = false;
  };
  void Collect(int stream, Collected& collected);
  static bool WaitFor(Collected& collected, const std::string& text);

  std::unique_ptr<NativeProcess> native_;
  Collected out_;
  Collected err_;
  std::thread inputWriter_;
  std::thread outReader_;
  std::thread errReader_;
  bool waited_ = false;
  int exitCode_ = -1;
};

ProcessResult RunProcess(const std::vector<std::string>& command,
                         const ProcessOptions& options = {});

// Whether Interrupt reaches a child here: on Windows only when the tests have
// a console to send the event through.
bool CanInterrupt();

// A program of the build, in the directory of this test program.
std::string BuiltProgram(const std::string& name);

}  // namespace tools_test

#endif  // LOGGER_TESTS_TOOLS_SUPPORT_CHILD_PROCESS_H_
