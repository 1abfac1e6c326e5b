// lgr ship over RELP, syslog over TLS and RELP over TLS against a real
// rsyslogd on 127.0.0.1, with certificates made for each test: every record
// arrives once; a collector killed mid-stream loses nothing and gets again
// only what it had not acknowledged; a certificate that does not verify is
// refused; a collector that asks for a client certificate is served.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "format/encoding.h"
#include "format/session_file.h"
#include "tests/tools/support/syslog_collector.h"
#include "tests/tools/support/tool_runner.h"
#include "tests/tools/support/unix_program.h"
#include "tools/lgr/ship/syslog_message.h"

namespace tools_test {
namespace {

using Kind = SyslogCollector::Listener::Kind;

constexpr char kOpenSsl[] = "/usr/bin/openssl";
// lgr's window of unacknowledged RELP messages.
constexpr int kRelpWindow = 1024;
constexpr std::size_t kLongStream = 150000;

// A CA, the collector's certificate for localhost, one for another name,
// and a client certificate, made by the openssl program.
class Certificates {
 public:
  Certificates() {
    // The script is written to a file of the test's own, so nothing in it
    // comes from outside; the directory is quoted for the shell.
    const std::string dir = UnixPathOf(directory_.path());
    const std::string script =
        "set -e\ncd '" + dir +
        "'\n"
        "o=" +
        kOpenSsl +
        "\n"
        "$o req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
        "-subj '/CN=lgr test CA' 2>/dev/null\n"
        "make() {\n"
        "  $o req -newkey rsa:2048 -nodes -keyout $1.key -out $1.csr -subj \"/CN=$2\" "
        "2>/dev/null\n"
        "  printf 'subjectAltName=%s\\nextendedKeyUsage=%s\\n' \"$3\" \"$4\" > $1.ext\n"
        "  $o x509 -req -in $1.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out $1.pem "
        "-days 2 -extfile $1.ext 2>/dev/null\n"
        "}\n"
        "make collector localhost DNS:localhost serverAuth\n"
        "make other other.example DNS:other.example serverAuth\n"
        "make client lgr-client DNS:lgr-client clientAuth\n"
        "touch done\n";
    testing_support::WriteWholeFile(directory_.Join("make.sh"), script);
    StartUnixProgram({"/bin/sh", dir + "/make.sh"});
    for (int step = 0; step < 1500 && !UnixFileExists(dir + "/done"); ++step) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    made_ = UnixFileExists(dir + "/done");
  }
  bool made() const { return made_; }
  // In this platform's form, for lgr.
  std::string Path(const std::string& name) const { return directory_.Join(name); }
  // Linux paths, for rsyslogd.
  SyslogCollector::Listener Listener(Kind kind, const std::string& certificate = "collector",
                                     bool requireClientCertificate = false) const {
    return {kind, Unix("ca.pem"), Unix(certificate + ".pem"), Unix(certificate + ".key"),
            requireClientCertificate};
  }

 private:
  std::string Unix(const std::string& name) const { return UnixPathOf(directory_.Join(name)); }
  testing_support::ScratchDirectory directory_;
  bool made_ = false;
};

const char* Name(Kind kind) {
  switch (kind) {
    case Kind::kRelp:
      return "relp";
    case Kind::kTls:
      return "tls";
    case Kind::kRelpOverTls:
      return "relp+tls";
  }
  return "";
}

class ShipAcknowledgedTest : public testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (!CanStartUnixPrograms()) GTEST_SKIP() << "no Linux programs to start from here";
    ASSERT_TRUE(UnixFileExists(kRsyslogd)) << kRsyslogd << " is missing: install rsyslog";
    ASSERT_TRUE(UnixFileExists("/usr/lib/x86_64-linux-gnu/rsyslog/imrelp.so"))
        << "install rsyslog-relp";
    ASSERT_TRUE(UnixFileExists(kOpenSsl)) << "install openssl";
    ASSERT_TRUE(certificates_.made());
  }

  void WriteSession(const std::string& name, const std::string& input) {
    const ProcessResult demo = sandbox_.Demo(name, input);
    ASSERT_EQ(demo.exitCode, 0) << demo.err;
  }

  bool Tls(Kind kind) const { return kind != Kind::kRelp; }

  std::vector<std::string> ShipCommand(const SyslogCollector& collector, Kind kind,
                                       const std::vector<std::string>& extra) const {
    std::vector<std::string> arguments{"ship", sandbox_.hostDirectory(), "--state", statePath_,
                                       "--to", collector.url()};
    if (Tls(kind)) {
      arguments.insert(arguments.end(), {"--ca", certificates_.Path("ca.pem")});
    }
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return sandbox_.LgrCommand(arguments);
  }

