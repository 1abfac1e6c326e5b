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
#include <string>

#include "tests/support/test_deadline.h"

#ifndef LOGGER_TEST_DEADLINE_SECONDS
#error "the test program's CMakeLists.txt sets the deadline"
#endif

namespace {

constexpr std::chrono::seconds kLimit{LOGGER_TEST_DEADLINE_SECONDS};

class TestDeadline final : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo& test) override {
    testing_support::ArmTestDeadline(std::string(test.test_suite_name()) + "." + test.name(),
                                     kLimit);
  }
  void OnTestEnd(const testing::TestInfo&) override { testing_support::DisarmTestDeadline(); }
};

// Environments are set up in a death test's child as well. The child stops
// sooner than its parent would, so the parent reports an ordinary failure
// with the child's message, and goes on with the next test.
class DeathTestChildDeadline final : public testing::Environment {
 public:
  void SetUp() override {
    if (GTEST_FLAG_GET(internal_run_death_test).empty()) return;
    testing_support::ArmTestDeadline("the death test child of " + GTEST_FLAG_GET(filter),
                                     kLimit * 3 / 4);
  }
};

// Registered before main, so gtest_main's programs get them too.
const bool kRegistered = [] {
  testing_support::PrepareTestDeadline();
  testing::UnitTest::GetInstance()->listeners().Append(new TestDeadline);
  testing::AddGlobalTestEnvironment(new DeathTestChildDeadline);
  return true;
}();

}  // namespace
