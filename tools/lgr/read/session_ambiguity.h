// A session file whose name two session names can produce ("Full20.lgr" is
// "Full" 20 and "Full2" 0). The file cannot tell which host wrote it; the
// settings store can tell that both names are in use, and then the reader
// is told rather than left to trust a silent choice.
#ifndef LOGGER_TOOLS_LGR_READ_SESSION_AMBIGUITY_H_
#define LOGGER_TOOLS_LGR_READ_SESSION_AMBIGUITY_H_

#include <string>

#include "tools/lgr/read/log_directory.h"

namespace lgr {

// The warning for session, chosen as a session of its sessionName, when the
// store under registryRoot has keys for that name and for another name the
// file could belong to; empty otherwise.
std::string AmbiguityWarning(const SessionEntry& session, const std::string& registryRoot);

// Writes the warning, if any, to standard error.
void WarnIfAmbiguous(const SessionEntry& session, const std::string& registryRoot);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_READ_SESSION_AMBIGUITY_H_
