/*
 * Starts a child with fork and execve, its standard streams replaced by three pipes, and serves
 * the parent's ends of them. The child stays unreaped until WaitForExit, so its pid remains valid
 * for the signals and polls that come before. Reading, writing and waiting can run on different
 * threads, since each stream has its own descriptor.
 */
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <stdexcept>
#include <thread>

#include "tests/tools/support/child_process.h"

extern char** environ;

namespace tools_test {
namespace {

constexpr uid_t kNobody = 65534;

struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe MakePipe() {
  int ends[2];
  // Close-on-exec keeps the pipe ends out of the started program, except for the copies dup2
  // makes. A child that inherited the writing end of its own input would never see that input end.
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  return Pipe{ends[0], ends[1]};
}

void CloseIfOpen(int& descriptor) {
  if (descriptor >= 0) close(descriptor);
  descriptor = -1;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void BecomeChild(const Pipe& input, const Pipe& output, const Pipe& error,
                              char* const* argv, bool unprivileged) {
  dup2(input.read, STDIN_FILENO);
  dup2(output.write, STDOUT_FILENO);
  dup2(error.write, STDERR_FILENO);
  // The groups go first: after setuid the process no longer has the right to change them.
  if (unprivileged && geteuid() == 0 &&
      (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
    _exit(126);
  }
  execve(argv[0], argv, environ);
  _exit(127);
}

class PosixProcess final : public NativeProcess {
 public:
  PosixProcess(const std::vector<std::string>& command, const ProcessOptions& options) {
    // Built before the fork because allocating memory is not async-signal-safe. The pointers
    // borrow from command, which outlives their use here.
    std::vector<char*> argv;
    for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    Pipe input = MakePipe(), output = MakePipe(), error = MakePipe();
    // Leaves output_ at -1, so Read fails at once and answers 0, the same as an empty output.
    if (options.closedOutput) CloseIfOpen(output.read);
    pid_ = fork();
    if (pid_ == 0) BecomeChild(input, output, error, argv.data(), options.unprivileged);
    // The parent must drop its copies of the child's ends: while it held a writing end, Read would
    // never reach the end of the stream.
    close(input.read);
    close(output.write);
    close(error.write);
    input_ = input.write;
    output_ = output.read;
    error_ = error.read;
    if (pid_ < 0) throw std::runtime_error("fork failed");
  }

  ~PosixProcess() override {
    CloseIfOpen(input_);
    CloseIfOpen(output_);
    CloseIfOpen(error_);
  }

  std::size_t Read(int stream, char* buffer, std::size_t capacity) override {
    const int descriptor = stream == 1 ? output_ : error_;
    for (;;) {
      const ssize_t count = read(descriptor, buffer, capacity);
      if (count >= 0) return static_cast<std::size_t>(count);
      if (errno != EINTR) return 0;
    }
  }

  void WriteInputAndClose(const std::string& input) override {
    // A child that exits without reading its input must not end the test.
    signal(SIGPIPE, SIG_IGN);
    for (std::size_t written = 0; written < input.size();) {
      // A pipe may take only part of a long input, so the loop goes on from the first byte not yet
      // written.
      const ssize_t count = write(input_, input.data() + written, input.size() - written);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;
      written += static_cast<std::size_t>(count);
    }
    CloseIfOpen(input_);
  }

  void Interrupt() override { kill(pid_, SIGINT); }
  void Kill() override {
    // Once reaped, the pid may belong to another process.
    if (!reaped_) kill(pid_, SIGKILL);
  }

  bool EndsWithin(std::chrono::milliseconds time) override {
    const auto deadline = std::chrono::steady_clock::now() + time;
    siginfo_t info{};
    do {
      // With WNOHANG, waitid also succeeds when the child still runs; a pid left at 0 tells that
      // case apart. WNOWAIT keeps the exit status for WaitForExit.
      info.si_pid = 0;
      if (waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
      if (info.si_pid != 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  int WaitForExit() override {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    // A child ended by SIGKILL, signal 9, gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int error_ = -1;
  bool reaped_ = false;
};

}  // namespace

std::unique_ptr<NativeProcess> NativeProcess::Start(const std::vector<std::string>& command,
                                                    const ProcessOptions& options) {
  return std::make_unique<PosixProcess>(command, options);
}

bool CanInterrupt() { return true; }

std::string BuiltProgram(const std::string& name) {
  char self[PATH_MAX] = {};
  // readlink adds no terminating zero, so the length it returns marks the end of the path.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) throw std::runtime_error("cannot find this test program");
  std::string directory(self, static_cast<std::size_t>(length));
  // Keeps the last slash: "/build/tests" and the name "lgr" give "/build/lgr".
  return directory.substr(0, directory.rfind('/') + 1) + name;
}

}  // namespace tools_test
