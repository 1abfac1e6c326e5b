// One lgr command: what it adds to the command line and what it does when
// the command line names it. A command is added in one place, the table in
// main.cc; CommandSet runs whichever of its commands was parsed, so a command
// that is registered is also dispatched, and nothing else ever is.
#ifndef LOGGER_TOOLS_LGR_COMMAND_H_
#define LOGGER_TOOLS_LGR_COMMAND_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/lgr/tool_error.h"

namespace CLI {
class App;
}

namespace lgr {

class Command {
 public:
  virtual ~Command() = default;
  virtual const char* name() const = 0;
  // The line that lgr --help shows beside the name.
  virtual const char* description() const = 0;
  // Adds the command's arguments, options and help footer to its subcommand.
  virtual void Setup(CLI::App& command) = 0;
  // Runs the command once the command line is parsed. Throws ToolError.
  virtual ExitCode Run() = 0;
};

class CommandSet {
 public:
  // Makes command a subcommand of app, in the order added.
  void Add(CLI::App& app, std::unique_ptr<Command> command);
  // The names of the commands, in the order added.
  std::string Names() const;
  // Runs the command that app parsed; a command line that named none of
  // these commands is a usage error.
  ExitCode RunParsed() const;

 private:
  std::vector<std::pair<CLI::App*, std::unique_ptr<Command>>> commands_;
};

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_COMMAND_H_
