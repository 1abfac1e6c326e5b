// The commands of lgr, one file each in this folder; main.cc adds them in the
// order lgr --help lists them.
#ifndef LOGGER_TOOLS_LGR_COMMANDS_COMMANDS_H_
#define LOGGER_TOOLS_LGR_COMMANDS_COMMANDS_H_

#include <memory>

#include "tools/lgr/command.h"

namespace lgr {

std::unique_ptr<Command> MakeCatCommand();
std::unique_ptr<Command> MakeFollowCommand();
std::unique_ptr<Command> MakeListCommand();
std::unique_ptr<Command> MakeLevelCommand();
std::unique_ptr<Command> MakeCounterCommand();
std::unique_ptr<Command> MakeShipCommand();

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_COMMANDS_COMMANDS_H_
