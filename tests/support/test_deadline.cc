// Every test program compiles this file with LOGGER_TEST_DEADLINE_SECONDS,
// its area's limit for one test. A test that hangs (a child never reaped, a
// fault that re-runs for ever, a wait with no end of its own) then fails by
// name within that limit, instead of holding the whole program until ctest's
// timeout and leaving no word of which test it was. A death test's child,
// to which gtest forwards no events, is watched from its start: once its
// parent has stopped, nobody else would end it, and it would hold ctest's
// output open.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/program_stop.h"

#ifndef LOGGER_TEST_DEADLINE_SECONDS
#error "the test program's CMakeLists.txt sets the deadline"
#endif

namespace {

constexpr std::chrono::seconds kLimit{LOGGER_TEST_DEADLINE_SECONDS};

// Never destroyed: the watching thread may still wait on it while the
// program ends, and it must not hold that end up.
class Watchman {
 public:
  void Start(const std::string& test, std::chrono::seconds limit) {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = test;
    limit_ = limit;
    deadline_ = std::chrono::steady_clock::now() + limit;
    ++started_;
    if (!watching_) {
      watching_ = true;
      std::thread([this] { Watch(); }).detach();
    }
    changed_.notify_all();
  }

  void End() {
    std::lock_guard<std::mutex> lock(mutex_);
    running_.clear();
    changed_.notify_all();
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return !running_.empty(); });
      const unsigned watched = started_;
      const bool ended = changed_.wait_until(
          lock, deadline_, [&] { return running_.empty() || started_ != watched; });
      if (!ended) Fail();
    }
  }

  [[noreturn]] void Fail() const {
    const std::string message = "\n[  HUNG    ] " + running_ + " did not end within " +
                                std::to_string(limit_.count()) + " s; the program stops here\n";
    std::fflush(stdout);
    errors_.Write(message);
    testing_support::KillChildProcesses();
    std::_Exit(EXIT_FAILURE);
  }

  const testing_support::OriginalErrorStream errors_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string running_;
  std::chrono::seconds limit_{};
  std::chrono::steady_clock::time_point deadline_;
  unsigned started_ = 0;
  bool watching_ = false;
};

Watchman& TheWatchman() {
  static Watchman* const watchman = new Watchman;
  return *watchman;
}

class TestDeadline final : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo& test) override {
    TheWatchman().Start(std::string(test.test_suite_name()) + "." + test.name(), kLimit);
  }
  void OnTestEnd(const testing::TestInfo&) override { TheWatchman().End(); }
};

// Environments are set up in a death test's child as well. The child stops
// sooner than its parent would, so the parent reports an ordinary failure
// with the child's message, and goes on with the next test.
class DeathTestChildDeadline final : public testing::Environment {
 public:
  void SetUp() override {
    if (GTEST_FLAG_GET(internal_run_death_test).empty()) return;
    TheWatchman().Start("the death test child of " + GTEST_FLAG_GET(filter), kLimit * 3 / 4);
  }
};

// Registered before main, so gtest_main's programs get them too.
const bool kRegistered = [] {
  TheWatchman();
  testing::UnitTest::GetInstance()->listeners().Append(new TestDeadline);
  testing::AddGlobalTestEnvironment(new DeathTestChildDeadline);
  return true;
}();

}  // namespace
