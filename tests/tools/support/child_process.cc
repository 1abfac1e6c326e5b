/*
 * Runs a child process with three threads beside the caller: two append its output and error text
 * to mutex-guarded buffers, and one feeds its input. Callers wait on those buffers for a piece of
 * text, or end the child. The ways of ending it meet in Wait, which joins the threads before it
 * collects the exit code and does so only once.
 */
#include "tests/tools/support/child_process.h"

#include <chrono>

namespace tools_test {

ChildProcess::ChildProcess(const std::vector<std::string>& command, const ProcessOptions& options)
    : native_(NativeProcess::Start(command, options)) {
  // Both pipes are drained at once, so a child that fills one never blocks.
  outReader_ = std::thread([this] { Collect(1, out_); });
  errReader_ = std::thread([this] { Collect(2, err_); });
  inputWriter_ = std::thread([this, input = options.input] { native_->WriteInputAndClose(input); });
}

ChildProcess::~ChildProcess() {
  // Wait is needed even after Kill: destroying a std::thread that has not been joined ends the
  // whole program.
  if (!waited_) {
    native_->Kill();
    Wait();
  }
}

void ChildProcess::Collect(int stream, Collected& collected) {
  char buffer[4096];
  // Read blocks without the lock, so output() and WaitFor can look at the text while the child is
  // silent.
  for (std::size_t count; (count = native_->Read(stream, buffer, sizeof buffer)) != 0;) {
    std::lock_guard<std::mutex> lock(collected.mutex);
    collected.text.append(buffer, count);
    collected.changed.notify_all();
  }
  std::lock_guard<std::mutex> lock(collected.mutex);
  collected.ended = true;
  collected.changed.notify_all();
}

bool ChildProcess::WaitFor(Collected& collected, const std::string& text) {
  std::unique_lock<std::mutex> lock(collected.mutex);
  // The end of the stream also wakes the waiter, so the text is looked for once more: a child that
  // closes its output without printing it gives false at once, not after 30 s.
  return collected.changed.wait_for(lock, std::chrono::seconds(30), [&] {
    return collected.text.find(text) != std::string::npos || collected.ended;
  }) && collected.text.find(text) != std::string::npos;
}

bool ChildProcess::WaitForOutput(const std::string& text) { return WaitFor(out_, text); }

bool ChildProcess::WaitForErrorOutput(const std::string& text) { return WaitFor(err_, text); }

std::string ChildProcess::output() const {
  std::lock_guard<std::mutex> lock(out_.mutex);
  return out_.text;
}

std::string ChildProcess::errorOutput() const {
  std::lock_guard<std::mutex> lock(err_.mutex);
  return err_.text;
}

ProcessResult ChildProcess::InterruptAndWait() {
  native_->Interrupt();
  if (native_->EndsWithin(std::chrono::minutes(1))) return Wait();
  native_->Kill();
  ProcessResult result = Wait();
  // Replaces the code that the kill itself left, so a test can tell an ignored interrupt from an
  // exit.
  result.exitCode = -1;
  return result;
}

ProcessResult ChildProcess::KillAndWait() {
  native_->Kill();
  return Wait();
}

ProcessResult ChildProcess::Stop() {
  if (CanInterrupt()) return InterruptAndWait();
  native_->Kill();
  return Wait();
}

ProcessResult ChildProcess::Wait() {
  if (!waited_) {
    // A hung child fails its own test instead of holding the whole suite
    // until ctest's timeout.
    if (!native_->EndsWithin(std::chrono::seconds(90))) native_->Kill();
    inputWriter_.join();
    outReader_.join();
    errReader_.join();
    exitCode_ = native_->WaitForExit();
    waited_ = true;
  }
  // No lock is needed: the reader threads have been joined, so nothing writes to the texts any
  // more.
  return ProcessResult{exitCode_, out_.text, err_.text};
}

ProcessResult RunProcess(const std::vector<std::string>& command, const ProcessOptions& options) {
  ChildProcess child(command, options);
  return child.Wait();
}

}  // namespace tools_test
