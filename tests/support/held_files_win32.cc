/*
 * Asks for the file with no sharing at all and judges by the error that comes back.
 */
#include <windows.h>

#include "tests/support/held_files.h"

namespace testing_support {

bool IsFileHeldOpen(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // Any other failure, such as a missing file, counts as not held.
  if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(file);
  return false;
}

}  // namespace testing_support
