// A counter that is there but cannot be read is never taken for a missing
// one: that would set it back and empty the sessions it had numbered. Only an
// absent value starts from 0; a transient failure (descriptors run out, a
// signal) is tried again a few times; any other failure takes number 0 and
// leaves the counter and the rotation alone, as a store that cannot be
// opened does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/refusal.h"
#include "platform/registry.h"
#include "tests/session/session_fixture.h"
#include "tests/support/debug_trace_recorder.h"

namespace session_testing {
namespace {

namespace status = platform::registry_status;
using testing_support::ScopedFaultyEnv;

struct ReadFailure {
  const char* name;
  long status;      // what the store answers to the failing calls
  long failAt;      // registry call of the opening: 1 CreateKey, 2 QueryValue, ...
  bool persistent;  // every later store call fails too
  std::int32_t number;  // the session's number
  std::int32_t counterAfter;
  bool tenBackDeleted;
  bool traced;  // the opening says the number could not be read
  friend void PrintTo(const ReadFailure& failure, std::ostream* out) { *out << failure.name; }
};

constexpr std::int32_t kStored = 11;

const ReadFailure kReadFailures[] = {
    // A moment without descriptors: the second try reads the counter.
    {"EmfileOnceOnTheValue", status::kTooManyOpenFiles, 2, false, kStored, kStored + 1, true,
     false},
    {"EmfileOnceOnTheKey", status::kTooManyOpenFiles, 1, false, kStored, kStored + 1, true, false},
    {"EintrOnce", status::kInterrupted, 2, false, kStored, kStored + 1, true, false},
    // Descriptors that stay short: the tries end, nothing goes back.
    {"EmfileForGood", status::kTooManyOpenFiles, 2, true, 0, kStored, false, true},
    {"Eio", status::kReadFault, 2, false, 0, kStored, false, true},
    {"Eacces", status::kAccessDenied, 2, false, 0, kStored, false, true},
    {"EaccesOnTheKey", status::kAccessDenied, 1, false, 0, kStored, false, true},
    {"SomethingElseInTheValuesPlace", status::kNotAValue, 2, false, 0, kStored, false, true},
    // Only a value that is not there counts as missing.
    {"Absent", status::kNotFound, 2, false, 0, 1, false, false},
};

class CounterReadFailureTest : public SessionTest,
                               public testing::WithParamInterface<ReadFailure> {};

TEST_P(CounterReadFailureTest, NeverSetsTheCounterBack) {
  const ReadFailure& c = GetParam();
  SetCounter(kNetKey, kStored);
  std::filesystem::create_directories(LogDirectory());
  testing_support::WriteWholeFile(SessionFile("Net1.lgr"), "ten back");
  testing_support::WriteWholeFile(SessionFile("Net0.lgr"), "session 0");
  testing_support::TakeDebugTraces();
  {
    ScopedFaultyEnv faults(c.failAt, c.persistent, testing_support::kFaultyRegistry);
    faults.registry().FailWith(c.status);
    ASSERT_TRUE(Open("Net"));
  }
  std::vector<std::string> traces = testing_support::TakeDebugTraces();
  EXPECT_EQ(traces, c.traced ? std::vector<std::string>{platform::refusal::kCounterUnreadable}
                             : std::vector<std::string>{});
  EXPECT_EQ(Counter(kNetKey), c.counterAfter);
  EXPECT_EQ(std::filesystem::exists(SessionFile("Net1.lgr")), !c.tenBackDeleted);
  EXPECT_NE(logger.file, nullptr);
  EXPECT_THAT(Arguments("FileSystem.OpenSessionFile"),
              testing::ElementsAre(SessionFile("Net" + std::to_string(c.number) + ".lgr")));
}

INSTANTIATE_TEST_SUITE_P(Failures, CounterReadFailureTest, testing::ValuesIn(kReadFailures),
                         [](const testing::TestParamInfo<ReadFailure>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace session_testing
