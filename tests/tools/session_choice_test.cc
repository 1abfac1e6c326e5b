// Which session DIR NAME means: the one the host opened last, whatever its
// number (session_names_test.cc: which files are the name's).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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
  // The counter holds the number the next session takes. Set back from 3 to 1, it makes the next
  // run write number 1 again, so the order of opening becomes 0, 2, 1.
  ASSERT_EQ(
      sandbox_.Lgr({"counter", "Net", "--root", sandbox_.registryRoot(), "--set", "1"}).exitCode,
      0);
  WriteSession("Net", "one again\n");

  const std::string host = sandbox_.hostDirectory();
  // Without a selector the session opened last is meant, and a negative one counts back from it:
  // -1 is number 2 ("two"), -2 is number 0 ("zero"). A selector that is not negative is the
  // session's number.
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
    // cat prints the session's header first, so only the last line is the record.
    EXPECT_EQ(cat.exitCode, 0) << cat.err;
    EXPECT_EQ(Lines(cat.out).back(), c.record) << testing::PrintToString(c.selector);
  }

  // ls lists them by number.
  const ProcessResult ls = sandbox_.Lgr({"ls", "--json", host, "Net"});
  std::vector<int> numbers;
  for (const std::string& line : Lines(ls.out))
    numbers.push_back(nlohmann::json::parse(line)["number"]);
  // The number used twice is listed once, and the order of opening does not show here.
  EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2})) << ls.out;
}

}  // namespace
}  // namespace tools_test
