// Windows only: hosts may bind the exports by ordinal.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/loaded_component.h"

namespace {

// Looks up ordinals 1 to 3 in the loaded DLL, expects each to give the same address as its name,
// and expects ordinal 4 to find nothing.
TEST(OrdinalsTest, OrdinalsOneToThreeAreTheExportsInAlphabeticalOrder) {
  HMODULE module = LoadLibraryA(LOGGER_LIBRARY_PATH);
  ASSERT_NE(module, nullptr) << GetLastError();
  const char* names[] = {"GetSupportedObjects", "KillInterface", "QueryTarqInterface"};
  for (int ordinal = 1; ordinal <= 3; ++ordinal) {
    // MAKEINTRESOURCEA passes the number in place of a name pointer.
    FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
    ASSERT_NE(byOrdinal, nullptr) << ordinal;
    EXPECT_EQ(byOrdinal, GetProcAddress(module, names[ordinal - 1])) << names[ordinal - 1];
  }
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(4)), nullptr);
  FreeLibrary(module);
}

}  // namespace
