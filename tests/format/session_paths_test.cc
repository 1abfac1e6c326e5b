// How a session name with backslashes reaches file paths.
#include "format/session_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SessionNameInFilePathTest, BackslashesBecomeTheFileSeparator) {
  EXPECT_EQ(format::SessionNameInFilePath("Sub\\Net", '/'), "Sub/Net");
  EXPECT_EQ(format::SessionNameInFilePath("Sub\\Net", '\\'), "Sub\\Net");
  EXPECT_EQ(format::SessionNameInFilePath("a/b", '\\'), "a/b");
}

}  // namespace
