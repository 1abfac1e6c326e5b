/*
 * Keeps the messages given to DebugTrace in one process-wide list behind one mutex, so threads may
 * trace at the same time. A test first empties that list with TakeDebugTraces, then passes the
 * result to TakeRefusals, which splits it by prefix.
 */
#include "tests/support/debug_trace_recorder.h"

#include <mutex>

#include "logger/debug_trace.h"
#include "platform/refusal.h"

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

// Works on the caller's own list, so it takes no lock. Both halves keep their order.
std::vector<std::string> TakeRefusals(std::vector<std::string>& traces) {
  std::vector<std::string> refusals;
  std::vector<std::string> rest;
  for (std::string& trace : traces) {
    (trace.rfind(platform::refusal::kPrefix, 0) == 0 ? refusals : rest).push_back(std::move(trace));
  }
  traces.swap(rest);
  return refusals;
}

}  // namespace testing_support

namespace logger {

void DebugTrace(const char* message) noexcept {
  std::lock_guard<std::mutex> guard(testing_support::TraceMutex());
  testing_support::Traces().emplace_back(message);
}

}  // namespace logger
