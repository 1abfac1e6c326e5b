// The demo host writes sessions through the real component; lgr reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/tools/support/tool_runner.h"

namespace tools_test {
namespace {

// The exit status of lgr when the session asked for is not there.
constexpr int kNotFound = 3;

// gtest builds a new fixture for each test, so each starts with its own sandbox and its names
// begin at session 0.
class HostSessionTest : public testing::Test {
 protected:
  void WriteSession(const std::string& name, const std::string& input,
                    const std::vector<std::string>& extra = {}) {
    const ProcessResult demo = sandbox_.Demo(name, input, extra);
    // A failure leaves WriteSession only; the test itself runs on and reports its later checks as
    // well.
    ASSERT_EQ(demo.exitCode, 0) << demo.err;
  }

  // The session's lines as lgr cat prints them, the header checked and left off.
  std::vector<std::string> RecordLines(const std::vector<std::string>& arguments) {
    const ProcessResult cat = sandbox_.Lgr(arguments);
    EXPECT_EQ(cat.exitCode, 0) << cat.err;
    std::vector<std::string> lines = Lines(cat.out);
    if (lines.empty() || !IsHeaderLine(lines.front())) {
      // ASSERT macros need a function that returns void, so a missing header is recorded here and
      // the lines go back as they are.
      ADD_FAILURE() << "no header in: " << cat.out;
      return lines;
    }
    lines.erase(lines.begin());
    return lines;
  }