  // What the collector stores for every record, in the order lgr ships them.
  std::vector<std::string> ExpectedMessages() {
    std::vector<std::string> expected;
    std::map<std::pair<std::string, std::int32_t>, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(sandbox_.logDirectory())) {
      const auto parsed = format::ParseSessionFileName(entry.path().filename().string());
      if (parsed) files[{parsed->sessionName, parsed->number}] = entry.path().string();
    }
    for (const auto& [session, path] : files) {
      const ProcessResult cat = sandbox_.Lgr({"cat", path});
      EXPECT_EQ(cat.exitCode, 0) << cat.err;
      const std::string number = std::to_string(session.second);
      const std::string data = "[lgr@32473 session=\"" + lgr::ParamValue(session.first) +
                               "\" number=\"" + number + "\" file=\"" + lgr::ParamValue(path) +
                               "\"]";
      for (const std::string& line : Lines(cat.out)) {
        expected.push_back("14 " + lgr::HeaderField(session.first, lgr::kAppNameLimit) + " " +
                           number + " " + lgr::HeaderField(session.first, lgr::kMessageIdLimit) +
                           " " + data + " " + line);
      }
    }
    return expected;
  }

  std::string State() const { return testing_support::ReadWholeFile(statePath_).value_or(""); }

  Certificates certificates_;
  ToolSandbox sandbox_;
  std::string statePath_ = sandbox_.scratch().Join("ship-state.json");
};

// Appends stored (encoded) bytes to a session file, as its host goes on
// writing.
void AppendStored(const std::string& path, const std::string& stored) {
  std::ofstream file(path, std::ios::binary | std::ios::app);
  file << stored;
  ASSERT_TRUE(file.flush()) << path;
}

TEST_P(ShipAcknowledgedTest, EveryRecordArrivesOnce) {
  const Kind kind = GetParam();
  std::string many;
  for (int i = 0; i < 3000; ++i) many += "record " + std::to_string(i) + "\n";
  WriteSession("Many", many);
  WriteSession("Odd ]x", "quote \" bracket ] back \\ slash\n\x01 and \xe9t\xe9\n");
  SyslogCollector collector(certificates_.Listener(kind));
  ASSERT_TRUE(collector.Start());

  // Batches smaller than a RELP window and larger: both end acknowledged.
  const ProcessResult ship = RunProcess(ShipCommand(collector, kind, {"--once", "--batch", "700"}));
  ASSERT_EQ(ship.exitCode, 0) << ship.err;
  EXPECT_EQ(ship.err, "");
  const std::vector<std::string> expected = ExpectedMessages();
  ASSERT_EQ(expected.size(), 3004u);
  ASSERT_TRUE(collector.WaitForMessages(expected.size()));
  const ProcessResult again = RunProcess(ShipCommand(collector, kind, {"--once"}));
  EXPECT_EQ(again.exitCode, 0) << again.err;
  collector.Stop();
  EXPECT_EQ(collector.Messages(), expected);
}

// The collector dies with SIGKILL while messages are in flight and comes back
// on the same port: the shipper reconnects and sends again only what was not
// acknowledged, since the collector stores each message before answering it.
TEST_P(ShipAcknowledgedTest, CollectorKilledMidStreamLosesNothing) {
  const Kind kind = GetParam();
  // Over TLS each batch has a connection of its own; small ones keep the
  // stream going long enough to be cut.
  const std::size_t kBatch = kind == Kind::kTls ? 100 : 2000;
  const std::size_t records = kind == Kind::kTls ? 20000 : 60000;
  // The host goes on writing after the collector died, so the stream cannot
  // have ended before, however fast or slow the machine is.
  const std::size_t writtenBeforeKill = records / 2;
  std::string stream;
  for (std::size_t i = 0; i < writtenBeforeKill; ++i) {
    stream += "stream record " + std::to_string(i) + "\n";
  }
  WriteSession("Stream", stream);
  SyslogCollector collector(certificates_.Listener(kind));
  ASSERT_TRUE(collector.Start());
  ChildProcess shipper(ShipCommand(collector, kind, {"--batch", std::to_string(kBatch)}));
  ASSERT_TRUE(collector.WaitForMessages(1000));
  collector.Kill();
  const std::vector<std::string> beforeKill = collector.Messages();
  std::string rest;
  for (std::size_t i = writtenBeforeKill; i < records; ++i) {
    rest += "stream record " + std::to_string(i) + "\n";
  }
  AppendStored(sandbox_.SessionPath("Stream", 0), format::EncodeToString(rest));
  ASSERT_TRUE(collector.Start());
  const std::vector<std::string> expected = ExpectedMessages();
  ASSERT_TRUE(collector.WaitForMessage(expected.back()));
  const ProcessResult stopped = shipper.Stop();
  EXPECT_NE(stopped.err.find("trying again"), std::string::npos) << stopped.err;
  collector.Stop();

  const std::vector<std::string> stored = collector.Messages();
  std::map<std::string, int> copies;
  for (const std::string& message : stored) ++copies[message];
  int repeated = 0;
  for (const std::string& message : expected) {
    ASSERT_GE(copies[message], 1) << "lost: " << message;
    repeated += copies[message] - 1;
  }
  ASSERT_EQ(copies.size(), expected.size());
  // What came twice had reached the collector just before it died: among
  // the last messages it stored, no more than were in flight.
  const std::size_t inFlight = kind == Kind::kTls ? kBatch : kRelpWindow;
  EXPECT_LE(static_cast<std::size_t>(repeated), inFlight);
  for (std::size_t i = 0; i + inFlight < beforeKill.size(); ++i) {
    EXPECT_EQ(copies[beforeKill[i]], 1) << "acknowledged and sent again: " << beforeKill[i];
  }
  RecordProperty("repeated", repeated);
}

