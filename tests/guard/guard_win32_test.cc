// Structured exceptions in guarded regions, on both widths of Windows.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/guard.h"
#include "tests/guard/structured_exceptions.h"

namespace {

using namespace guard_testing;

TEST(GuardWin32Test, EveryStructuredExceptionIsContained) {
  for (const FaultCase& c : kStructuredFaults) {
    SCOPED_TRACE(c.name);
    int result = 0;
    EXPECT_FALSE(platform::RunGuarded(c.body, &result));
    // Whatever the fault left behind must not break the next region.
    EXPECT_TRUE(platform::RunGuarded([](void*) {}, nullptr));
  }
}

// The host's own process-wide handlers: a vectored handler that looks at
// every exception first, and an unhandled-exception filter for what nobody
// takes. The region must work beside them and leave them what is theirs.
struct HostHandlers {
  static inline int vectoredCalls = 0;
  static inline DWORD lastCode = 0;
  static inline ULONG_PTR lastParameter = 0;
  static inline int filterCalls = 0;

  static LONG CALLBACK Vectored(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if (record.ExceptionCode != kCustomCode && record.ExceptionCode != EXCEPTION_BREAKPOINT) {
      return EXCEPTION_CONTINUE_SEARCH;
    }
    ++vectoredCalls;
    lastCode = record.ExceptionCode;
    lastParameter = record.NumberParameters > 0 ? record.ExceptionInformation[0] : 0;
    // The host takes its own continuable exceptions raised outside regions.
    const bool hostsOwn = record.NumberParameters == 1 && record.ExceptionInformation[0] == 42;
    return hostsOwn ? EXCEPTION_CONTINUE_EXECUTION : EXCEPTION_CONTINUE_SEARCH;
  }

  static LONG WINAPI Filter(EXCEPTION_POINTERS*) {
    ++filterCalls;
    return EXCEPTION_CONTINUE_SEARCH;
  }
};

TEST(GuardWin32Test, WorksBesideTheHostsProcessWideHandlers) {
  void* vectored = AddVectoredExceptionHandler(1, &HostHandlers::Vectored);
  ASSERT_NE(vectored, nullptr);
  LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = SetUnhandledExceptionFilter(&HostHandlers::Filter);

  EXPECT_FALSE(platform::RunGuarded(&RaiseCustom, nullptr));
  EXPECT_FALSE(platform::RunGuarded(&Breakpoint, nullptr));
  EXPECT_EQ(HostHandlers::vectoredCalls, 2) << "the host's vectored handler comes first";
  EXPECT_EQ(HostHandlers::filterCalls, 0) << "a contained fault is not unhandled";

  // Outside every region, the host's exception reaches it as raised.
  const ULONG_PTR hostParameter = 42;
  RaiseException(kCustomCode, 0, 1, &hostParameter);
  EXPECT_EQ(HostHandlers::vectoredCalls, 3);
  EXPECT_EQ(HostHandlers::lastCode, kCustomCode);
  EXPECT_EQ(HostHandlers::lastParameter, hostParameter);

  SetUnhandledExceptionFilter(previousFilter);
  RemoveVectoredExceptionHandler(vectored);
}

}  // namespace
