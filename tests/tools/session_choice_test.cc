// Which session DIR NAME means: the one the host opened last, whatever its
// number, and a word of warning where a file name fits two names in use.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "format/encoding.h"
#include "tests/tools/support/tool_runner.h"

namespace tools_test {
namespace {

class SessionChoiceTest : public testing::Test {
 protected:
  void WriteSession(const std::string& name, const std::string& input) {
    const ProcessResult demo = sandbox_.Demo(name, input);
    ASSERT_EQ(demo.exitCode, 0) << demo.err;
  }

  ProcessResult Cat(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"cat", "--root", sandbox_.registryRoot()});
    return sandbox_.Lgr(arguments);
  }

  ToolSandbox sandbox_;
};

TEST_F(SessionChoiceTest, ACounterSetBackDoesNotHideTheSessionWrittenLast) {
  for (const char* record : {"zero", "one", "two"}) WriteSession("Net", std::string(record) + "\n");
  ASSERT_EQ(
      sandbox_.Lgr({"counter", "Net", "--root", sandbox_.registryRoot(), "--set", "1"}).exitCode,
      0);
  WriteSession("Net", "one again\n");

  const std::string host = sandbox_.hostDirectory();
  const struct {
    std::vector<std::string> selector;
    std::string record;
  } cases[] = {
      {{}, "one again"},
      {{"--session", "-1"}, "two"},
      {{"--session", "-2"}, "zero"},
      {{"--session", "1"}, "one again"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments{host, "Net"};
    arguments.insert(arguments.end(), c.selector.begin(), c.selector.end());
    const ProcessResult cat = Cat(arguments);
    EXPECT_EQ(cat.exitCode, 0) << cat.err;
    EXPECT_EQ(Lines(cat.out).back(), c.record) << testing::PrintToString(c.selector);
  }

  // ls lists them by number.
  const ProcessResult ls = sandbox_.Lgr({"ls", "--json", host, "Net"});
  std::vector<int> numbers;
  for (const std::string& line : Lines(ls.out))
    numbers.push_back(nlohmann::json::parse(line)["number"]);
  EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2})) << ls.out;
}

// Full20.lgr is session 20 of Full or session 0 of Full2.
TEST_F(SessionChoiceTest, AFileOfTwoNamesInTheStoreIsChosenWithAWarning) {
  WriteSession("Full", "full zero\n");
  WriteSession("Full2", "full2 zero\n");
  const ProcessResult full = Cat({sandbox_.hostDirectory(), "Full"});
  EXPECT_EQ(full.exitCode, 0) << full.err;
  EXPECT_EQ(Lines(full.out).back(), "full2 zero");
  EXPECT_NE(full.err.find("Full20.lgr: also the file of session 'Full2' number 0"),
            std::string::npos)
      << full.err;

  // Asked for by the other name, the same file, read as that name's.
  const ProcessResult full2 = Cat({"--json", sandbox_.hostDirectory(), "Full2"});
  EXPECT_EQ(full2.exitCode, 0) << full2.err;
  const nlohmann::json last = nlohmann::json::parse(Lines(full2.out).back());
  EXPECT_EQ(last["session"], "Full2");
  EXPECT_EQ(last["number"], 0);
  EXPECT_NE(full2.err.find("also the file of session 'Full' number 20"), std::string::npos)
      << full2.err;
}

TEST_F(SessionChoiceTest, AFileNameOfOneNameInTheStoreIsChosenSilently) {
  WriteSession("Full", "full zero\n");
  testing_support::WriteWholeFile(sandbox_.SessionPath("Full", 20),
                                  format::EncodeToString("full twenty\n"));
  const ProcessResult full = Cat({sandbox_.hostDirectory(), "Full"});
  EXPECT_EQ(full.exitCode, 0) << full.err;
  EXPECT_EQ(full.out, "full twenty\n");
  EXPECT_EQ(full.err, "");
  // The question leaves no key behind, as the store's own read would.
  EXPECT_FALSE(sandbox_.store().KeyExists("Host\\Full2"));
  EXPECT_TRUE(sandbox_.store().KeyExists("Host\\Full"));
}

}  // namespace
}  // namespace tools_test
