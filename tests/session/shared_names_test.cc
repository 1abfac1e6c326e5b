// File names run the session name and the number together, so two names can
// share a file: L1's session 50 and L15's session 0 are both L150.lgr. A
// rotation keeps a file that may be another name's session 0, which is never
// to be deleted, when that other name has been opened (it has a key).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "tests/session/session_fixture.h"

namespace session_testing {
namespace {

struct SharedName {
  const char* name;
  const char* otherName;  // opened once before, or null
  std::int32_t counter;   // of L1 before its opening
  const char* tenBack;    // the file L1's rotation is due to delete
  bool kept;
  friend void PrintTo(const SharedName& shared, std::ostream* out) { *out << shared.name; }
};

const SharedName kSharedNames[] = {
    {"AnotherNamesSessionZeroIsKept", "L15", 60, "L150.lgr", true},
    {"SoIsOneOfALongerNumber", "L1100", 1010, "L11000.lgr", true},
    {"WithoutThatNameTheFileGoes", nullptr, 60, "L150.lgr", false},
    {"AnotherNamesLaterSessionGoes", "L15", 61, "L151.lgr", false},
};

class SharedNameTest : public SessionTest, public testing::WithParamInterface<SharedName> {};

TEST_P(SharedNameTest, RotationLeavesAnotherNamesSessionZero) {
  const SharedName& c = GetParam();
  if (c.otherName != nullptr) {
    ASSERT_TRUE(Open(c.otherName));
  }
  std::filesystem::create_directories(LogDirectory());
  testing_support::WriteWholeFile(SessionFile(c.tenBack), "shared");
  const std::string key = std::string(kRoot) + "L1";
  SetCounter(key, c.counter);

  ASSERT_TRUE(Open("L1"));
  EXPECT_EQ(std::filesystem::exists(SessionFile(c.tenBack)), c.kept);
  EXPECT_EQ(Counter(key), c.counter + 1);
  EXPECT_NE(logger.file, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Names, SharedNameTest, testing::ValuesIn(kSharedNames),
                         [](const testing::TestParamInfo<SharedName>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace session_testing
