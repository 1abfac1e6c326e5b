// Bodies for guarded regions that raise structured exceptions, shared by the
// tests of both widths of Windows.
#ifndef LOGGER_TESTS_GUARD_STRUCTURED_EXCEPTIONS_H_
#define LOGGER_TESTS_GUARD_STRUCTURED_EXCEPTIONS_H_

#include <windows.h>

#include <iterator>

#include "platform/guard.h"

namespace guard_testing {

inline constexpr DWORD kCustomCode = 0xE0C0FFEE;
// What an MSVC-built host raises for a C++ throw.
inline constexpr DWORD kMsvcCppExceptionCode = 0xE06D7363;

inline void RaiseCustom(void*) { RaiseException(kCustomCode, 0, 0, nullptr); }

inline void RaiseNoncontinuable(void*) {
  RaiseException(kCustomCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

inline void RaiseMsvcCppException(void*) {
  const ULONG_PTR parameters[3] = {0x19930520, 0, 0};
  RaiseException(kMsvcCppExceptionCode, EXCEPTION_NONCONTINUABLE, 3, parameters);
}

inline void DivideByZero(void* context) {
  // Both volatile, or the compiler computes 1 / x without a division.
  volatile int dividend = 1;
  volatile int divisor = 0;
  *static_cast<int*>(context) = dividend / divisor;
}

inline void Breakpoint(void*) { DebugBreak(); }

inline void IllegalInstruction(void*) { __builtin_trap(); }

// An inner region catches its own exception; the outer one catches the next.
inline void RaiseInInnerRegionThenOuter(void*) {
  if (platform::RunGuarded(&RaiseCustom, nullptr)) return;  // not contained: the outer one ends
  RaiseCustom(nullptr);
}

struct FaultCase {
  const char* name;
  platform::GuardedBody body;
};

inline constexpr FaultCase kStructuredFaults[] = {
    {"RaiseException with an application code", &RaiseCustom},
    {"a noncontinuable exception", &RaiseNoncontinuable},
    {"a C++ exception of an MSVC-built host", &RaiseMsvcCppException},
    {"integer division by zero", &DivideByZero},
    {"a breakpoint", &Breakpoint},
    {"an illegal instruction", &IllegalInstruction},
    {"an exception in a nested region, then one in the outer", &RaiseInInnerRegionThenOuter},
};

}  // namespace guard_testing

#endif  // LOGGER_TESTS_GUARD_STRUCTURED_EXCEPTIONS_H_
