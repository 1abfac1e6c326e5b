// lgr ship against a real rsyslogd on 127.0.0.1: every record arrives as one
// message; a collector that goes away and a shipper that is killed lose
// nothing and repeat at most the batch that was in flight.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "format/session_file.h"
#include "tests/tools/support/syslog_collector.h"
#include "tests/tools/support/tool_runner.h"
#include "tests/tools/support/unix_program.h"
#include "tools/lgr/ship/syslog_message.h"

namespace tools_test {
namespace {

constexpr int kUsage = 2;
constexpr int kNotFound = 3;

class ShipTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!CanStartUnixPrograms()) GTEST_SKIP() << "no Linux programs to start from here";
    ASSERT_TRUE(UnixFileExists(kRsyslogd)) << kRsyslogd << " is missing: install rsyslog";
  }

  void WriteSession(const std::string& name, const std::string& input) {
    const ProcessResult demo = sandbox_.Demo(name, input);
    ASSERT_EQ(demo.exitCode, 0) << demo.err;
  }

  std::vector<std::string> ShipCommand(const std::vector<std::string>& extra) const {
    std::vector<std::string> arguments{"ship", sandbox_.hostDirectory(), "--state", statePath_};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return sandbox_.LgrCommand(arguments);
  }

  // What the collector stores for every record of the session files, in the
  // order lgr ships them: by name, then number, then place in the file.
  std::vector<std::string> ExpectedMessages(const std::string& pri = "14") {
    std::vector<std::string> expected;
    std::map<std::pair<std::string, std::int32_t>, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(sandbox_.logDirectory())) {
      const auto parsed = format::ParseSessionFileName(entry.path().filename().string());
      if (parsed) files[{parsed->sessionName, parsed->number}] = entry.path().string();
    }
    for (const auto& [session, path] : files) {
      const ProcessResult cat = sandbox_.Lgr({"cat", path});
      EXPECT_EQ(cat.exitCode, 0) << cat.err;
      const std::string app = lgr::HeaderField(session.first, lgr::kAppNameLimit);
      const std::string id = lgr::HeaderField(session.first, lgr::kMessageIdLimit);
      const std::string number = std::to_string(session.second);
      const std::string data = "[lgr@32473 session=\"" + lgr::ParamValue(session.first) +
                               "\" number=\"" + number + "\" file=\"" + lgr::ParamValue(path) +
                               "\"]";
      for (const std::string& line : Lines(cat.out)) {
        expected.push_back(pri + " " + app + " " + number + " " + id + " " + data + " " + line);
      }
    }
    return expected;
  }

  // Whether the state file holds, for every session file, a cursor at its
  // end: the shipper has nothing left in flight.
  bool CursorsAtTheEnd() const {
    const auto text = testing_support::ReadWholeFile(statePath_);
    const nlohmann::json state = nlohmann::json::parse(text.value_or(""), nullptr, false);
    if (!state.is_object() || !state.contains("files")) return false;
    for (const auto& entry : std::filesystem::directory_iterator(sandbox_.logDirectory())) {
      const nlohmann::json& files = state["files"];
      const std::string path = entry.path().string();
      if (!files.contains(path) || files[path]["offset"] != entry.file_size()) return false;
    }
    return true;
  }

  bool WaitForCursorsAtTheEnd() const {
    for (int step = 0; step < 1500 && !CursorsAtTheEnd(); ++step) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return CursorsAtTheEnd();
  }

  ToolSandbox sandbox_;
  std::string statePath_ = sandbox_.scratch().Join("ship-state.json");
};

TEST_F(ShipTest, EveryRecordOfThreeSessionsArrivesOnceAsItWasWritten) {
  WriteSession("Alpha", "plain\n  leading blanks\tand a tab\nquote \" bracket ] back \\ slash\n");
  WriteSession("Beta ]x",
               "\x01"
               "control, 8-bit \xe9t\xe9 and the expanded byte \xcd\n\n");
  WriteSession(std::string(50, 'g') + " long", "a name longer than APP-NAME allows\n");
  SyslogCollector collector;
  ASSERT_TRUE(collector.Start());

  const ProcessResult ship = RunProcess(ShipCommand({"--to", collector.url(), "--once"}));
  ASSERT_EQ(ship.exitCode, 0) << ship.err;
  const std::vector<std::string> expected = ExpectedMessages();
  ASSERT_EQ(expected.size(), 9u);
  ASSERT_TRUE(collector.WaitForMessages(expected.size()));
  // Shipping again after a clean end sends nothing twice.
  const ProcessResult again = RunProcess(ShipCommand({"--to", collector.url(), "--once"}));
  EXPECT_EQ(again.exitCode, 0) << again.err;
  collector.Stop();
  EXPECT_EQ(collector.Messages(), expected);
}

