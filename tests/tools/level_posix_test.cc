// lgr level writes the LogLevel that the component reads. Only where the
// store is private to the test: under Wine the key is shared with other
// test programs running at the same time.
#include <gtest/gtest.h>

#include "tests/tools/support/tool_runner.h"

namespace tools_test {
namespace {

TEST(LgrLevelTest, SetsTheLevelOfSessionsOpenedAtMinusOne) {
  ToolSandbox sandbox;
  EXPECT_EQ(sandbox.Lgr({"level"}).out, "0\n");
  ASSERT_EQ(sandbox.Lgr({"level", "-5"}).exitCode, 0);
  EXPECT_EQ(sandbox.Lgr({"level"}).out, "-5\n");

  ASSERT_EQ(sandbox.Lgr({"level", "2"}).exitCode, 0);
  ASSERT_EQ(sandbox.Demo("Lvl", "at level 1\n", {"--level", "-1"}).exitCode, 0);
  const std::vector<std::string> lines =
      Lines(sandbox.Lgr({"cat", sandbox.SessionPath("Lvl", 0)}).out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(IsHeaderLine(lines[0])) << lines[0];
  EXPECT_EQ(lines[1], "at level 1");

  // At level 0 neither the header nor the records pass.
  ASSERT_EQ(sandbox.Lgr({"level", "0"}).exitCode, 0);
  ASSERT_EQ(sandbox.Demo("Lvl", "at level 1\n", {"--level", "-1"}).exitCode, 0);
  EXPECT_EQ(sandbox.Lgr({"cat", sandbox.SessionPath("Lvl", 1)}).out, "");
}

}  // namespace
}  // namespace tools_test
