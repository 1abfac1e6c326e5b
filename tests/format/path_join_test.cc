// AppendPath's joining rule, for both separators.
#include "format/path_join.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct JoinCase {
  std::string base;
  std::string piece;
  std::string joined;  // with '\\'; the same with '/' for the other separator
};

class AppendPathTest : public testing::TestWithParam<JoinCase> {};

std::string WithSlashes(std::string text) {
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

TEST_P(AppendPathTest, JoinsWithExactlyOneSeparator) {
  const JoinCase& c = GetParam();
  std::string base = c.base;
  format::AppendPath(base, c.piece, '\\');
  EXPECT_EQ(base, c.joined);
  std::string slashed = WithSlashes(c.base);
  format::AppendPath(slashed, WithSlashes(c.piece), '/');
  EXPECT_EQ(slashed, WithSlashes(c.joined));
}

INSTANTIATE_TEST_SUITE_P(Cases, AppendPathTest,
                         testing::Values(JoinCase{"C:\\Host", "Logger\\", "C:\\Host\\Logger\\"},
                                         JoinCase{"C:\\Host\\", "Logger\\", "C:\\Host\\Logger\\"},
                                         JoinCase{"C:\\Host", "\\Net", "C:\\Host\\Net"},
                                         JoinCase{"C:\\Host\\", "\\Net", "C:\\Host\\Net"},
                                         // Only one leading separator of the piece is dropped.
                                         JoinCase{"C:\\Host\\", "\\\\Net", "C:\\Host\\\\Net"},
                                         JoinCase{"C:\\Host", "", "C:\\Host\\"},
                                         JoinCase{"C:\\Host\\", "", "C:\\Host\\"},
                                         // An empty base counts as ending with a separator, so the
                                         // result is relative, never in the root.
                                         JoinCase{"", "Logger\\", "Logger\\"},
                                         JoinCase{"", "\\Net", "Net"}, JoinCase{"", "", ""}));

}  // namespace
