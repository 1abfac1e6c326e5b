// How a session name with backslashes reaches file paths.
#include "logger/session_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SessionNameInFilePathTest, BackslashesBecomeTheFileSeparator) {
  EXPECT_EQ(logger::SessionNameInFilePath("Sub\\Net", '/'), "Sub/Net");
  EXPECT_EQ(logger::SessionNameInFilePath("Sub\\Net", '\\'), "Sub\\Net");
  EXPECT_EQ(logger::SessionNameInFilePath("a/b", '\\'), "a/b");
}

}  // namespace
