// lgr follow: what is there, then what is appended, across a new session of
// the same number, until Ctrl-C. Where the tests cannot send Ctrl-C (Wine
// without a console), the follower is killed and only its output is checked.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "format/encoding.h"
#include "tests/tools/support/tool_runner.h"

namespace tools_test {
namespace {

using testing_support::WriteWholeFile;

void Append(const std::string& path, const std::string& stored) {
  std::ofstream(path, std::ios::binary | std::ios::app) << stored;
}

TEST(FollowTest, PrintsAppendedRecordsAndStartsAgainWhenTheFileIsEmptied) {
  ToolSandbox sandbox;
  const std::string path = sandbox.scratch().Join("Tail0.lgr");
  WriteWholeFile(path, format::EncodeToString("already there\n"));
  ChildProcess follow(sandbox.LgrCommand({"follow", path}));
  ASSERT_TRUE(follow.WaitForOutput("already there\n")) << follow.output();

  // One plain byte is stored as 0x0D 0x0A; the file ends between the two for
  // one read, so the decoder must hold the 0x0D until the next.
  const char expanded = static_cast<char>(format::kExpandedPlainByte);
  std::string stored = format::EncodeToString(std::string("appended ") + expanded);
  stored.pop_back();
  Append(path, stored);
  ASSERT_TRUE(follow.WaitForOutput("appended ")) << follow.output();
  Append(path, "\x0A" + format::EncodeToString(" and the rest\n"));
  ASSERT_TRUE(follow.WaitForOutput(" and the rest\n")) << follow.output();

  // A new session of the same number empties the file and writes anew.
  WriteWholeFile(path, format::EncodeToString("new session\n"));
  ASSERT_TRUE(follow.WaitForOutput("new session\n")) << follow.output();

  const ProcessResult result = follow.Stop();
  if (CanInterrupt()) EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            std::string("already there\nappended ") + expanded + " and the rest\nnew session\n");
  EXPECT_NE(result.err.find("a new session rewrote the file"), std::string::npos) << result.err;
}

TEST(FollowTest, SurvivesTheHostStartingANewSessionOfTheSameNumber) {
  ToolSandbox sandbox;
  ASSERT_EQ(sandbox.Demo("Live", "first session\n").exitCode, 0);
  ChildProcess follow(sandbox.LgrCommand({"follow", sandbox.hostDirectory(), "Live"}));
  ASSERT_TRUE(follow.WaitForOutput("first session\n")) << follow.output();

  const ProcessResult setBack =
      sandbox.Lgr({"counter", "Live", "--root", sandbox.registryRoot(), "--set", "0"});
  ASSERT_EQ(setBack.exitCode, 0) << setBack.err;
  ASSERT_EQ(sandbox.Demo("Live", "second session, longer than the first\n").exitCode, 0);
  ASSERT_TRUE(follow.WaitForOutput("second session, longer than the first\n")) << follow.output();

  const ProcessResult result = follow.Stop();
  if (CanInterrupt()) EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 4u) << result.out;
  EXPECT_TRUE(IsHeaderLine(lines[0]) && IsHeaderLine(lines[2])) << result.out;
  EXPECT_EQ(lines[1], "first session");
  EXPECT_EQ(lines[3], "second session, longer than the first");
}

TEST(FollowTest, JsonEndsWithTheOpenLineWhenStopped) {
  if (!CanInterrupt()) GTEST_SKIP() << "no console to send Ctrl-C through";
  ToolSandbox sandbox;
  const std::string path = sandbox.scratch().Join("Open4.lgr");
  WriteWholeFile(path, format::EncodeToString("whole line\nopen line"));
  ChildProcess follow(sandbox.LgrCommand({"cat", "-f", "--json", path}));
  ASSERT_TRUE(follow.WaitForOutput("whole line")) << follow.output();

  const ProcessResult result = follow.InterruptAndWait();
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::vector<std::string> objects = Lines(result.out);
  ASSERT_EQ(objects.size(), 2u) << result.out;
  EXPECT_EQ(nlohmann::json::parse(objects[0])["line"], "whole line");
  const nlohmann::json last = nlohmann::json::parse(objects[1]);
  EXPECT_EQ(last["line"], "open line");
  EXPECT_EQ(last["session"], "Open");
  EXPECT_EQ(last["number"], 4);
}

}  // namespace
}  // namespace tools_test
