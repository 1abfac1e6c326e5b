// A holder of a name's counter lock that never lets go (a process stopped
// while it held it, a thread that hangs) costs each opening of that name a
// bounded wait, after which the opening goes on as for a store it cannot
// open: number 0, the counter and the rotation left alone, and the debug
// trace says why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/env.h"
#include "platform/named_lock.h"
#include "platform/refusal.h"
#include "tests/session/lock_holders.h"
#include "tests/session/session_fixture.h"
#include "tests/support/debug_trace_recorder.h"

namespace session_testing {
namespace {

class StoppedLockHolderTest : public SessionTest,
                              public testing::WithParamInterface<LockHolderKind> {};

TEST_P(StoppedLockHolderTest, EachOpeningWaitsABoundedTimeAndTouchesNothing) {
  // A name of its own: on Windows the lock is a mutex of the whole session,
  // which other test processes opening "Net" would meet.
  const std::string name = "Held" + std::to_string(std::hash<std::string>{}(directory.path()));
  const std::string key = std::string(kRoot) + name;
  SetCounter(key, 11);
  std::filesystem::create_directories(LogDirectory());
  testing_support::WriteWholeFile(SessionFile(name + "1.lgr"), "ten back");
  const std::unique_ptr<LockHolder> holder = GetParam().start(key);
  ASSERT_TRUE(holder->holds()) << "the holder could not take the lock";
  testing_support::TakeDebugTraces();

  ASSERT_TRUE(Open(name.c_str()));
  EXPECT_EQ(testing_support::TakeDebugTraces(),
            std::vector<std::string>{platform::refusal::kLockHeldTooLong});
  EXPECT_EQ(Counter(key), 11);
  EXPECT_TRUE(std::filesystem::exists(SessionFile(name + "1.lgr")));
  EXPECT_NE(logger.file, nullptr);
  EXPECT_THAT(Arguments("FileSystem.OpenSessionFile"),
              testing::ElementsAre(SessionFile(name + "0.lgr")));
}

INSTANTIATE_TEST_SUITE_P(Holders, StoppedLockHolderTest, testing::ValuesIn(LockHolderKinds()),
                         [](const testing::TestParamInfo<LockHolderKind>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace session_testing
