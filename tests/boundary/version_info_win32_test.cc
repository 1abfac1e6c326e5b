// Windows only: Logger.dll carries a version resource that says what the
// header says, so that a file on a user's disk tells which release it is.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logger_version.h"

namespace {

// Reads the version resource of the DLL file and compares its binary numbers and its texts with
// the macros of the version header. VersionResource fetches the whole block, or an empty vector on
// failure, which the tests must rule out before they query it. VerQueryValueA returns pointers
// into that block, so the vector has to outlive them; StringValue copies the text out.
std::vector<char> VersionResource() {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(LOGGER_LIBRARY_PATH, &ignored);
  std::vector<char> data(size);
  if (size == 0 || !GetFileVersionInfoA(LOGGER_LIBRARY_PATH, 0, size, data.data())) data.clear();
  return data;
}

std::string StringValue(std::vector<char>& resource, const std::string& name) {
  char* value = nullptr;
  UINT length = 0;
  // The middle part selects one language and code page table; strings stored only under another
  // pair are not found.
  const std::string path = "\\StringFileInfo\\040904B0\\" + name;
  if (!VerQueryValueA(resource.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) ||
      length == 0) {
    return "(missing)";
  }
  return std::string(value);
}

TEST(VersionInfoTest, FixedNumbersAreTheHeadersVersion) {
  std::vector<char> resource = VersionResource();
  ASSERT_FALSE(resource.empty()) << GetLastError();
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(resource.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_GE(length, sizeof *fixed);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // MAKELONG takes the low word first: version 1.2.3 gives 0x00010002 here and 0x00030000 for the
  // low half.
  const DWORD high = MAKELONG(LOGGER_VERSION_MINOR, LOGGER_VERSION_MAJOR);
  const DWORD low = MAKELONG(0, LOGGER_VERSION_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, high);
  EXPECT_EQ(fixed->dwFileVersionLS, low);
  EXPECT_EQ(fixed->dwProductVersionMS, high);
  EXPECT_EQ(fixed->dwProductVersionLS, low);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
}

TEST(VersionInfoTest, TextsNameTheFileAndItsVersion) {
  std::vector<char> resource = VersionResource();
  ASSERT_FALSE(resource.empty()) << GetLastError();
  EXPECT_EQ(StringValue(resource, "FileVersion"), LOGGER_VERSION_STRING);
  EXPECT_EQ(StringValue(resource, "ProductVersion"), LOGGER_VERSION_STRING);
  EXPECT_EQ(StringValue(resource, "OriginalFilename"), "Logger.dll");
  EXPECT_EQ(StringValue(resource, "ProductName"), "Logger");
  EXPECT_EQ(StringValue(resource, "FileDescription"), "Session-logging component");
}

}  // namespace