TEST_F(ShipTest, CollectorStoppedMidStreamAndShipperKilledLoseNothing) {
  constexpr int kBatch = 25;
  SyslogCollector collector;
  ASSERT_TRUE(collector.Start());
  const auto records = [](int first, int count) {
    std::string text;
    for (int i = first; i < first + count; ++i) text += "stream record " + std::to_string(i) + "\n";
    return text;
  };
  WriteSession("Stream", records(0, 3000));
  const std::vector<std::string> ship =
      ShipCommand({"--to", collector.url(), "--batch", std::to_string(kBatch)});
  auto shipper = std::make_unique<ChildProcess>(ship);

  ASSERT_TRUE(collector.WaitForMessages(500));
  collector.Stop();
  const std::size_t beforeOutage = collector.Messages().size();
  // A fast shipper may have sent the whole first session before the stop
  // took effect; a session written while the collector is away meets the
  // outage however fast it was.
  WriteSession("Stream", records(3000, 3000));
  // The refused connections while the collector is away: told, not fatal.
  ASSERT_TRUE(shipper->WaitForErrorOutput("trying again")) << shipper->errorOutput();
  ASSERT_TRUE(collector.Start());
  ASSERT_TRUE(collector.WaitForMessages(beforeOutage + 500));
  shipper->KillAndWait();  // in the middle of a batch or not

  shipper = std::make_unique<ChildProcess>(ship);
  WriteSession("Stream", "after the restart\n");
  const std::vector<std::string> expected = ExpectedMessages();
  ASSERT_TRUE(collector.WaitForMessage(expected.back()));
  // Without Ctrl-C to send, Stop kills: no clean stop unless nothing is in
  // flight, so it waits for the last cursor to be saved first.
  if (!CanInterrupt()) {
    ASSERT_TRUE(WaitForCursorsAtTheEnd());
  }
  const ProcessResult stopped = shipper->Stop();
  if (CanInterrupt()) {
    EXPECT_EQ(stopped.exitCode, 0) << stopped.err;
  }
  collector.Stop();
  const std::size_t stored = collector.Messages().size();
  // After a clean stop nothing is sent again.
  ASSERT_TRUE(collector.Start());
  EXPECT_EQ(RunProcess(ShipCommand({"--to", collector.url(), "--once"})).exitCode, 0);
  collector.Stop();
  EXPECT_EQ(collector.Messages().size(), stored);

  std::map<std::string, int> copies;
  for (const std::string& message : collector.Messages()) ++copies[message];
  int repeated = 0;
  for (const std::string& message : expected) {
    EXPECT_GE(copies[message], 1) << "lost: " << message;
    repeated += std::max(copies[message] - 1, 0);
    copies.erase(message);
  }
  EXPECT_TRUE(copies.empty()) << "not a record: " << copies.begin()->first;
  // One batch may be in flight when the collector stops, and one when the
  // shipper is killed.
  EXPECT_LE(repeated, 2 * kBatch);
  RecordProperty("repeated", repeated);
}

// A collector that dies with a batch unread resets the connection; that is no
// acknowledgement, however the system reports the end to the shipper.
TEST_F(ShipTest, ABatchTheCollectorDiedWithoutReadingIsSentAgain) {
  WriteSession("Unread", "written while the collector hangs\n");
  SyslogCollector collector;
  ASSERT_TRUE(collector.Start());
  collector.Freeze();
  ChildProcess shipper(ShipCommand({"--to", collector.url(), "--once"}));
  ASSERT_TRUE(collector.WaitForUnreadBatch());
  collector.Kill();
  const ProcessResult unacknowledged = shipper.Wait();
  EXPECT_EQ(unacknowledged.exitCode, 1) << unacknowledged.err;

  ASSERT_TRUE(collector.Start());
  const ProcessResult again = RunProcess(ShipCommand({"--to", collector.url(), "--once"}));
  EXPECT_EQ(again.exitCode, 0) << again.err;
  const std::vector<std::string> expected = ExpectedMessages();
  ASSERT_TRUE(collector.WaitForMessages(expected.size()));
  collector.Stop();
  EXPECT_EQ(collector.Messages(), expected);
}

// Bytes that reach a collector after it has closed are reset, even though
// its FIN came first and recv answers 0 for it.
TEST_F(ShipTest, ACollectorThatClosesBeforeReadingAcknowledgesNothing) {
  WriteSession("Refused", "never read\n");
  SyslogCollector collector(SyslogCollector::RefusingEverySender{});
  ASSERT_TRUE(collector.Start());
  const ProcessResult ship = RunProcess(ShipCommand({"--to", collector.url(), "--once"}));
  EXPECT_EQ(ship.exitCode, 1) << ship.err;
  const std::string state = testing_support::ReadWholeFile(statePath_).value_or("");
  EXPECT_EQ(state.find("Refused0"), std::string::npos) << state;
}

