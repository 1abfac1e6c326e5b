// A real rsyslogd from the system, run by a test on 127.0.0.1 with a
// configuration of its own, storing every message it receives in a file.
#ifndef LOGGER_TESTS_TOOLS_SUPPORT_SYSLOG_COLLECTOR_H_
#define LOGGER_TESTS_TOOLS_SUPPORT_SYSLOG_COLLECTOR_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scratch_directory.h"

namespace tools_test {

inline constexpr char kRsyslogd[] = "/usr/sbin/rsyslogd";

class SyslogCollector {
 public:
  SyslogCollector() = default;
  // A collector that takes connections from no sender on this machine: it
  // accepts each one and closes it without reading.
  struct RefusingEverySender {};
  explicit SyslogCollector(RefusingEverySender) : refusing_(true) {}
  // A collector that acknowledges what it took: RELP (imrelp), syslog over
  // TLS (imtcp with OpenSSL) or both. Its rules run unqueued, so a message is
  // in the file before it is acknowledged and a SIGKILL loses only what the
  // collector never answered.
  struct Listener {
    enum class Kind { kRelp, kTls, kRelpOverTls } kind = Kind::kRelp;
    // Linux paths of PEM files, for TLS: the CA that client certificates
    // must chain to, and the collector's own certificate and key.
    std::string ca, certificate, key;
    bool requireClientCertificate = false;
    // imtcp's TLS: "ossl" answers lgr's close_notify, "gtls" closes without.
    std::string tlsDriver = "ossl";
  };
  explicit SyslogCollector(Listener listener) : listener_(std::move(listener)) {}
  // A collector on a socket in its directory, as the system log's: a
  // datagram socket (imuxsock) or a stream socket (imptcp), both parsing
  // RFC 5424 rather than the traditional local format.
  struct LocalSocket {
    bool stream = false;
  };
  explicit SyslogCollector(LocalSocket local) : local_(local) {}
  // Stops the collector if it still runs.
  ~SyslogCollector();
  SyslogCollector(const SyslogCollector&) = delete;
  SyslogCollector& operator=(const SyslogCollector&) = delete;

  // The first start listens on a port that the system picks and waits until
  // it does; a start after Stop listens on the same port and waits only for
  // the process, as a collector coming back would. False after 20 s.
  bool Start();
  // SIGTERM, then waits up to 20 s until rsyslogd has written what it
  // received and ended (SIGKILL after that).
  void Stop();
  // SIGSTOP: rsyslogd reads nothing more, while the system still accepts
  // connections for it and takes what senders write.
  void Freeze();
  // Waits up to 30 s until a sender has written to the collector and shut
  // down its side, its bytes still unread.
  bool WaitForUnreadBatch() const;
  // SIGKILL: the collector dies with whatever it has not read.
  void Kill();

  // TLS URLs name "localhost", the name in the tests' certificates; a local
  // socket's is unix://PATH.
  std::string url() const;
  int port() const { return port_; }
  // One line per message: "PRI APP-NAME PROCID MSGID STRUCTURED-DATA MSG".
  std::vector<std::string> Messages() const;
  // Waits up to 30 s until at least count messages are stored.
  bool WaitForMessages(std::size_t count) const;
  // Waits up to 30 s until this message is stored.
  bool WaitForMessage(const std::string& message) const;

 private:
  std::string Unix(const std::string& name) const;
  void WriteConfiguration() const;
  std::string ListenerConfiguration() const;
  static int UnusedPort();
  bool Listening() const;
  bool Running() const;
  std::string Pid() const;
  // The state letter of /proc/PID/status ("T" stopped, "Z" dead); empty
  // when there is no such process.
  std::string ProcessState() const;
  void Signal(const std::string& name) const;

  testing_support::ScratchDirectory directory_;
  int port_ = 0;
  bool running_ = false;
  bool refusing_ = false;
  std::optional<Listener> listener_;
  std::optional<LocalSocket> local_;
};

}  // namespace tools_test

#endif  // LOGGER_TESTS_TOOLS_SUPPORT_SYSLOG_COLLECTOR_H_
