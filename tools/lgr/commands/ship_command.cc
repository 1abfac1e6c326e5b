// lgr ship: every record of the sessions in a log directory to a syslog
// collector (or standard output), at least once, resuming where it stopped.
#include <CLI/CLI.hpp>

#include "tools/lgr/commands/commands.h"
#include "tools/lgr/ship/ship.h"

namespace lgr {
namespace {

// The adjacent literals join into one string, so each help line needs its own \n. The promise of
// at most one batch sent again is the one the --batch help makes, so the two texts must change
// together.
constexpr char kShipFooter[] =
    "Each record (one line) becomes one RFC 5424 message: APP-NAME and MSGID are the session\n"
    "name, PROCID its number, structured data [lgr@32473 session number file], MSG the line\n"
    "as the host wrote it, TIMESTAMP the time lgr read it. Over TCP and TLS a batch counts as\n"
    "sent once the collector has closed the connection after reading it to the end (over TLS:\n"
    "answered lgr's close_notify); over RELP each message once the collector answered it, on one\n"
    "connection. Over UDP and a local datagram socket a batch counts as sent once the system\n"
    "took every datagram; a local stream socket gets each message ended by a line feed and\n"
    "acknowledges as TCP does. A message longer than a datagram holds is cut, with a warning.\n"
    "The state file keeps the acknowledged offset of every session file, so a\n"
    "restart resends at most one batch.\n"
    "With --once, a NAME that has no session is status 3; without, lgr waits for it, and for\n"
    "DIR and its Logger folder to appear.\n"
    "Files go by the name and number lgr ls shows for them (a file name several names can\n"
    "make is resolved as it resolves it); a session's last line without a line feed goes\n"
    "once a newer session of that same name exists. A file that does not begin with a\n"
    "session header is not shipped (--any-file ships it); links, FIFOs and devices never.";

// Holds the options between the two steps of a command: Setup ties each field of options_ to the
// command line, parsing fills them in, and Run hands the whole set to RunShip.
class ShipCommand final : public Command {
 public:
  const char* name() const override { return "ship"; }
  const char* description() const override {
    return "send every record of the sessions in a log directory to a syslog collector";
  }

  void Setup(CLI::App& command) override {
    // A reference, not a copy: the parser keeps references to these fields and writes to them
    // after Setup has returned. Bound to a local copy, they would dangle and Run would see only
    // the defaults.
    ShipOptions& options = options_;
    // Positional arguments are filled in the order they are added, so DIR has to come before NAME:
    // in "ship logs app", logs is the directory and app a session name.
    command.add_option("DIR", options.directory, "the host's directory or its Logger folder")
        ->required();
    command.add_option("NAME", options.names, "only the sessions of these names");
    command.add_option("--to", options.to,
                       "the collector: tcp://, udp://, relp://, tls:// or relp+tls://HOST:PORT, "
                       "or unix://PATH, the system log's socket (unix:///dev/log)");
    // No option here is declared to need or exclude another, so a combination such as --json with
    // --to passes the parser and reaches RunShip as given.
    command.add_flag("--json", options.json,
                     "one JSON object per record on standard output instead: file, session, "
                     "number, line, time, host");
    command.add_flag("--once", options.once,
                     "send what is there and stop; fail when the collector cannot take it");
    // The default is described in words, as are those of --status and --ca, and no value is
    // captured for the help.
    command.add_option("--state", options.state,
                       "the state file (default: lgr/ship-<hash>.json in the user's state "
                       "directory)");
    command.add_option("--status", options.status,
                       "where the status goes, a JSON document renewed every few seconds "
                       "(default: the state file's path with .status added)");
    command.add_flag("--print-status", options.printStatus,
                     "print the status that the shipper of these options wrote, and stop");
    // capture_default_str copies the field's value at this moment into the help, so a default has
    // to be in ShipOptions before Setup runs.
    command.add_option("--facility", options.facility, "syslog facility, name or number")
        ->capture_default_str();
    command.add_option("--severity", options.severity, "syslog severity, name or number")
        ->capture_default_str();
    // The range includes both ends: 1 and 1000000 pass, while 0 and 1000001 are refused during
    // parsing, before Run. The braces give both bounds the type std::size_t, which Range needs to
    // deduce one type.
    command
        .add_option("--batch", options.batchRecords,
                    "records per acknowledged batch, at most what a restart resends")
        ->capture_default_str()
        ->check(CLI::Range(std::size_t{1}, std::size_t{1000000}));
    command.add_option("--root", options.registryRoot,
                       "the host's registry root, whose counters tell which name a file is");
    command.add_flag("--any-file", options.anyFile,
                     "ship files that do not begin with a session header too");
    // This and the next three options fill the nested options.tls.
    command.add_option("--ca", options.tls.caFile,
                       "tls, relp+tls: the CA certificates (PEM) that the collector's "
                       "certificate must chain to (default: the system's)");
    command.add_option("--cert", options.tls.certFile,
                       "tls, relp+tls: a client certificate (PEM) for collectors that ask for one");
    command.add_option("--key", options.tls.keyFile, "the private key (PEM) of --cert");
    command.add_flag("--insecure-skip-verify", options.tls.insecureSkipVerify,
                     "tls, relp+tls: accept any certificate and name; encrypted, but to whoever "
                     "answers");
    // The first operand is made a std::string because two character arrays cannot be joined with
    // +. kShipFooter ends without a line feed, so the two added here leave one blank line before
    // the exit statuses.
    command.footer(std::string(kShipFooter) + "\n\n" + kExitStatusFooter);
  }

  // Valid only after parsing has filled options_. RunShip's exit code is passed on unchanged.
  ExitCode Run() override { return RunShip(options_); }

 private:
  ShipOptions options_;
};

}  // namespace

std::unique_ptr<Command> MakeShipCommand() { return std::make_unique<ShipCommand>(); }

}  // namespace lgr
