/*
 * Writes an rsyslogd configuration into a scratch directory, runs the daemon on it and observes it
 * from outside. No process handle is available, so state is read from files: the pid file, the
 * port file, the stored messages and Linux's /proc. Start picks its readiness check by the kind of
 * input, and the port it settles on stays in port_ for later starts. Signals are sent by a
 * separate kill program, so Stop, Freeze and Kill poll until the effect shows.
 */
#include "tests/tools/support/syslog_collector.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "tests/tools/support/tool_runner.h"
#include "tests/tools/support/unix_program.h"

namespace tools_test {
namespace {

using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

constexpr auto kStep = std::chrono::milliseconds(20);

// Checks before the first sleep and once more at the limit, so a condition that turns true during
// the last step still counts. Only the sleeps are added up: 20 s means 1000 steps of 20 ms, plus
// whatever time the condition itself takes.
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
  // Stop and Kill both clear running_, so a collector that a test has ended itself is left alone
  // here.
  if (running_) Stop();
}

std::string SyslogCollector::Unix(const std::string& name) const {
  return UnixPathOf(directory_.Join(name));
}

// TCP, TLS and RELP URLs are of use only after Start, since port_ is 0 until then.
std::string SyslogCollector::url() const {
  if (local_) return "unix://" + Unix("log.socket");
  const std::string port = std::to_string(port_);
  if (!listener_) return "tcp://127.0.0.1:" + port;
  switch (listener_->kind) {
    case Listener::Kind::kRelp:
      return "relp://127.0.0.1:" + port;
    case Listener::Kind::kTls:
      return "tls://localhost:" + port;
    case Listener::Kind::kRelpOverTls:
      return "relp+tls://localhost:" + port;
  }
  return "";
}

// imtcp's TLS needs the files in global(); imrelp has them per input and no
// file to report its port, so its port is picked here.
std::string SyslogCollector::ListenerConfiguration() const {
  const Listener& listener = *listener_;
  const std::string port = std::to_string(port_);
  // On the first start the port is 0 here: the system picks one and imtcp writes it to the port
  // file, where Start reads it. Later starts pass the known number.
  if (listener.kind == Listener::Kind::kTls) {
    return "module(load=\"imtcp\" streamDriver.name=\"" + listener.tlsDriver +
           "\" streamDriver.mode=\"1\" "
           "streamDriver.authMode=\"" +
           std::string(listener.requireClientCertificate ? "x509/certvalid" : "anon") +
           "\")\n"
           "input(type=\"imtcp\" address=\"127.0.0.1\" port=\"" +
           port + "\" listenPortFileName=\"" + Unix("port") + "\")\n";
  }
  std::string input =
      "module(load=\"imrelp\" tls.tlslib=\"openssl\")\n"
      "input(type=\"imrelp\" address=\"127.0.0.1\" port=\"" +
      port + "\" maxDataSize=\"80k\"";
  if (listener.kind == Listener::Kind::kRelpOverTls) {
    input += " tls=\"on\" tls.cacert=\"" + listener.ca + "\" tls.mycert=\"" + listener.certificate +
             "\" tls.myprivkey=\"" + listener.key + "\"";
    if (listener.requireClientCertificate) input += " tls.authMode=\"certvalid\"";
  }
  return input + ")\n";
}

// Raw bytes are kept (no escaping of control characters), a message may be as
// long as a 64 KiB record, and the file holds exactly the fields compared.
void SyslogCollector::WriteConfiguration() const {
  const std::string port = std::to_string(port_);
  std::string global = "global(workDirectory=\"" + UnixPathOf(directory_.path()) +
                       "\" maxMessageSize=\"80k\" parser.escapeControlCharactersOnReceive=\"off\"";
  if (listener_ && listener_->kind == Listener::Kind::kTls) {
    global += " defaultNetstreamDriverCAFile=\"" + listener_->ca +
              "\" defaultNetstreamDriverCertFile=\"" + listener_->certificate +
              "\" defaultNetstreamDriverKeyFile=\"" + listener_->key + "\"";
  }
  global += ")\n";
  // The stream variant unlinks the socket path, so a file left by a killed collector does not
  // block the next start. The datagram variant leaves the system's own log socket alone and turns
  // rate limiting off, so that bursts are not dropped.
  const std::string local =
      local_ && local_->stream
          ? "module(load=\"imptcp\")\ninput(type=\"imptcp\" path=\"" + Unix("log.socket") +
                "\" unlink=\"on\")\n"
          : "module(load=\"imuxsock\" sysSock.use=\"off\")\ninput(type=\"imuxsock\" socket=\"" +
                Unix("log.socket") + "\" useSpecialParser=\"off\" rateLimit.interval=\"0\")\n";
  // A local socket takes precedence over a listener, and plain TCP is what remains when neither is
  // set.
  const std::string input = local_ ? local
                            : listener_
                                ? "main_queue(queue.type=\"Direct\")\n" + ListenerConfiguration()
                                : "module(load=\"imtcp\")\n"
                                  "input(type=\"imtcp\" address=\"127.0.0.1\" port=\"" +
                                      port + "\" listenPortFileName=\"" + Unix("port") + "\")\n";
  WriteWholeFile(directory_.Join("rsyslog.conf"),
                 global +
                     // Only a documentation address may send.
                     (refusing_ ? "$AllowedSender TCP, 192.0.2.1\n" : "") + input +
                     "template(name=\"stored\" type=\"string\" string=\"%pri% %app-name% %procid% "
                     "%msgid% %structured-data% %msg%\\n\")\n"
                     "action(type=\"omfile\" file=\"" +
                     Unix("messages") + "\" template=\"stored\")\n");
}

// rsyslogd writes this file when it starts and removes it when it ends in order. After SIGKILL it
// stays behind, which is why Kill deletes it.
bool SyslogCollector::Running() const {
  std::error_code error;
  return std::filesystem::exists(directory_.Join("rsyslogd.pid"), error);
}

bool SyslogCollector::Start() {
  const bool ownPort = listener_ && listener_->kind != Listener::Kind::kTls;
  // Picked once and then kept, so that a restarted collector is found at the same URL.
  if (ownPort && port_ == 0) port_ = UnusedPort();
  WriteConfiguration();
  StartUnixProgram({kRsyslogd, "-f", Unix("rsyslog.conf"), "-i", Unix("rsyslogd.pid")});
  // Set before the waits, so that the destructor also stops a collector that never became ready.
  running_ = true;
  constexpr auto kLimit = std::chrono::seconds(20);
  if (local_) {
    return WaitUntil([this] { return Running() && UnixFileExists(Unix("log.socket")); }, kLimit);
  }
  if (ownPort) return WaitUntil([this] { return Running() && Listening(); }, kLimit);
  // A port known from an earlier start is not probed; the pid file is enough.
  if (port_ != 0) return WaitUntil([this] { return Running(); }, kLimit);
  const bool listening = WaitUntil(
      [this] {
        const auto port = ReadWholeFile(directory_.Join("port"));
        // The file can exist before the number is in it, so an empty one means keep waiting.
        return port && !port->empty();
      },
      kLimit);
  if (listening) port_ = std::stoi(*ReadWholeFile(directory_.Join("port")));
  return listening;
}

namespace {

// The local ports of /proc/net/tcp's sockets in a state ("0A": listening),
// or in any state when state is empty.
std::set<int> LocalPorts(const std::string& wanted) {
  std::set<int> ports;
  std::istringstream table(ReadUnixFile("/proc/net/tcp").value_or(""));
  std::string slot, local, remote, state, line;
  // The first line holds the column titles.
  std::getline(table, line);
  while (table >> slot >> local >> remote >> state) {
    std::getline(table, line);
    const std::size_t colon = local.find(':');
    if (colon != std::string::npos && (wanted.empty() || state == wanted)) {
      // The port is the hexadecimal part after the colon: "0100007F:4E20" gives 20000.
      ports.insert(static_cast<int>(std::stoul(local.substr(colon + 1), nullptr, 16)));
    }
  }
  return ports;
}

}  // namespace

// Below the range the system takes outgoing ports from, and different for
// each collector, so that tests running side by side rarely meet.
int SyslogCollector::UnusedPort() {
  static unsigned made = 0;
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  // Sockets in every state count as used, not just listening ones.
  const std::set<int> used = LocalPorts("");
  for (unsigned step = 0;; ++step) {
    // Gives 20000 to 31999. With stamp / 1000 = 5000000, made = 1 and step = 0, 5007919 % 12000 =
    // 3919, so the port is 23919. Both made and step grow with each try, so a used port leads to
    // another candidate.
    const int port = 20000 + static_cast<int>((stamp / 1000 + (++made) * 7919 + step) % 12000);
    if (!used.count(port)) return port;
  }
}

bool SyslogCollector::Listening() const { return LocalPorts("0A").count(port_) > 0; }

std::string SyslogCollector::Pid() const {
  const auto pid = ReadWholeFile(directory_.Join("rsyslogd.pid"));
  // The round trip through a number drops the line feed: "4711\n" becomes "4711". A missing or
  // empty file gives an empty string, on which Signal does nothing.
  return pid && !pid->empty() ? std::to_string(std::stoi(*pid)) : "";
}

void SyslogCollector::Signal(const std::string& name) const {
  const std::string pid = Pid();
  if (!pid.empty()) StartUnixProgram({"/bin/kill", "-" + name, pid});
}

void SyslogCollector::Stop() {
  running_ = false;
  Signal("TERM");
  // The pid file disappears at the end of an orderly shutdown, so its absence shows that the
  // daemon has finished.
  if (WaitUntil([this] { return !Running(); }, std::chrono::seconds(20))) return;
  Kill();
}

std::string SyslogCollector::ProcessState() const {
  const std::string status = ReadUnixFile("/proc/" + Pid() + "/status").value_or("");
  const std::size_t state = status.find("State:\t");
  // "State:\t" is 7 characters long, and the letter follows it: "State:\tS (sleeping)" gives "S".
  return state == std::string::npos ? "" : status.substr(state + 7, 1);
}

void SyslogCollector::Freeze() {
  Signal("STOP");
  // kill may not have run yet when Signal returns; without this wait the daemon could still read
  // what a test sends next.
  WaitUntil([this] { return ProcessState() == "T"; }, std::chrono::seconds(20));
}

// /proc/net/tcp: "sl local rem st tx_queue:rx_queue ...", addresses and
// numbers in hexadecimal; CLOSE_WAIT (08) is a connection whose peer has
// shut down its side.
bool SyslogCollector::WaitForUnreadBatch() const {
  char localEnd[16];
  std::snprintf(localEnd, sizeof localEnd, "0100007F:%04X", port_);
  const auto unreadAfterEnd = [&] {
    std::istringstream table(ReadUnixFile("/proc/net/tcp").value_or(""));
    std::string slot, local, remote, state, queues, line;
    // The title line needs no skipping here, as its second word never equals localEnd.
    while (table >> slot >> local >> remote >> state >> queues) {
      std::getline(table, line);
      const std::size_t colon = queues.find(':');
      if (local == localEnd && state == "08" && colon != std::string::npos &&
          std::stoul(queues.substr(colon + 1), nullptr, 16) > 0) {
        return true;
      }
    }
    return false;
  };
  return WaitUntil(unreadAfterEnd, std::chrono::seconds(30));
}

void SyslogCollector::Kill() {
  running_ = false;
  Signal("KILL");
  // kill runs on its own; the next start needs the port free. A dead process
  // that nobody has reaped yet holds no socket.
  const auto gone = [this] {
    const std::string state = ProcessState();
    return state.empty() || state == "Z";
  };
  // This must come before the pid file is removed, because ProcessState finds the process through
  // that file.
  WaitUntil(gone, std::chrono::seconds(20));
  std::error_code ignored;
  // A leftover file would make Running() true at once on the next start, before the new daemon is
  // up.
  std::filesystem::remove(directory_.Join("rsyslogd.pid"), ignored);
}

std::vector<std::string> SyslogCollector::Messages() const {
  // The whole file is read again on each call, so the waits below see new lines; a file not yet
  // created counts as no messages.
  return Lines(ReadWholeFile(directory_.Join("messages")).value_or(""));
}

bool SyslogCollector::WaitForMessages(std::size_t count) const {
  return WaitUntil([&] { return Messages().size() >= count; }, std::chrono::seconds(30));
}

bool SyslogCollector::WaitForMessage(const std::string& message) const {
  return WaitUntil(
      [&] {
        const std::vector<std::string> messages = Messages();
        // The stored line must match in full, with its priority and the other header fields, not
        // just the message text.
        return std::find(messages.begin(), messages.end(), message) != messages.end();
      },
      std::chrono::seconds(30));
}

}  // namespace tools_test
