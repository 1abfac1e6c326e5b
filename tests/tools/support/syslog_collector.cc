#include "tests/tools/support/syslog_collector.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/tools/support/tool_runner.h"
#include "tests/tools/support/unix_program.h"

namespace tools_test {
namespace {

using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

constexpr auto kStep = std::chrono::milliseconds(20);

template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit) {
  for (auto waited = std::chrono::milliseconds(0); waited < limit; waited += kStep) {
    if (condition()) return true;
    std::this_thread::sleep_for(kStep);
  }
  return condition();
}

}  // namespace

SyslogCollector::~SyslogCollector() {
  if (running_) Stop();
}

std::string SyslogCollector::Unix(const std::string& name) const {
  return UnixPathOf(directory_.Join(name));
}

// Raw bytes are kept (no escaping of control characters), a message may be as
// long as a 64 KiB record, and the file holds exactly the fields compared.
void SyslogCollector::WriteConfiguration() const {
  const std::string port = std::to_string(port_);
  WriteWholeFile(directory_.Join("rsyslog.conf"),
                 "global(workDirectory=\"" + UnixPathOf(directory_.path()) +
                     "\" maxMessageSize=\"80k\" parser.escapeControlCharactersOnReceive=\"off\")\n"
                     "module(load=\"imtcp\")\n"
                     "input(type=\"imtcp\" address=\"127.0.0.1\" port=\"" +
                     port + "\" listenPortFileName=\"" + Unix("port") +
                     "\")\n"
                     "template(name=\"stored\" type=\"string\" string=\"%pri% %app-name% %procid% "
                     "%msgid% %structured-data% %msg%\\n\")\n"
                     "action(type=\"omfile\" file=\"" +
                     Unix("messages") + "\" template=\"stored\")\n");
}

bool SyslogCollector::Running() const {
  std::error_code error;
  return std::filesystem::exists(directory_.Join("rsyslogd.pid"), error);
}

bool SyslogCollector::Start() {
  WriteConfiguration();
  StartUnixProgram({kRsyslogd, "-f", Unix("rsyslog.conf"), "-i", Unix("rsyslogd.pid")});
  running_ = true;
  constexpr auto kLimit = std::chrono::seconds(20);
  if (port_ != 0) return WaitUntil([this] { return Running(); }, kLimit);
  const bool listening = WaitUntil(
      [this] {
        const auto port = ReadWholeFile(directory_.Join("port"));
        return port && !port->empty();
      },
      kLimit);
  if (listening) port_ = std::stoi(*ReadWholeFile(directory_.Join("port")));
  return listening;
}

void SyslogCollector::Stop() {
  running_ = false;
  const auto pid = ReadWholeFile(directory_.Join("rsyslogd.pid"));
  if (!pid || pid->empty()) return;
  const std::string number = std::to_string(std::stoi(*pid));
  StartUnixProgram({"/bin/kill", "-TERM", number});
  if (WaitUntil([this] { return !Running(); }, std::chrono::seconds(20))) return;
  StartUnixProgram({"/bin/kill", "-KILL", number});
  std::error_code ignored;
  std::filesystem::remove(directory_.Join("rsyslogd.pid"), ignored);
}

std::vector<std::string> SyslogCollector::Messages() const {
  return Lines(ReadWholeFile(directory_.Join("messages")).value_or(""));
}

bool SyslogCollector::WaitForMessages(std::size_t count) const {
  return WaitUntil([&] { return Messages().size() >= count; }, std::chrono::seconds(30));
}

bool SyslogCollector::WaitForMessage(const std::string& message) const {
  return WaitUntil(
      [&] {
        const std::vector<std::string> messages = Messages();
        return std::find(messages.begin(), messages.end(), message) != messages.end();
      },
      std::chrono::seconds(30));
}

}  // namespace tools_test
