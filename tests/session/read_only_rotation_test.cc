// Rotation leaves a session file that the user made read-only, on Linux as on
// Windows: it stays for good, and the opening goes on as usual.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/session/session_fixture.h"

namespace session_testing {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms kWriteBits =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

using ReadOnlyRotationTest = SessionTest;

TEST_F(ReadOnlyRotationTest, AReadOnlyFileTenSessionsBackStays) {
  SetCounter(kNetKey, 11);
  fs::create_directories(LogDirectory());
  const std::string kept = SessionFile("Net1.lgr");
  testing_support::WriteWholeFile(kept, "kept");
  fs::permissions(kept, kWriteBits, fs::perm_options::remove);

  ASSERT_TRUE(Open("Net"));
  std::error_code gone;  // when the file was deleted after all
  fs::permissions(kept, fs::perms::owner_write, fs::perm_options::add, gone);
  EXPECT_EQ(testing_support::ReadWholeFile(kept), "kept");
  EXPECT_TRUE(fs::exists(SessionFile("Net11.lgr")));
  EXPECT_EQ(Counter(kNetKey), 12);
}

}  // namespace
}  // namespace session_testing
