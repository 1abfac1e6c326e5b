#include "tests/support/debug_trace_recorder.h"

#include <mutex>

#include "logger/debug_trace.h"

namespace testing_support {
namespace {

std::mutex& TraceMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<std::string>& Traces() {
  static std::vector<std::string> traces;
  return traces;
}

}  // namespace

std::vector<std::string> TakeDebugTraces() {
  std::lock_guard<std::mutex> guard(TraceMutex());
  std::vector<std::string> taken;
  taken.swap(Traces());
  return taken;
}

}  // namespace testing_support

namespace logger {

void DebugTrace(const char* message) noexcept {
  std::lock_guard<std::mutex> guard(testing_support::TraceMutex());
  testing_support::Traces().emplace_back(message);
}

}  // namespace logger