// With --once lgr gives up at the first failure, and keeps the cursor after
// the last record acknowledged, within its batch: the next run sends only
// what the collector did not answer.
TEST_P(ShipAcknowledgedTest, GivingUpKeepsWhatWasAcknowledged) {
  const Kind kind = GetParam();
  if (kind == Kind::kTls) GTEST_SKIP() << "syslog over TLS acknowledges whole batches only";
  std::string stream;
  for (std::size_t i = 0; i < kLongStream; ++i) {
    stream += "stream record " + std::to_string(i) + "\n";
  }
  WriteSession("Stream", stream);
  SyslogCollector collector(certificates_.Listener(kind));
  ASSERT_TRUE(collector.Start());
  // One batch for the whole stream: only the cursor within it can move.
  ChildProcess shipper(ShipCommand(collector, kind, {"--once", "--batch", "100000"}));
  ASSERT_TRUE(collector.WaitForMessages(1000));
  collector.Kill();
  const std::size_t beforeKill = collector.Messages().size();
  const ProcessResult failed = shipper.Wait();
  // A machine slow enough (the sanitizer builds) ships the whole stream
  // before the collector's file shows its first messages: nothing was cut.
  if (beforeKill == kLongStream + 1) GTEST_SKIP() << "the stream ended before the collector died";
  EXPECT_EQ(failed.exitCode, 1) << failed.err;
  const nlohmann::json files = nlohmann::json::parse(State())["files"];
  const std::string file = sandbox_.SessionPath("Stream", 0);
  ASSERT_TRUE(files.contains(file)) << files;
  EXPECT_GT(files[file]["offset"].get<std::uint64_t>(), 0u);

  ASSERT_TRUE(collector.Start());
  const ProcessResult rest = RunProcess(ShipCommand(collector, kind, {"--once"}));
  EXPECT_EQ(rest.exitCode, 0) << rest.err;
  const std::vector<std::string> expected = ExpectedMessages();
  ASSERT_TRUE(collector.WaitForMessage(expected.back()));
  collector.Stop();
  const std::vector<std::string> stored = collector.Messages();
  std::map<std::string, int> copies;
  for (const std::string& message : stored) ++copies[message];
  for (const std::string& message : expected) ASSERT_GE(copies[message], 1) << "lost: " << message;
  EXPECT_LE(stored.size(), expected.size() + kRelpWindow);
}

INSTANTIATE_TEST_SUITE_P(Transports, ShipAcknowledgedTest,
                         testing::Values(Kind::kRelp, Kind::kTls, Kind::kRelpOverTls),
                         [](const testing::TestParamInfo<Kind>& info) {
                           std::string name = Name(info.param);
                           return name == "relp+tls" ? std::string("RelpOverTls")
                                  : name == "tls"    ? "Tls"
                                                     : "Relp";
                         });

class ShipCertificateTest : public ShipAcknowledgedTest {};

