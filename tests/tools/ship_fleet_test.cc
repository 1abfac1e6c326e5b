// lgr ship as a fleet runs it, against a real rsyslogd on 127.0.0.1: started
// before the host, a host that opens sessions faster than rotation keeps
// them, copytruncate, a log directory that is away for a moment, and the
// status document.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "format/encoding.h"
#include "tests/tools/support/syslog_collector.h"
#include "tests/tools/support/tool_runner.h"
#include "tests/tools/support/unix_program.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

// The MSG of each stored message: what follows the structured data.
std::vector<std::string> Texts(const std::vector<std::string>& messages) {
  std::vector<std::string> texts;
  for (const std::string& message : messages) {
    const std::size_t end = message.find("\"] ");
    texts.push_back(end == std::string::npos ? message : message.substr(end + 3));
  }
  return texts;
}

std::map<std::string, int> Counted(const std::vector<std::string>& texts) {
  std::map<std::string, int> counts;
  for (const std::string& text : texts) ++counts[text];
  return counts;
}

// Windows refuses to rename a folder while a file in it is open, and the
// shipper holds a session file open while it reads it: the mover tries
// again, as a backup tool would.
testing::AssertionResult MoveFolder(const std::string& from, const std::string& to) {
  std::error_code moved;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    fs::rename(from, to, moved);
    if (!moved) return testing::AssertionSuccess();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < end);
  return testing::AssertionFailure() << "cannot move " << from << ": " << moved.message();
}

// What the component writes first in every session at level 1 or more.
constexpr char kHeader[] = "22 Dec 2026 - 12:00\n";

template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class ShipFleetTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!CanStartUnixPrograms()) GTEST_SKIP() << "no Linux programs to start from here";
    ASSERT_TRUE(UnixFileExists(kRsyslogd)) << kRsyslogd << " is missing: install rsyslog";
    ASSERT_TRUE(collector_.Start());
  }

  std::vector<std::string> Ship(const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> arguments{"ship", sandbox_.hostDirectory(), "--state", statePath_,
                                       "--to", collector_.url()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return sandbox_.LgrCommand(arguments);
  }

  nlohmann::json Status() const {
    return nlohmann::json::parse(ReadWholeFile(statusPath_).value_or("null"), nullptr, false);
  }

  // Every text arrived exactly once (and nothing else did).
  void ExpectEachOnce(const std::vector<std::string>& expected) {
    std::map<std::string, int> counts = Counted(Texts(collector_.Messages()));
    for (const std::string& text : expected) {
      EXPECT_EQ(counts[text], 1) << text;
      counts.erase(text);
    }
    for (const auto& [text, count] : counts) {
      if (!IsHeaderLine(text)) ADD_FAILURE() << "not a record: " << text;
    }
  }

  bool Arrived(const std::string& text) const {
    for (const std::string& stored : Texts(collector_.Messages())) {
      if (stored == text) return true;
    }
    return false;
  }

  ToolSandbox sandbox_;
  SyslogCollector collector_;
  std::string statePath_ = sandbox_.scratch().Join("ship-state.json");
  std::string statusPath_ = sandbox_.scratch().Join("ship-status.json");
};

// Shippers start at boot, before their host has opened its first session:
// the Logger folder appears later, and may be replaced while lgr runs.
TEST_F(ShipFleetTest, StartedBeforeTheHostShipsItsSessionsAndFollowsANewLoggerFolder) {
  ASSERT_FALSE(fs::exists(sandbox_.logDirectory()));
  ChildProcess shipper(Ship());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(sandbox_.Demo("Boot", "first record\n").exitCode, 0);
  ASSERT_TRUE(WaitUntil([&] { return Arrived("first record"); })) << shipper.output();

  ASSERT_TRUE(MoveFolder(sandbox_.logDirectory(), sandbox_.scratch().Join("Logger.old")));
  ASSERT_EQ(sandbox_.Demo("Boot", "in the new folder\n").exitCode, 0);
  ASSERT_TRUE(WaitUntil([&] { return Arrived("in the new folder"); })) << shipper.output();
  const ProcessResult stopped = shipper.Stop();
  EXPECT_EQ(Counted(Texts(collector_.Messages()))["first record"], 1);
}