TEST_F(ShipTest, JsonShipsEachRecordOnceAndStartsAgainOnARewrittenSession) {
  WriteSession("Json", "first\n");
  const ProcessResult first = RunProcess(ShipCommand({"--json", "--once"}));
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::vector<std::string> objects = Lines(first.out);
  ASSERT_EQ(objects.size(), 2u) << first.out;
  const nlohmann::json record = nlohmann::json::parse(objects[1]);
  EXPECT_EQ(record["file"], sandbox_.SessionPath("Json", 0));
  EXPECT_EQ(record["session"], "Json");
  EXPECT_EQ(record["number"], 0);
  EXPECT_EQ(record["line"], "first");
  EXPECT_TRUE(record["time"].get<std::string>().ends_with("Z")) << objects[1];
  EXPECT_FALSE(record["host"].get<std::string>().empty());
  EXPECT_EQ(RunProcess(ShipCommand({"--json", "--once"})).out, "");

  // The counter set back: a new session of the same number, longer than the
  // part already shipped, is told apart by its first bytes.
  ASSERT_EQ(
      sandbox_.Lgr({"counter", "Json", "--root", sandbox_.registryRoot(), "--set", "0"}).exitCode,
      0);
  WriteSession("Json", "rewritten, and longer than before\n");
  const ProcessResult rewritten = RunProcess(ShipCommand({"--json", "--once"}));
  ASSERT_EQ(rewritten.exitCode, 0) << rewritten.err;
  const std::vector<std::string> again = Lines(rewritten.out);
  ASSERT_EQ(again.size(), 2u) << rewritten.out;
  EXPECT_EQ(nlohmann::json::parse(again[1])["line"], "rewritten, and longer than before");
  EXPECT_NE(rewritten.err.find("a new session replaced the file"), std::string::npos)
      << rewritten.err;

  // A file that rotation deletes leaves the state with it: number 1 once
  // number 11 is opened. Number 0, which rotation never deletes, stays.
  WriteSession("Json", "next\n");
  ASSERT_EQ(RunProcess(ShipCommand({"--json", "--once"})).exitCode, 0);
  for (int number = 2; number <= 11; ++number) WriteSession("Json", "more\n");
  ASSERT_FALSE(std::filesystem::exists(sandbox_.SessionPath("Json", 1)));
  ASSERT_EQ(RunProcess(ShipCommand({"--json", "--once"})).exitCode, 0);
  const nlohmann::json files =
      nlohmann::json::parse(*testing_support::ReadWholeFile(statePath_))["files"];
  EXPECT_FALSE(files.contains(sandbox_.SessionPath("Json", 1))) << files;
  EXPECT_TRUE(files.contains(sandbox_.SessionPath("Json", 0))) << files;
  EXPECT_TRUE(files.contains(sandbox_.SessionPath("Json", 11))) << files;
}

// A batch holds 1 MiB of the file: a line that does not fit the rest of one
// waits for the next, and only a line longer than a whole batch is cut.
TEST_F(ShipTest, OnlyALineLongerThanABatchGoesInPieces) {
  constexpr std::size_t kBatchBytes = 1024 * 1024;
  // A leaves about a dozen bytes of its batch: less than B's header.
  WriteSession("A", std::string(kBatchBytes - 32, 'a') + "\n");
  const std::string shortLine(100, 'b');
  WriteSession("B", shortLine + "\n");
  const std::string longLine(2 * kBatchBytes + 123, 'c');
  WriteSession("C", longLine + "\n");
  const ProcessResult ship = RunProcess(ShipCommand({"--json", "--once"}));
  ASSERT_EQ(ship.exitCode, 0) << ship.err;
  std::map<std::string, std::vector<std::string>> lines;
  for (const std::string& object : Lines(ship.out)) {
    const nlohmann::json record = nlohmann::json::parse(object);
    lines[record["session"]].push_back(record["line"]);
  }
  ASSERT_EQ(lines["B"].size(), 2u);
  EXPECT_TRUE(IsHeaderLine(lines["B"][0])) << lines["B"][0];
  EXPECT_EQ(lines["B"][1], shortLine);
  ASSERT_EQ(lines["C"].size(), 4u);
  std::string joined;
  for (std::size_t i = 1; i < lines["C"].size(); ++i) {
    EXPECT_LE(lines["C"][i].size(), kBatchBytes);
    joined += lines["C"][i];
  }
  EXPECT_EQ(joined, longLine);
}

