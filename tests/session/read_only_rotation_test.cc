// A session file that the user made read-only, on Linux as on Windows: rotation
// leaves it for good, and an opening whose number it carries leaves it as it
// is, whatever the rights of the process (root's, or Wine's run as root).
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

TEST_F(ReadOnlyRotationTest, AReadOnlyFileWithTheNewNumberIsNotRewritten) {
  fs::create_directories(LogDirectory());
  const std::string kept = SessionFile("Net0.lgr");
  testing_support::WriteWholeFile(kept, "kept");
  fs::permissions(kept, kWriteBits, fs::perm_options::remove);

  ASSERT_TRUE(Open("Net"));
  EXPECT_EQ(logger.file, nullptr);
  fs::permissions(kept, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(testing_support::ReadWholeFile(kept), "kept");
  EXPECT_EQ(Counter(kNetKey), 1);
}

}  // namespace
}  // namespace session_testing
