// lgr ship: every record of the sessions in a log directory to a syslog
// collector (or standard output), at least once, resuming where it stopped.
#ifndef LOGGER_TOOLS_LGR_SHIP_COMMAND_H_
#define LOGGER_TOOLS_LGR_SHIP_COMMAND_H_

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/lgr/ship/tls_stream.h"
#include "tools/lgr/tool_error.h"

namespace CLI {
class App;
}

namespace lgr {

struct ShipOptions {
  std::string directory;
  std::vector<std::string> names;  // all names when empty
  std::string to;
  bool json = false;
  bool once = false;
  std::string state;  // the default path when empty
  std::string facility = "user";
  std::string severity = "info";
  std::size_t batchRecords = 4096;
  TlsSettings tls;  // tls:// and relp+tls://
};

ExitCode RunShip(const ShipOptions& options);

// Where the state of these options lives when --state is not given.
std::filesystem::path DefaultStatePath(const ShipOptions& options);

class ShipCommand {
 public:
  bool parsed() const;
  ExitCode Run() const { return RunShip(options_); }

 private:
  friend std::unique_ptr<ShipCommand> AddShipCommand(CLI::App& app);
  CLI::App* command_ = nullptr;
  ShipOptions options_;
};

// Registers the ship subcommand; the caller runs it when parsed().
std::unique_ptr<ShipCommand> AddShipCommand(CLI::App& app);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_SHIP_COMMAND_H_
