// The 64-bit region beside frame handlers of the host's own, which x64 finds
// through the unwind tables: one inside the region, newer than it, which must
// be unwound (its handler called for the unwind) before the region resumes;
// one outside, older, which a contained fault must never reach.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/guard.h"
#include "tests/guard/structured_exceptions.h"

using namespace guard_testing;

struct HandlerCalls {
  int firstPass = 0;
  int unwind = 0;
};

namespace {
HandlerCalls* currentCalls = nullptr;
bool takeInFirstPass = false;
}  // namespace

extern "C" {

// Calls body(context) in a frame whose handler is HostFrameHandler.
void CallInHostFrame(platform::GuardedBody body, void* context);
void HostFrameResume();

EXCEPTION_DISPOSITION HostFrameHandler(EXCEPTION_RECORD* record, void* establisherFrame, CONTEXT*,
                                       DISPATCHER_CONTEXT* dispatch) {
  if ((record->ExceptionFlags & EXCEPTION_UNWIND) != 0) {
    ++currentCalls->unwind;
    return ExceptionContinueSearch;
  }
  ++currentCalls->firstPass;
  if (takeInFirstPass) {
    RtlUnwindEx(establisherFrame, reinterpret_cast<void*>(&HostFrameResume), record, nullptr,
                dispatch->ContextRecord, dispatch->HistoryTable);
  }
  return ExceptionContinueSearch;
}

}  // extern "C"

asm(R"(
    .text
    .globl CallInHostFrame
    .def CallInHostFrame; .scl 2; .type 32; .endef
    .seh_proc CallInHostFrame
CallInHostFrame:
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_handler HostFrameHandler, @except, @unwind
    .seh_endprologue
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    .globl HostFrameResume
HostFrameResume:
    nop
    addq $40, %rsp
    ret
    .seh_endproc
)");

namespace {

struct InnerFrame {
  platform::GuardedBody body;
};

void RaiseInHostFrame(void* context) {
  CallInHostFrame(static_cast<InnerFrame*>(context)->body, nullptr);
}

TEST(GuardX64Test, HostFramesInsideTheRegionAreUnwoundBeforeResuming) {
  for (const FaultCase& c : kStructuredFaults) {
    SCOPED_TRACE(c.name);
    HandlerCalls calls;
    currentCalls = &calls;
    takeInFirstPass = false;
    InnerFrame inner{c.body};
    EXPECT_FALSE(platform::RunGuarded(&RaiseInHostFrame, &inner));
    EXPECT_GE(calls.firstPass, 1);
    EXPECT_EQ(calls.unwind, calls.firstPass);
  }
}

void RunRegion(void* context) {
  *static_cast<bool*>(context) = platform::RunGuarded(&RaiseCustom, nullptr);
}

TEST(GuardX64Test, AHostFrameOutsideTheRegionSeesOnlyWhatTheRegionDoesNotTake) {
  HandlerCalls calls;
  currentCalls = &calls;
  takeInFirstPass = true;
  bool regionFinished = true;
  CallInHostFrame(&RunRegion, &regionFinished);
  EXPECT_FALSE(regionFinished);
  EXPECT_EQ(calls.firstPass, 0);
  EXPECT_EQ(calls.unwind, 0);

  // After the region, the host's frame takes the host's own exception.
  CallInHostFrame(&RaiseCustom, nullptr);
  EXPECT_EQ(calls.firstPass, 1);
  EXPECT_EQ(calls.unwind, 1);  // its own unwind to its resume point
  takeInFirstPass = false;
}

}  // namespace
