// The 32-bit region's record on the thread's exception chain (fs:[0]).
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/guard.h"
#include "tests/guard/structured_exceptions.h"

namespace {

using namespace guard_testing;

// The head of the thread's structured-exception chain, fs:[0].
void* ExceptionChainHead() {
  void* head;
  asm volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

void SetExceptionChainHead(void* head) { asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory"); }

void DoNothing(void*) {}

TEST(GuardX86Test, TheExceptionChainIsRestoredOnEveryPath) {
  void* chainBefore = ExceptionChainHead();
  EXPECT_TRUE(platform::RunGuarded(&DoNothing, nullptr));
  EXPECT_EQ(ExceptionChainHead(), chainBefore);
  EXPECT_FALSE(platform::RunGuarded([](void*) { throw 1; }, nullptr));
  EXPECT_EQ(ExceptionChainHead(), chainBefore);
  for (const FaultCase& c : kStructuredFaults) {
    int result = 0;
    EXPECT_FALSE(platform::RunGuarded(c.body, &result)) << c.name;
    EXPECT_EQ(ExceptionChainHead(), chainBefore) << c.name;
  }
}

// A registration record of the test's own, pushed inside the region and left
// there when the exception is raised: the region must unwind it (calling its
// handler with the unwinding flag) before resuming. The record lives in the
// newest frame, as the dispatcher requires; its counts outlive it.
struct HandlerCalls {
  int firstPass = 0;
  int unwind = 0;
};

struct TestFrame {
  TestFrame* next;
  PEXCEPTION_ROUTINE handler;
  HandlerCalls* calls;
};

EXCEPTION_DISPOSITION NTAPI TestFrameHandler(EXCEPTION_RECORD* record, PVOID establisherFrame,
                                             CONTEXT*, PVOID) {
  HandlerCalls& calls = *static_cast<TestFrame*>(establisherFrame)->calls;
  ++((record->ExceptionFlags & EXCEPTION_UNWIND) ? calls.unwind : calls.firstPass);
  return ExceptionContinueSearch;
}

void RaiseUnderTestFrame(void* context) {
  TestFrame frame{static_cast<TestFrame*>(ExceptionChainHead()), &TestFrameHandler,
                  static_cast<HandlerCalls*>(context)};
  SetExceptionChainHead(&frame);
  RaiseCustom(nullptr);
}

TEST(GuardX86Test, NewerFramesAreUnwoundBeforeResuming) {
  void* chainBefore = ExceptionChainHead();
  HandlerCalls calls;
  EXPECT_FALSE(platform::RunGuarded(&RaiseUnderTestFrame, &calls));
  EXPECT_EQ(calls.firstPass, 1);
  EXPECT_EQ(calls.unwind, 1);
  EXPECT_EQ(ExceptionChainHead(), chainBefore);
}

void RaiseInInnerRegion(void* context) {
  *static_cast<bool*>(context) = platform::RunGuarded(&RaiseCustom, nullptr);
  RaiseCustom(nullptr);
}

TEST(GuardX86Test, NestedRegionsEachCatchTheirOwn) {
  void* chainBefore = ExceptionChainHead();
  bool innerFinished = true;
  EXPECT_FALSE(platform::RunGuarded(&RaiseInInnerRegion, &innerFinished));
  EXPECT_FALSE(innerFinished);
  EXPECT_EQ(ExceptionChainHead(), chainBefore);
}

}  // namespace