// A host in a crash loop: 200 sessions a second for 5 s, while rotation
// keeps ten. Every record arrives, or each session lost is reported.
TEST_F(ShipFleetTest, SessionsOpenedFasterThanRotationKeepsThemAreShippedOrReported) {
  constexpr int kSessions = 1000;
  constexpr int kRecords = 3;
  fs::create_directories(sandbox_.logDirectory());
  // The counter the component would have kept tells whose "Loop320.lgr" is.
  const std::string root = sandbox_.registryRoot();
  ASSERT_EQ(sandbox_.Lgr({"counter", "Loop", "--root", root, "--set", "1000"}).exitCode, 0);
  ChildProcess shipper(Ship({"--root", root, "--status", statusPath_}));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<std::string> expected;
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < kSessions; ++n) {
    // What the component does at each opening: the new file, then the one
    // ten numbers back deleted.
    std::string plain = kHeader;
    for (int r = 0; r < kRecords; ++r) {
      const std::string text = "session " + std::to_string(n) + " record " + std::to_string(r);
      plain += text + "\n";
      expected.push_back(text);
    }
    WriteWholeFile(sandbox_.SessionPath("Loop", n), format::EncodeToString(plain));
    if (n > 10) fs::remove(sandbox_.SessionPath("Loop", n - 10));
    std::this_thread::sleep_until(start + std::chrono::milliseconds(5 * (n + 1)));
  }
  // Done once nothing more comes.
  std::size_t stored = 0;
  WaitUntil([&] {
    const std::size_t now = collector_.Messages().size();
    if (now == expected.size()) return true;
    if (now != stored) {
      stored = now;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return collector_.Messages().size() == stored;
  });
  ASSERT_TRUE(WaitUntil([&] { return Status().is_object(); }));
  const ProcessResult stopped = shipper.Stop();

  std::map<std::string, int> counts = Counted(Texts(collector_.Messages()));
  int complete = 0;
  for (int n = 0; n < kSessions; ++n) {
    int arrived = 0;
    for (int r = 0; r < kRecords; ++r) {
      arrived += counts["session " + std::to_string(n) + " record " + std::to_string(r)];
    }
    EXPECT_LE(arrived, kRecords) << "session " << n << " repeated";
    if (arrived == kRecords) ++complete;
  }
  const nlohmann::json status = Status();
  const int skipped = status["sessionsSkipped"].get<int>();
  EXPECT_GE(complete + skipped, kSessions) << stopped.err;
  if (skipped > 0) {
    EXPECT_NE(stopped.err.find("could be read"), std::string::npos) << stopped.err;
  }
#ifndef _WIN32
  // Linux holds each file from the moment it appears; only a shipper kept
  // from running for longer than a file lives (50 ms here) misses one.
  EXPECT_GE(complete, kSessions * 9 / 10) << stopped.err;
#endif
  RecordProperty("complete", complete);
  RecordProperty("skipped", skipped);
}

