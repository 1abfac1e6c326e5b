#include <windows.h>

#include "tests/support/program_stop.h"

namespace testing_support {
namespace {

HANDLE Duplicate(HANDLE handle) {
  HANDLE copy = nullptr;
  // Not inheritable: a child started later must not keep it.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

}  // namespace

OriginalErrorStream::OriginalErrorStream()
    : stream_(reinterpret_cast<long long>(Duplicate(GetStdHandle(STD_ERROR_HANDLE)))) {}

void OriginalErrorStream::Write(const std::string& text) const {
  HANDLE stream = reinterpret_cast<HANDLE>(stream_);
  if (stream == nullptr) stream = GetStdHandle(STD_ERROR_HANDLE);
  for (std::size_t written = 0; written < text.size();) {
    DWORD count = 0;
    if (!WriteFile(stream, text.data() + written, static_cast<DWORD>(text.size() - written), &count,
                   nullptr) ||
        count == 0) {
      return;
    }
    written += count;
  }
}

// A Windows process keeps no list of its children; gtest's death test
// children end themselves at their own deadline.
void KillChildProcesses() {}

}  // namespace testing_support
