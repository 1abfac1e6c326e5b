// The header's date and time from GetDateFormatA and GetTimeFormatA in the
// user's default locale, English under the test prefix.
#include <gtest/gtest.h>

#include <regex>

#include "tests/session/session_fixture.h"

namespace session_testing {
namespace {

TEST_F(SessionTest, TheHeaderFollowsThePicturesInAnEnglishLocale) {
  const std::regex englishHeader("^[1-9][0-9]? [A-Z][a-z]{2} [0-9]{4} - [0-2][0-9]:[0-5][0-9]\n$");
  ASSERT_TRUE(Open("Net"));
  ASSERT_EQ(logger.calls.size(), 1u);
  EXPECT_TRUE(std::regex_match(logger.calls[0].text, englishHeader)) << logger.calls[0].text;
}

}  // namespace
}  // namespace session_testing