// A session that rotation deletes sooner than a look every 250 ms would come
// is shipped all the same: the directory's change wakes the shipper (inotify;
// ReadDirectoryChangesW under Wine, where lgr.exe cannot hold the file).
TEST_F(ShipFleetTest, ASessionDeletedSoonerThanALookWouldComeIsShipped) {
  constexpr int kSessions = 10;
  constexpr auto kLife = std::chrono::milliseconds(150);
  fs::create_directories(sandbox_.logDirectory());
  const std::string root = sandbox_.registryRoot();
  ASSERT_EQ(sandbox_.Lgr({"counter", "Brief", "--root", root, "--set", "100"}).exitCode, 0);
  ChildProcess shipper(Ship({"--root", root}));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::vector<std::string> expected;
  for (int n = 0; n < kSessions; ++n) {
    const std::string text = "short-lived session " + std::to_string(n);
    expected.push_back(text);
    WriteWholeFile(sandbox_.SessionPath("Brief", n),
                   format::EncodeToString(std::string(kHeader) + text + "\n"));
    std::this_thread::sleep_for(kLife);
    fs::remove(sandbox_.SessionPath("Brief", n));
    // Apart, so that each meets an idle shipper.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  WaitUntil([&] { return Arrived(expected.back()); }, std::chrono::seconds(10));
  const ProcessResult stopped = shipper.Stop();
  std::map<std::string, int> counts = Counted(Texts(collector_.Messages()));
  for (const std::string& text : expected) EXPECT_EQ(counts[text], 1) << text << stopped.err;
}

// copytruncate: the file emptied from outside while the host keeps writing
// at its own position. The run of zero bytes before its next record is no
// record.
TEST_F(ShipFleetTest, ATruncatedFileShipsTheHostsNextRecordsAndNoZeroBytes) {
  std::vector<std::string> expected;
  for (const bool shipperSeesTheEmptyFile : {true, false}) {
    SCOPED_TRACE(shipperSeesTheEmptyFile ? "seen empty" : "host writes at once");
    const std::string name = shipperSeesTheEmptyFile ? "CutSeen" : "CutAtOnce";
    const std::string path = sandbox_.SessionPath(name, 0);
    fs::create_directories(sandbox_.logDirectory());
    WriteWholeFile(path,
                   format::EncodeToString(kHeader + name + " before 1\n" + name + " before 2\n"));
    ChildProcess shipper(Ship());
    ASSERT_TRUE(WaitUntil([&] { return Arrived(name + " before 2"); })) << shipper.output();

    const auto hostPosition = fs::file_size(path);
    fs::resize_file(path, 0);
    if (shipperSeesTheEmptyFile) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    {
      std::fstream host(path, std::ios::binary | std::ios::in | std::ios::out);
      host.seekp(static_cast<std::streamoff>(hostPosition));
      host << format::EncodeToString(name + " after 1\n" + name + " after 2\n");
    }
    ASSERT_TRUE(WaitUntil([&] { return Arrived(name + " after 2"); })) << shipper.output();
    const ProcessResult stopped = shipper.Stop();
    EXPECT_NE(stopped.err.find("truncated"), std::string::npos) << stopped.err;
    EXPECT_EQ(stopped.err.find("new session"), std::string::npos) << stopped.err;
    for (const char* text : {" before 1", " before 2", " after 1", " after 2"}) {
      expected.push_back(name + text);
    }
  }
  ExpectEachOnce(expected);
}

// A remount or a backup tool moves the log directory away for a moment: the
// cursors wait for it, and nothing is sent again.
TEST_F(ShipFleetTest, ALogDirectoryAwayForAMomentIsNotShippedAgain) {
  std::vector<std::string> expected;
  std::string input;
  for (int i = 0; i < 2000; ++i) {
    input += "kept " + std::to_string(i) + "\n";
    expected.push_back("kept " + std::to_string(i));
  }
  ASSERT_EQ(sandbox_.Demo("Away", input).exitCode, 0);
  ChildProcess shipper(Ship());
  ASSERT_TRUE(WaitUntil([&] { return Arrived("kept 1999"); })) << shipper.output();

  const std::string away = sandbox_.scratch().Join("Logger.away");
  ASSERT_TRUE(MoveFolder(sandbox_.logDirectory(), away));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_TRUE(MoveFolder(away, sandbox_.logDirectory()));
  ASSERT_EQ(sandbox_.Demo("Away", "after the move\n").exitCode, 0);
  ASSERT_TRUE(WaitUntil([&] { return Arrived("after the move"); })) << shipper.output();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  shipper.Stop();
  // A second run finds nothing new either.
  ASSERT_EQ(RunProcess(Ship({"--once"})).exitCode, 0);
  std::vector<std::string> texts = Texts(collector_.Messages());
  std::map<std::string, int> counts = Counted(texts);
  for (const std::string& text : expected) EXPECT_EQ(counts[text], 1) << text;
  EXPECT_EQ(counts["after the move"], 1);
}

// The status tells what the collector got: records sent, and where each
// file stands; --print-status shows it. A refused connection shows as a
// retry and the last error.
TEST_F(ShipFleetTest, TheStatusMatchesWhatTheCollectorGot) {
  ASSERT_EQ(sandbox_.Demo("Told", "one\ntwo\nthree\n").exitCode, 0);
  ASSERT_EQ(sandbox_.Demo("Other", "four\n").exitCode, 0);
  const ProcessResult ship = RunProcess(Ship({"--once", "--status", statusPath_}));
  ASSERT_EQ(ship.exitCode, 0) << ship.err;
  ASSERT_TRUE(collector_.WaitForMessages(6));
  const nlohmann::json status = Status();
  ASSERT_TRUE(status.is_object()) << ReadWholeFile(statusPath_).value_or("(none)");
  EXPECT_EQ(status["recordsSent"], collector_.Messages().size());
  EXPECT_EQ(status["batchesRetried"], 0);
  EXPECT_EQ(status["sessionsSkipped"], 0);
  EXPECT_TRUE(status["lastError"].is_null()) << status;
  for (const std::string name : {"Told", "Other"}) {
    const std::string path = sandbox_.SessionPath(name, 0);
    ASSERT_TRUE(status["files"].contains(path)) << status;
    EXPECT_EQ(status["files"][path]["offset"], fs::file_size(path));
    EXPECT_EQ(status["files"][path]["behind"], 0);
    EXPECT_EQ(status["files"][path]["session"], name);
  }
  const ProcessResult printed = RunProcess(Ship({"--print-status", "--status", statusPath_}));
  EXPECT_EQ(printed.exitCode, 0) << printed.err;
  EXPECT_EQ(nlohmann::json::parse(printed.out, nullptr, false), status);

  ASSERT_EQ(sandbox_.Demo("Told", "five\n").exitCode, 0);
  const std::vector<std::string> refused{
      "ship", sandbox_.hostDirectory(), "--state", statePath_, "--status", statusPath_,
      "--to", "tcp://127.0.0.1:1",      "--once"};
  EXPECT_EQ(RunProcess(sandbox_.LgrCommand(refused)).exitCode, 1);
  const nlohmann::json failed = Status();
  EXPECT_EQ(failed["batchesRetried"], 1) << failed;
  EXPECT_FALSE(failed["lastError"].is_null()) << failed;
  EXPECT_GT(failed["files"][sandbox_.SessionPath("Told", 1)]["behind"], 0) << failed;
}

// The state file is input like any other: a FIFO in its place, a directory,
// or cursors that claim more than a file can hold end lgr with a message.
TEST_F(ShipFleetTest, AHostileStateFileIsRefusedWithAMessage) {
  ASSERT_EQ(sandbox_.Demo("State", "x\n").exitCode, 0);
  const std::string cursorFor = "{\"version\":1,\"files\":{\"" + sandbox_.SessionPath("State", 0) +
                                "\":{\"offset\":5,\"prefixLength\":";
  const struct {
    const char* what;
    std::string content;
  } cases[] = {
      {"a huge prefixLength", cursorFor + "1000000000000,\"prefixHash\":\"0\"}}}"},
      {"prefixLength past the offset", cursorFor + "6,\"prefixHash\":\"0\"}}}"},
      {"not JSON", "{"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteWholeFile(statePath_, c.content);
    const ProcessResult ship = RunProcess(Ship({"--once"}));
    EXPECT_EQ(ship.exitCode, 1) << ship.err;
    EXPECT_NE(ship.err.find("not a state file"), std::string::npos) << ship.err;
  }
  fs::remove(statePath_);
  fs::create_directory(statePath_);
  const ProcessResult directory = RunProcess(Ship({"--once"}));
  EXPECT_EQ(directory.exitCode, 1) << directory.err;
  EXPECT_NE(directory.err.find("not a regular file"), std::string::npos) << directory.err;
}

}  // namespace
}  // namespace tools_test
