// lgr ship: every record of the sessions in a log directory to a syslog
// collector (or standard output), at least once, resuming where it stopped.
#ifndef LOGGER_TOOLS_LGR_SHIP_SHIP_H_
#define LOGGER_TOOLS_LGR_SHIP_SHIP_H_

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/lgr/ship/tls_stream.h"
#include "tools/lgr/tool_error.h"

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
  std::string status;  // where the status goes; beside the state when empty
  bool printStatus = false;  // print the status a running shipper wrote, and stop
  // Whose counters tell which name a file is (besides the default root).
  std::string registryRoot;
  // Ship files that do not begin with a session header too.
  bool anyFile = false;
  TlsSettings tls;  // tls:// and relp+tls://
};

ExitCode RunShip(const ShipOptions& options);

// Where the state of these options lives when --state is not given.
std::filesystem::path DefaultStatePath(const ShipOptions& options);

// Where the status of these options goes when --status is not given: beside
// the state file.
std::filesystem::path StatusPathFor(const ShipOptions& options);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_SHIP_SHIP_H_
