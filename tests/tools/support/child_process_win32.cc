/*
 * Starts a child process with pipes on its three standard streams and lets a test feed, read,
 * signal and await it through NativeProcess. The constructor joins the arguments into one command
 * line, makes the pipes, starts the child and keeps just the parent's ends. From then on the
 * object owns those ends and the process handle until its destructor. BuiltProgram finds programs
 * beside the running test executable.
 */
#include <windows.h>

#include <stdexcept>

#include "tests/tools/support/child_process.h"

namespace tools_test {
namespace {

// One argument as the C runtime's command-line parser reads it back.
std::string Quote(const std::string& argument) {
  // An empty argument must be quoted too, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote, so they are held back until the next character
    // is known. One backslash and a quote become 2 * 1 + 1 = 3 backslashes and the quote; before a
    // letter the one stays one.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // The closing quote follows, so trailing backslashes are doubled to keep them from escaping it:
  // "a b\" ends in two backslashes.
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

// The child's end is inherited; the parent's is not.
Pipe MakePipe(bool childReads) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  Pipe pipe;
  if (!CreatePipe(&pipe.read, &pipe.write, &inherit, 0)) throw std::runtime_error("CreatePipe");
  // CreatePipe made both ends inheritable. If the child inherited the parent's end of its own
  // input, it would never see that input end.
  SetHandleInformation(childReads ? pipe.write : pipe.read, HANDLE_FLAG_INHERIT, 0);
  return pipe;
}

void CloseIfOpen(HANDLE& handle) {
  if (handle != nullptr) CloseHandle(handle);
  handle = nullptr;
}

class Win32Process final : public NativeProcess {
 public:
  Win32Process(const std::vector<std::string>& command, const ProcessOptions& options) {
    std::string commandLine;
    for (const std::string& argument : command) {
      commandLine += (commandLine.empty() ? "" : " ") + Quote(argument);
    }
    Pipe input = MakePipe(true), output = MakePipe(false), error = MakePipe(false);
    // With its only reader gone before the child starts, the child's writes to standard output
    // fail.
    if (options.closedOutput) CloseIfOpen(output.read);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.read;
    startup.hStdOutput = output.write;
    startup.hStdError = error.write;
    // A process group of its own, so that a Ctrl-Break would reach the child
    // alone (where the tests run with a console). Wine, on a loaded machine,
    // now and then fails to start a process that starts at the next try.
    BOOL started = FALSE;
    DWORD failure = 0;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
      if (attempt > 0) Sleep(200);
      started = CreateProcessA(command[0].c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                               CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process_);
      if (!started) failure = GetLastError();
    }
    // The parent must drop its copies of the child's ends: while it held a write end itself, Read
    // would never see the pipe break.
    CloseHandle(input.read);
    CloseHandle(output.write);
    CloseHandle(error.write);
    input_ = input.write;
    output_ = output.read;
    error_ = error.read;
    if (!started) {
      throw std::runtime_error("CreateProcessA failed for " + command[0] + " (error " +
                               std::to_string(failure) + ", three tries)");
    }
    CloseHandle(process_.hThread);
  }

  // Closing the handles does not end the child. The pipe ends may be null already, through
  // closedOutput or WriteInputAndClose.
  ~Win32Process() override {
    CloseIfOpen(input_);
    CloseIfOpen(output_);
    CloseIfOpen(error_);
    CloseHandle(process_.hProcess);
  }

  std::size_t Read(int stream, char* buffer, std::size_t capacity) override {
    DWORD count = 0;
    if (!ReadFile(stream == 1 ? output_ : error_, buffer, static_cast<DWORD>(capacity), &count,
                  nullptr)) {
      return 0;  // ERROR_BROKEN_PIPE: the child closed its end
    }
    return count;
  }

  // Closing the pipe is what gives the child end of input, so this happens for empty input as
  // well.
  void WriteInputAndClose(const std::string& input) override {
    DWORD written = 0;
    if (!input.empty()) {
      WriteFile(input_, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
    }
    CloseIfOpen(input_);
  }

  // The child leads its own group, so its process id is also the group id that this call expects.
  void Interrupt() override { GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process_.dwProcessId); }
  void Kill() override { TerminateProcess(process_.hProcess, 137); }

  bool EndsWithin(std::chrono::milliseconds time) override {
    return WaitForSingleObject(process_.hProcess, static_cast<DWORD>(time.count())) ==
           WAIT_OBJECT_0;
  }

  int WaitForExit() override {
    WaitForSingleObject(process_.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<int>(code);
  }

 private:
  PROCESS_INFORMATION process_{};
  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
  HANDLE error_ = nullptr;
};

}  // namespace

std::unique_ptr<NativeProcess> NativeProcess::Start(const std::vector<std::string>& command,
                                                    const ProcessOptions& options) {
  return std::make_unique<Win32Process>(command, options);
}

// Under Wine the tests run without a console, and control events need one.
bool CanInterrupt() { return GetConsoleWindow() != nullptr; }

std::string BuiltProgram(const std::string& name) {
  char self[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
  // A length of MAX_PATH means that the path was cut off.
  if (length == 0 || length == MAX_PATH) throw std::runtime_error("cannot find this test program");
  std::string directory(self, length);
  return directory.substr(0, directory.find_last_of("\\/") + 1) + name + ".exe";
}

}  // namespace tools_test
