// Reading a session as the host writes it, and the sessions of its name that
// the host opens after it, until Ctrl-C: lgr follow and lgr cat -f.
#ifndef LOGGER_TOOLS_LGR_FOLLOW_FOLLOW_H_
#define LOGGER_TOOLS_LGR_FOLLOW_FOLLOW_H_

#include "tools/lgr/read/read_inputs.h"
#include "tools/lgr/tool_error.h"

namespace lgr {

ExitCode RunFollow(const ReadOptions& options);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_FOLLOW_FOLLOW_H_