// rsyslog's GnuTLS driver closes without a close_notify of its own: its
// orderly end, after lgr's close_notify, acknowledges the batch as over TCP
// where the system can tell that end from a reset.
TEST_F(ShipCertificateTest, ACollectorThatClosesWithoutCloseNotifyAcknowledgesByItsEnd) {
  ASSERT_TRUE(UnixFileExists("/usr/lib/x86_64-linux-gnu/rsyslog/lmnsd_gtls.so"))
      << "install rsyslog-gnutls";
  std::string many;
  for (int i = 0; i < 3000; ++i) many += "record " + std::to_string(i) + "\n";
  WriteSession("Gnu", many);
  SyslogCollector::Listener listener = certificates_.Listener(Kind::kTls);
  listener.tlsDriver = "gtls";
  SyslogCollector collector(listener);
  ASSERT_TRUE(collector.Start());
  const ProcessResult ship =
      RunProcess(ShipCommand(collector, Kind::kTls, {"--once", "--batch", "700"}));
#ifdef _WIN32
  // lgr.exe cannot tell such an end from a reset, so it takes it for none.
  EXPECT_EQ(ship.exitCode, 1) << ship.err;
  EXPECT_NE(ship.err.find("without answering lgr's close_notify"), std::string::npos) << ship.err;
  EXPECT_EQ(State().find("Gnu0"), std::string::npos) << State();
  return;
#endif
  ASSERT_EQ(ship.exitCode, 0) << ship.err;
  const std::vector<std::string> expected = ExpectedMessages();
  ASSERT_TRUE(collector.WaitForMessages(expected.size()));
  collector.Stop();
  EXPECT_EQ(collector.Messages(), expected);
}

// Refused before a record is sent, whatever the transport: exit 1 with
// --once, the reason on stderr, no cursor moved, nothing stored.
TEST_F(ShipCertificateTest, CertificatesThatDoNotVerifyAreRefused) {
  WriteSession("Secret", "never in clear text\n");
  const struct {
    Kind kind;
    std::string certificate;
    std::vector<std::string> options;
    const char* reason;
  } cases[] = {
      {Kind::kTls, "other", {"--ca", certificates_.Path("ca.pem")}, "not trusted"},
      {Kind::kRelpOverTls, "other", {"--ca", certificates_.Path("ca.pem")}, "not trusted"},
      // The system's store knows nothing of the tests' CA.
      {Kind::kTls, "collector", {}, "not trusted"},
      {Kind::kRelpOverTls, "collector", {}, "not trusted"},
      // A CA that is not the collector's.
      {Kind::kTls, "collector", {"--ca", certificates_.Path("client.pem")}, "not trusted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(Name(c.kind)) + " " + c.certificate + " " +
                 testing::PrintToString(c.options));
    SyslogCollector collector(certificates_.Listener(c.kind, c.certificate));
    ASSERT_TRUE(collector.Start());
    std::vector<std::string> arguments{"ship", sandbox_.hostDirectory(), "--state", statePath_,
                                       "--to", collector.url(),          "--once"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ProcessResult ship = RunProcess(sandbox_.LgrCommand(arguments));
    EXPECT_EQ(ship.exitCode, 1) << ship.err;
    EXPECT_NE(ship.err.find(c.reason), std::string::npos) << ship.err;
    EXPECT_EQ(State().find("Secret0"), std::string::npos) << State();
    collector.Stop();
    EXPECT_TRUE(collector.Messages().empty());
  }
  // Asked for in so many words, any certificate is taken.
  SyslogCollector collector(certificates_.Listener(Kind::kTls, "other"));
  ASSERT_TRUE(collector.Start());
  const ProcessResult insecure = RunProcess(
      sandbox_.LgrCommand({"ship", sandbox_.hostDirectory(), "--state", statePath_, "--to",
                           collector.url(), "--once", "--insecure-skip-verify"}));
  EXPECT_EQ(insecure.exitCode, 0) << insecure.err;
  ASSERT_TRUE(collector.WaitForMessages(2));
}

TEST_F(ShipCertificateTest, ACollectorThatAsksForAClientCertificateIsServed) {
  WriteSession("Client", "with a certificate\n");
  for (const Kind kind : {Kind::kTls, Kind::kRelpOverTls}) {
    SCOPED_TRACE(Name(kind));
    std::filesystem::remove(statePath_);
    SyslogCollector collector(certificates_.Listener(kind, "collector", true));
    ASSERT_TRUE(collector.Start());
    const ProcessResult without = RunProcess(ShipCommand(collector, kind, {"--once"}));
    EXPECT_EQ(without.exitCode, 1) << without.err;
    const ProcessResult with =
        RunProcess(ShipCommand(collector, kind,
                               {"--once", "--cert", certificates_.Path("client.pem"), "--key",
                                certificates_.Path("client.key")}));
    EXPECT_EQ(with.exitCode, 0) << with.err;
    const std::vector<std::string> expected = ExpectedMessages();
    ASSERT_TRUE(collector.WaitForMessages(expected.size()));
    collector.Stop();
    EXPECT_EQ(collector.Messages(), expected);
  }
}

}  // namespace
}  // namespace tools_test