// The system log's socket, datagram or stream, gets the same messages as
// TCP; a record longer than a local datagram holds arrives cut, with a
// warning. Windows has no such socket and lgr.exe says so.
TEST_F(ShipTest, ALocalDatagramOrStreamSocketGetsEveryRecordOnce) {
  WriteSession("Local", "first\n  second with \"quotes\" ]\n");
  WriteSession("Other", "third\n");
#ifdef _WIN32
  const ProcessResult refused = RunProcess(ShipCommand({"--to", "unix:///dev/log", "--once"}));
  EXPECT_EQ(refused.exitCode, kUsage) << refused.err;
  EXPECT_NE(refused.err.find("unix://"), std::string::npos) << refused.err;
#else
  const std::vector<std::string> expected = ExpectedMessages();
  ASSERT_EQ(expected.size(), 5u);
  for (const bool stream : {false, true}) {
    SCOPED_TRACE(stream ? "stream" : "datagram");
    std::filesystem::remove(statePath_);
    SyslogCollector collector(SyslogCollector::LocalSocket{stream});
    ASSERT_TRUE(collector.Start());
    const ProcessResult ship = RunProcess(ShipCommand({"--to", collector.url(), "--once"}));
    ASSERT_EQ(ship.exitCode, 0) << ship.err;
    ASSERT_TRUE(collector.WaitForMessages(expected.size()));
    const ProcessResult again = RunProcess(ShipCommand({"--to", collector.url(), "--once"}));
    EXPECT_EQ(again.exitCode, 0) << again.err;
    collector.Stop();
    EXPECT_EQ(collector.Messages(), expected);
  }

  // Longer than the socket's send buffer (208 KiB by default), which no
  // setting of the collector changes.
  WriteSession("Long", std::string(300 * 1024, 'x') + "\n");
  std::filesystem::remove(statePath_);
  SyslogCollector collector(SyslogCollector::LocalSocket{});
  ASSERT_TRUE(collector.Start());
  const ProcessResult ship = RunProcess(ShipCommand({"--to", collector.url(), "--once", "Long"}));
  EXPECT_EQ(ship.exitCode, 0) << ship.err;
  EXPECT_NE(ship.err.find("Long #0: a message of "), std::string::npos) << ship.err;
  EXPECT_NE(ship.err.find(" bytes cut to the "), std::string::npos) << ship.err;
  ASSERT_TRUE(collector.WaitForMessages(2));
  collector.Stop();
  const std::vector<std::string> messages = collector.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[1].ends_with(std::string(1000, 'x'))) << messages[1].substr(0, 200);

  const ProcessResult missing =
      RunProcess(ShipCommand({"--to", "unix://" + sandbox_.scratch().Join("no.socket"), "--once"}));
  EXPECT_EQ(missing.exitCode, 1) << missing.err;
#endif
}

// A file name that is not UTF-8 keeps its cursor as well as any other.
TEST_F(ShipTest, SessionNameInAnEightBitCodePageResumesWithoutRepeats) {
  WriteSession("R\xe9seau", "once\n");
  const ProcessResult first = RunProcess(ShipCommand({"--json", "--once"}));
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(Lines(first.out).size(), 2u) << first.out;
  const ProcessResult second = RunProcess(ShipCommand({"--json", "--once"}));
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.out, "");
}

TEST_F(ShipTest, UsageErrorsAndARefusedConnectionWithOnceFail) {
  WriteSession("Refused", "never sent\n");
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
  } cases[] = {
      {{"--once"}, kUsage},
      {{"--to", "http://127.0.0.1:1", "--once"}, kUsage},
      {{"--to", "unix://", "--once"}, kUsage},
      {{"--to", "tcp://127.0.0.1:1", "--facility", "nope", "--once"}, kUsage},
      {{"--to", "tcp://127.0.0.1:1", "--once"}, 1},
      {{"--to", "relp://127.0.0.1:1", "--once"}, 1},
      // TLS options with a clear-text transport, or a key without its certificate.
      {{"--to", "tcp://127.0.0.1:1", "--ca", "ca.pem", "--once"}, kUsage},
      {{"--to", "relp://127.0.0.1:1", "--insecure-skip-verify", "--once"}, kUsage},
      {{"--to", "tls://127.0.0.1:1", "--key", "key.pem", "--once"}, kUsage},
  };
  for (const auto& c : cases) {
    const ProcessResult result = RunProcess(ShipCommand(c.arguments));
    EXPECT_EQ(result.exitCode, c.exitCode) << testing::PrintToString(c.arguments) << result.err;
  }
  const ProcessResult missing = sandbox_.Lgr(
      {"ship", sandbox_.scratch().Join("none"), "--state", statePath_, "--json", "--once"});
  EXPECT_EQ(missing.exitCode, kNotFound) << missing.err;
}

}  // namespace
}  // namespace tools_test
