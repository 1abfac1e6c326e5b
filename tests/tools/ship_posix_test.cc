// lgr ship where only Linux can set the scene: a collector that reads
// slowly (a proxy in the test), and FIFOs and links planted where the state
// goes.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/tools/support/slow_proxy_posix.h"
#include "tests/tools/support/syslog_collector.h"
#include "tests/tools/support/tool_runner.h"
#include "tests/tools/support/unix_program.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

class ShipPosixTest : public testing::Test {
 protected:
  std::vector<std::string> Ship(const std::string& to, const std::vector<std::string>& extra) {
    std::vector<std::string> arguments{
        "ship", sandbox_.hostDirectory(), "--state", statePath_, "--to", to};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return sandbox_.LgrCommand(arguments);
  }

  ToolSandbox sandbox_;
  std::string statePath_ = sandbox_.scratch().Join("ship-state.json");
};

// A collector that reads 20 KB/s takes longer to drain a batch than any
// fixed wait allows: while it makes progress it is waited for, and every
// record arrives once.
TEST_F(ShipPosixTest, ACollectorThatReadsSlowlyStillGetsEveryRecordOnce) {
  ASSERT_TRUE(UnixFileExists(kRsyslogd)) << kRsyslogd << " is missing: install rsyslog";
  SyslogCollector collector;
  ASSERT_TRUE(collector.Start());
  SlowProxy slow(collector.port(), 20 * 1024);
  std::string input;
  constexpr int kRecords = 1500;
  for (int i = 0; i < kRecords; ++i) input += "slowly read record " + std::to_string(i) + "\n";
  ASSERT_EQ(sandbox_.Demo("Slow", input).exitCode, 0);  // about 320 KB as messages

  const ProcessResult ship = RunProcess(Ship(slow.url(), {"--once"}));
  EXPECT_EQ(ship.exitCode, 0) << ship.err;
  ASSERT_TRUE(collector.WaitForMessages(kRecords + 1));
  collector.Stop();
  std::map<std::string, int> copies;
  for (const std::string& message : collector.Messages()) ++copies[message];
  for (const auto& [message, count] : copies) EXPECT_EQ(count, 1) << message;
  EXPECT_EQ(collector.Messages().size(), kRecords + 1u);
}

// A local stream collector that closes without reading what came has taken
// nothing: the batch is not acknowledged, and nothing is counted as shipped.
TEST_F(ShipPosixTest, ALocalStreamCollectorThatClosesWithoutReadingAcknowledgesNothing) {
  ASSERT_EQ(sandbox_.Demo("Unread", "never read\n").exitCode, 0);
  const std::string path = sandbox_.scratch().Join("unread.socket");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listening, 0);
  ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listening, 4), 0);
  std::thread collector([listening] {
    const int connection = accept(listening, nullptr, nullptr);
    // Until the whole batch is in, so that the close finds it unread.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (connection >= 0) close(connection);
  });

  const ProcessResult ship = RunProcess(Ship("unix://" + path, {"--once"}));
  collector.join();
  close(listening);
  EXPECT_EQ(ship.exitCode, 1) << ship.err;
  // No state at all, or one whose every cursor is still at the start.
  const auto text = ReadWholeFile(statePath_);
  if (!text) return;
  const nlohmann::json state = nlohmann::json::parse(*text, nullptr, false);
  ASSERT_TRUE(state.is_object() && state.contains("files")) << *text;
  for (const auto& [file, cursor] : state["files"].items()) {
    EXPECT_EQ(cursor["offset"], 0) << file;
  }
}

TEST_F(ShipPosixTest, AStateFifoDoesNotBlockAndPlantedTemporaryLinksAreNotFollowed) {
  ASSERT_EQ(sandbox_.Demo("Planted", "x\n").exitCode, 0);
  ASSERT_EQ(mkfifo(statePath_.c_str(), 0600), 0);
  const ProcessResult fifo = RunProcess(Ship("tcp://127.0.0.1:1", {"--once"}));
  EXPECT_EQ(fifo.exitCode, 1) << fifo.err;
  EXPECT_NE(fifo.err.find("not a regular file"), std::string::npos) << fifo.err;
  fs::remove(statePath_);

  // Another user's link where the temporary file used to go.
  const std::string victim = sandbox_.scratch().Join("victim");
  WriteWholeFile(victim, "not lgr's\n");
  fs::create_symlink(victim, statePath_ + ".tmp");
  const std::vector<std::string> json{
      "ship", sandbox_.hostDirectory(), "--state", statePath_, "--json", "--once"};
  const ProcessResult shipped = RunProcess(sandbox_.LgrCommand(json));
  EXPECT_EQ(shipped.exitCode, 0) << shipped.err;
  EXPECT_EQ(ReadWholeFile(victim), "not lgr's\n");
  EXPECT_TRUE(nlohmann::json::parse(ReadWholeFile(statePath_).value_or("")).contains("files"));
  for (const auto& entry : fs::directory_iterator(sandbox_.scratch().path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.find(".tmp-") == std::string::npos) << "left behind: " << name;
  }
}

}  // namespace
}  // namespace tools_test
