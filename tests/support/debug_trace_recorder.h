// Test programs link this DebugTrace in place of the shipped one, which does
// nothing: it records each message so that tests can see what was contained.
#ifndef LOGGER_TESTS_SUPPORT_DEBUG_TRACE_RECORDER_H_
#define LOGGER_TESTS_SUPPORT_DEBUG_TRACE_RECORDER_H_

#include <string>
#include <vector>

namespace testing_support {

// Every message DebugTrace received since the last call, in order; clears them.
std::vector<std::string> TakeDebugTraces();

// Moves out of traces the ones that tell why a step of opening a session
// refused (platform/refusal.h), in order, and answers them.
std::vector<std::string> TakeRefusals(std::vector<std::string>& traces);

}  // namespace testing_support

#endif  // LOGGER_TESTS_SUPPORT_DEBUG_TRACE_RECORDER_H_
