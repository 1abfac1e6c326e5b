// lgr ship: every record of the sessions in a log directory to a syslog
// collector (or standard output), at least once, resuming where it stopped.
#include <CLI/CLI.hpp>

#include "tools/lgr/commands/commands.h"
#include "tools/lgr/ship/ship.h"

namespace lgr {
namespace {

constexpr char kShipFooter[] =
    "Each record (one line) becomes one RFC 5424 message: APP-NAME and MSGID are the session\n"
    "name, PROCID its number, structured data [lgr@32473 session number file], MSG the line\n"
    "as the host wrote it, TIMESTAMP the time lgr read it. Over TCP a batch counts as sent once\n"
    "the collector has closed the connection after reading it to the end; the state file keeps\n"
    "the acknowledged offset of every session file, so a restart resends at most one batch.\n"
    "With --once, a NAME that has no session is status 3; without, lgr waits for it.\n"
    "Files go by the name and number lgr ls shows for them (a file name several names can\n"
    "make is resolved as it resolves it); a session's last line without a line feed goes\n"
    "once a newer session of that same name exists. A file that does not begin with a\n"
    "session header is not shipped (--any-file ships it); links, FIFOs and devices never.";

class ShipCommand final : public Command {
 public:
  const char* name() const override { return "ship"; }
  const char* description() const override {
    return "send every record of the sessions in a log directory to a syslog collector";
  }

  void Setup(CLI::App& command) override {
    ShipOptions& options = options_;
    command.add_option("DIR", options.directory, "the host's directory or its Logger folder")
        ->required();
    command.add_option("NAME", options.names, "only the sessions of these names");
    command.add_option("--to", options.to, "the collector: tcp://HOST:PORT or udp://HOST:PORT");
    command.add_flag("--json", options.json,
                     "one JSON object per record on standard output instead: file, session, "
                     "number, line, time, host");
    command.add_flag("--once", options.once,
                     "send what is there and stop; fail when the collector cannot take it");
    command.add_option("--state", options.state,
                       "the state file (default: lgr/ship-<hash>.json in the user's state "
                       "directory)");
    command.add_option("--facility", options.facility, "syslog facility, name or number")
        ->capture_default_str();
    command.add_option("--severity", options.severity, "syslog severity, name or number")
        ->capture_default_str();
    command
        .add_option("--batch", options.batchRecords,
                    "records per acknowledged batch, at most what a restart resends")
        ->capture_default_str()
        ->check(CLI::Range(std::size_t{1}, std::size_t{1000000}));
    command.add_option("--root", options.registryRoot,
                       "the host's registry root, whose counters tell which name a file is");
    command.add_flag("--any-file", options.anyFile,
                     "ship files that do not begin with a session header too");
    command.footer(std::string(kShipFooter) + "\n\n" + kExitStatusFooter);
  }

  ExitCode Run() override { return RunShip(options_); }

 private:
  ShipOptions options_;
};

}  // namespace

std::unique_ptr<Command> MakeShipCommand() { return std::make_unique<ShipCommand>(); }

}  // namespace lgr