  ToolSandbox sandbox_;
};

TEST_F(HostSessionTest, CatPrintsWhatTheHostLogged) {
  // The input lines come first, the empty one as a record of its own, then the --int values and
  // the --named ones. "a=b=-7" is cut at its last equals sign, giving name a=b and value -7.
  WriteSession("Run", "first line\n\nthird line, after an empty one\n",
               {"--int", "42", "--int", "-1", "--named", "Retries=12", "--named", "a=b=-7"});
  const std::vector<std::string> expected{
      "first line", "", "third line, after an empty one", "42", "-1", "Retries : 12", "a=b : -7"};
  EXPECT_EQ(RecordLines({"cat", sandbox_.SessionPath("Run", 0)}), expected);
  // DIR NAME finds the same file, from the host's directory or its Logger folder.
  EXPECT_EQ(RecordLines({"cat", sandbox_.hostDirectory(), "Run"}), expected);
  EXPECT_EQ(RecordLines({"cat", sandbox_.logDirectory(), "Run"}), expected);
}

TEST_F(HostSessionTest, JsonLinesMatchThePlainOutput) {
  // A quote and a backslash need escaping in JSON; after parsing they must equal the plain line
  // again.
  WriteSession("Json", "alpha\nbeta \"quoted\" \\ back\n", {"--int", "7"});
  const ProcessResult plain = sandbox_.Lgr({"cat", sandbox_.hostDirectory(), "Json"});
  const ProcessResult json = sandbox_.Lgr({"cat", "--json", sandbox_.hostDirectory(), "Json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const std::vector<std::string> lines = Lines(plain.out);
  const std::vector<std::string> objects = Lines(json.out);
  ASSERT_EQ(objects.size(), lines.size()) << json.out;
  ASSERT_EQ(lines.size(), 4u) << plain.out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const nlohmann::json object = nlohmann::json::parse(objects[i]);
    EXPECT_EQ(object["file"], sandbox_.SessionPath("Json", 0));
    EXPECT_EQ(object["session"], "Json");
    EXPECT_EQ(object["number"], 0);
    EXPECT_EQ(object["line"], lines[i]);
  }
}

TEST_F(HostSessionTest, XmlDocumentsAndNodesAreLoggedAsTheHostRendersThem) {
  // The option may be left out of the demo, so its help text decides whether the test can run.
  const ProcessResult help = RunProcess({BuiltProgram("logger_demo"), "--help"});
  if (help.out.find("--xml") == std::string::npos) GTEST_SKIP() << "this demo has no XML";
  const std::string xml = sandbox_.scratch().Join("order.xml");
  testing_support::WriteWholeFile(xml,
                                  "<order id=\"7\"><item>gear</item><item>belt</item></order>");
  WriteSession("Xml", "", {"--no-input", "--xml", xml, "--xml-node", "//item"});
  // Five lines of the whole document, its items indented, then one line for each of the two nodes
  // that //item selects.
  const std::vector<std::string> expected{
      "<?xml version=\"1.0\"?>", "<order id=\"7\">", "  <item>gear</item>",
      "  <item>belt</item>",     "</order>",         "<item>gear</item>",
      "<item>belt</item>"};
  EXPECT_EQ(RecordLines({"cat", sandbox_.hostDirectory(), "Xml"}), expected);
}

// Openings 0 to 12 of one name, each logging "session N".
class RotatedSessionsTest : public testing::Test {
 protected:
  // Thirteen sessions are written once for the suite, so its tests must only read the shared
  // sandbox.
  static void SetUpTestSuite() {
    sandbox_ = new ToolSandbox;
    for (int session = 0; session <= 12; ++session) {
      const ProcessResult demo = sandbox_->Demo("Rot", "session " + std::to_string(session) + "\n");
      ASSERT_EQ(demo.exitCode, 0) << demo.err;
    }
  }
  static void TearDownTestSuite() {
    delete sandbox_;
    sandbox_ = nullptr;
  }

  // Static, because the suite's set-up runs before any fixture object exists.
  static ToolSandbox* sandbox_;
};
ToolSandbox* RotatedSessionsTest::sandbox_ = nullptr;

TEST_F(RotatedSessionsTest, LsListsTheRotationWindowInNumberOrder) {
  // Of the openings 0 to 12, numbers 1 and 2 are gone: session 0 stays, together with the last
  // ten, 3 to 12.
  const std::vector<int> window{0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const ProcessResult json = sandbox_->Lgr({"ls", "--json", sandbox_->hostDirectory(), "Rot"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  std::vector<int> numbers;
  for (const std::string& line : Lines(json.out)) {
    const nlohmann::json entry = nlohmann::json::parse(line);
    numbers.push_back(entry["number"]);
    EXPECT_EQ(entry["session"], "Rot");
    EXPECT_EQ(entry["file"], sandbox_->SessionPath("Rot", entry["number"]));
    EXPECT_TRUE(IsHeaderLine(entry["header"])) << line;
    EXPECT_GT(entry["size"].get<int>(), 0);
  }
  EXPECT_EQ(numbers, window);

  const ProcessResult table = sandbox_->Lgr({"ls", sandbox_->hostDirectory()});
  ASSERT_EQ(table.exitCode, 0) << table.err;
  std::vector<std::string> rows = Lines(table.out);
  ASSERT_FALSE(rows.empty());
  // rfind with position 0 matches at the start only, so this asks whether the row begins with
  // NAME.
  EXPECT_EQ(rows.front().rfind("NAME", 0), 0u) << rows.front();
  rows.erase(rows.begin());
  numbers.clear();
  for (const std::string& row : rows) {
    std::istringstream fields(row);
    std::string name, size, date, time, header;
    int number = -1;
    // The header is the rest of the row and may hold spaces, so the five fields before it are read
    // one by one and std::ws skips the padding.
    fields >> name >> number >> size >> date >> time >> std::ws;
    std::getline(fields, header);
    EXPECT_EQ(name, "Rot");
    EXPECT_TRUE(IsHeaderLine(header)) << row;
    numbers.push_back(number);
  }
  EXPECT_EQ(numbers, window);
}

TEST_F(RotatedSessionsTest, SessionSelectorsCountFromTheNewest) {
  const std::string host = sandbox_->hostDirectory();
  // A number from 0 up names the session itself; a negative one counts back through the files that
  // are left. From 12, -1 is 11 and -10 is 0, not 2, since 1 and 2 are gone.
  const struct {
    std::vector<std::string> selector;
    std::string record;
  } cases[] = {
      {{}, "session 12"},
      {{"--session", "-1"}, "session 11"},
      {{"--session", "-10"}, "session 0"},
      {{"--session", "0"}, "session 0"},
      {{"--session", "5"}, "session 5"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments{"cat", host, "Rot"};
    arguments.insert(arguments.end(), c.selector.begin(), c.selector.end());
    const ProcessResult cat = sandbox_->Lgr(arguments);
    EXPECT_EQ(cat.exitCode, 0) << cat.err;
    const std::vector<std::string> lines = Lines(cat.out);
    ASSERT_EQ(lines.size(), 2u) << cat.out;
    EXPECT_EQ(lines[1], c.record) << testing::PrintToString(c.selector);
  }
  // Number 1 has been rotated away, and -11 would need a twelfth file where eleven are left.
  for (const char* gone : {"1", "-11"}) {
    const ProcessResult result = sandbox_->Lgr({"cat", host, "Rot", "--session", gone});
    EXPECT_EQ(result.exitCode, kNotFound) << gone << ": " << result.out;
  }
}

TEST_F(HostSessionTest, CounterShowsAndSetsTheNumberTheHostUsesNext) {
  WriteSession("Count", "one\n");
  WriteSession("Count", "two\n");
  // Sessions 0 and 1 have been written, so the next number is 2.
  const std::vector<std::string> counter{"counter", "Count", "--root", sandbox_.registryRoot()};
  EXPECT_EQ(sandbox_.Lgr(counter).out, "2\n");

  std::vector<std::string> setBack = counter;
  setBack.insert(setBack.end(), {"--set", "0"});
  ASSERT_EQ(sandbox_.Lgr(setBack).exitCode, 0);
  WriteSession("Count", "again\n");
  // Number 0 was used again and "one" is no longer in its file; the counter then goes on from the
  // value set, to 1.
  EXPECT_EQ(RecordLines({"cat", sandbox_.SessionPath("Count", 0)}),
            std::vector<std::string>{"again"});
  EXPECT_EQ(sandbox_.Lgr(counter).out, "1\n");
}

}  // namespace
}  // namespace tools_test
