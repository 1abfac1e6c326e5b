#include <windows.h>

#include <gtest/gtest.h>

#include "platform/guard.h"

namespace {

constexpr DWORD kCustomCode = 0xE0C0FFEE;

// The head of the thread's structured-exception chain, fs:[0].
void* ExceptionChainHead() {
  void* head;
  asm volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

void SetExceptionChainHead(void* head) { asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory"); }

void RaiseCustom(void*) { RaiseException(kCustomCode, 0, 0, nullptr); }

void RaiseNoncontinuable(void*) {
  RaiseException(kCustomCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

void DivideByZero(void* context) {
  // Both volatile, or the compiler computes 1 / x without a division.
  volatile int dividend = 1;
  volatile int divisor = 0;
  *static_cast<int*>(context) = dividend / divisor;
}

void Breakpoint(void*) { DebugBreak(); }

TEST(GuardWin32Test, EveryStructuredExceptionIsContained) {
  struct Case {
    const char* name;
    platform::GuardedBody body;
  } cases[] = {{"RaiseException with an application code", &RaiseCustom},
               {"a noncontinuable exception", &RaiseNoncontinuable},
               {"integer division by zero", &DivideByZero},
               {"a breakpoint", &Breakpoint}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* chainBefore = ExceptionChainHead();
    int result = 0;
    EXPECT_FALSE(platform::RunGuarded(c.body, &result));
    EXPECT_EQ(ExceptionChainHead(), chainBefore);
  }
}

void DoNothing(void*) {}

TEST(GuardWin32Test, TheExceptionChainIsRestoredOnEveryPath) {
  void* chainBefore = ExceptionChainHead();
  EXPECT_TRUE(platform::RunGuarded(&DoNothing, nullptr));
  EXPECT_EQ(ExceptionChainHead(), chainBefore);
  EXPECT_FALSE(platform::RunGuarded([](void*) { throw 1; }, nullptr));
  EXPECT_EQ(ExceptionChainHead(), chainBefore);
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

TEST(GuardWin32Test, NewerFramesAreUnwoundBeforeResuming) {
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

TEST(GuardWin32Test, NestedRegionsEachCatchTheirOwn) {
  void* chainBefore = ExceptionChainHead();
  bool innerFinished = true;
  EXPECT_FALSE(platform::RunGuarded(&RaiseInInnerRegion, &innerFinished));
  EXPECT_FALSE(innerFinished);
  EXPECT_EQ(ExceptionChainHead(), chainBefore);
}

}  // namespace
