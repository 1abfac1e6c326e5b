// The C++ part of a guarded region on Windows, shared by both widths: thrown
// C++ exceptions are caught here, innermost, so that the C++ runtime releases
// them as it expects; the width's own frame takes every other exception.
#ifndef LOGGER_PLATFORM_WIN32_CATCH_CPP_EXCEPTIONS_H_
#define LOGGER_PLATFORM_WIN32_CATCH_CPP_EXCEPTIONS_H_

#include "platform/guard.h"

namespace platform {

// Out of line: the 32-bit region resumes by a jump from its frame, which
// must not share a frame with the try block.
__attribute__((noinline)) inline bool RunCatchingCppExceptions(GuardedBody body,
                                                               void* context) noexcept {
  try {
    body(context);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace platform

#endif  // LOGGER_PLATFORM_WIN32_CATCH_CPP_EXCEPTIONS_H_
