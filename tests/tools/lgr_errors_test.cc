// What lgr says and answers when it cannot do what it was asked.
#include <gtest/gtest.h>

#include <filesystem>

#include "format/encoding.h"
#include "tests/tools/support/tool_runner.h"

namespace tools_test {
namespace {

using testing_support::WriteWholeFile;

// The exit statuses lgr documents in its help.
constexpr int kUsage = 2;
// Covers more than a missing path: a directory that exists but holds no session of the asked name
// or number gives the same status, so only the message tells these apart.
constexpr int kNotFound = 3;
constexpr int kIsDirectory = 4;
// What ls answers when it is given a session file. The value between, 5, is kNoPermission in
// lgr_permission_posix_test.cc.
constexpr int kNotDirectory = 6;
// What a shell shows for a program that SIGPIPE ended.
constexpr int kClosedOutput = 141;

class LgrErrorsTest : public testing::Test {
 protected:
  // Writes the session file directly instead of running the demo. Net has exactly one session,
  // number 0, and the cases that ask for number 5 or expect "only 1 sessions" rest on that.
  void SetUp() override {
    std::filesystem::create_directories(sandbox_.logDirectory());
    session_ = sandbox_.SessionPath("Net", 0);
    WriteWholeFile(session_, format::EncodeToString("a record\n"));
  }

  ToolSandbox sandbox_;
  std::string session_;
};

TEST_F(LgrErrorsTest, EachFailureHasItsMessageAndStatus) {
  const std::string missing = sandbox_.scratch().Join("missing.lgr");
  const std::string host = sandbox_.hostDirectory();
  // Passed to ship so that its state stays inside the scratch directory.
  const std::string state = sandbox_.scratch().Join("ship-state.json");
  // With a single session of Net, --session -1 already finds nothing, so -1 cannot stand for the
  // newest one. 4294967296 is 2^32, one more than 32 bits can hold, and has to be refused rather
  // than wrapped round to level 0.
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;
  } cases[] = {
      {{"cat", missing}, kNotFound, missing + ": no such file or directory"},
      {{"cat", sandbox_.logDirectory()}, kIsDirectory, "is a directory, not a session file"},
      {{"follow", missing}, kNotFound, missing + ": no such file or directory"},
      {{"follow", host}, kIsDirectory, "is a directory"},
      {{"ls", missing}, kNotFound, "no such file or directory"},
      {{"ls", session_}, kNotDirectory, session_ + ": is not a directory"},
      {{"ls", host, "Other"}, kNotFound, "no session 'Other'"},
      {{"ls", "--json", host, "Other"}, kNotFound, "no session 'Other'"},
      // A path, not a Windows-style option, on both targets.
      {{"ls", "/no-such-lgr-directory"}, kNotFound, "no such file or directory"},
      {{"cat", host, "Other"}, kNotFound, "no session 'Other'"},
      {{"cat", "--session", "5", host, "Net"}, kNotFound, "no session 'Net' with number 5"},
      {{"cat", "--session", "-1", host, "Net"}, kNotFound, "only 1 sessions of 'Net'"},
      {{"ship", "--json", "--once", "--state", state, host, "Other"},
       kNotFound,
       "no session 'Other'"},
      {{"cat", "--session", "0", session_}, kUsage, "--session needs a log directory"},
      {{"cat", "--bogus", session_}, kUsage, "--bogus"},
      {{"ls", "--session", "1", host}, kUsage, "--session"},
      {{"cat"}, kUsage, "FILE is required"},
      {{"level", "high"}, kUsage, "high"},
      {{"level", "4294967296"}, kUsage, "4294967296"},
      {{"counter"}, kUsage, "NAME is required"},
      {{}, kUsage, "A subcommand is required"},
      {{"frobnicate"}, kUsage, "unknown command 'frobnicate'"},
  };
  for (const auto& c : cases) {
    // All cases share one loop, so the printed arguments are what identifies the one that failed.
    const std::string command = testing::PrintToString(c.arguments);
    const ProcessResult result = sandbox_.Lgr(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << command << ": " << result.err;
    // A substring search: the table holds only the telling part of each message, and text around
    // it may change freely.
    EXPECT_NE(result.err.find(c.message), std::string::npos) << command << ": " << result.err;
    // Errors must stay off standard output, where a program reading lgr through a pipe would take
    // them for records.
    EXPECT_EQ(result.out, "") << command;
  }
}

TEST_F(LgrErrorsTest, CatGoesOnPastAFileItCannotReadAndReportsIt) {
  const std::string missing = sandbox_.scratch().Join("missing.lgr");
  // The missing file comes first on purpose: the record in the output then proves that cat went
  // on, and the status shows that a later success does not clear the earlier failure.
  const ProcessResult result = sandbox_.Lgr({"cat", "--any-file", missing, session_});
  EXPECT_EQ(result.exitCode, kNotFound);
  EXPECT_EQ(result.out, "a record\n");
  EXPECT_NE(result.err.find("missing.lgr"), std::string::npos) << result.err;
}

TEST_F(LgrErrorsTest, AClosedOutputEndsLgrQuietlyWithTheStatusOfSigpipe) {
  ProcessOptions closed;
  closed.closedOutput = true;
  // The first list names its type because the loop deduces the element type from it; the bare
  // braces after it could not supply one.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"cat", "--any-file", session_},
                                                    {"cat", "--any-file", "--json", session_},
                                                    {"ls", sandbox_.hostDirectory()}}) {
    const ProcessResult result = sandbox_.Lgr(arguments, closed);
    // 141 is 128 + 13, the number of SIGPIPE.
    EXPECT_EQ(result.exitCode, kClosedOutput) << testing::PrintToString(arguments);
    EXPECT_EQ(result.err, "") << testing::PrintToString(arguments);
  }
}

TEST_F(LgrErrorsTest, EveryCommandHasHelp) {
  // A std::string, not a const char*, because "Usage: lgr " + command below would otherwise try to
  // add two pointers.
  for (const std::string command : {"cat", "follow", "ls", "level", "counter", "ship"}) {
    const ProcessResult result = sandbox_.Lgr({command, "--help"});
    EXPECT_EQ(result.exitCode, 0) << command;
    EXPECT_NE(result.out.find("Usage: lgr " + command), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Exit status: 0 success"), std::string::npos) << result.out;
  }
  const ProcessResult follow = sandbox_.Lgr({"follow", "--help"});
  // The line end is part of the match, so nothing may follow [NAME] in the usage line.
  EXPECT_NE(follow.out.find("Usage: lgr follow [OPTIONS] FILE [NAME]\n"), std::string::npos)
      << follow.out;
  const ProcessResult overview = sandbox_.Lgr({"--help"});
  EXPECT_EQ(overview.exitCode, 0);
  // The last entry is no command but the start of the exit status text, looked up the same way.
  for (const char* command :
       {"cat", "follow", "ls", "level", "counter", "ship", "Exit status"}) {
    EXPECT_NE(overview.out.find(command), std::string::npos) << overview.out;
  }
}

}  // namespace
}  // namespace tools_test
