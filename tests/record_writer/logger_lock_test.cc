// The Logger's lock is re-entrant for the thread that holds it, and held
// until that thread has left it as often as it entered.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "logger/logger_object.h"

namespace record_writer_test {
namespace {

TEST(LoggerLockTest, TheOwnerEntersAgainAndHoldsTheLockUntilItLeavesAsOften) {
  logger::LoggerObject logger;
  logger.lock.Enter();
  logger.lock.Enter();
  logger.lock.Enter();
  logger.lock.Leave();
  std::atomic<int> entries{0};
  std::thread other([&] {
    logger.lock.Enter();
    ++entries;
    logger.lock.Leave();
  });
  logger.lock.Leave();
  // Still entered once: the other thread must not get in.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(entries.load(), 0);
  logger.lock.Leave();
  other.join();
  EXPECT_EQ(entries.load(), 1);
  // Free again for its first owner, from the top.
  logger.lock.Enter();
  logger.lock.Leave();
}

}  // namespace
}  // namespace record_writer_test
