// What cat and follow are asked to read, and the session files that stands
// for.
#ifndef LOGGER_TOOLS_LGR_READ_READ_INPUTS_H_
#define LOGGER_TOOLS_LGR_READ_READ_INPUTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/lgr/read/record_output.h"
#include "tools/lgr/tool_error.h"

namespace lgr {

// cat and follow read FILE... or, as DIR NAME, one session of a log directory.
struct ReadOptions {
  std::vector<std::string> inputs;
  std::optional<std::int32_t> session;
  bool json = false;
  // follow: wait for a file or session that is not there yet.
  bool retry = false;
  // follow: start with the last N lines of the current session.
  std::optional<std::uint64_t> lastLines;
  // Where the store keeps the hosts' session counters, to tell whether a
  // file name can belong to two names in use.
  std::string registryRoot;
  // On a terminal too, the bytes unescaped.
  bool raw = false;
  // Decode a file that does not begin with a session header all the same.
  bool anyFile = false;
};

// Where the sessions of DIR NAME are looked up: the store under the default
// root and --root.
struct SessionLookup;
SessionLookup LookupFor(const ReadOptions& options);

// A file to read and the session it holds.
struct ResolvedInput {
  std::string path;
  SessionLabel label;
  // Found in a log directory (DIR NAME), not named by the user: opened
  // without following a link.
  bool inLogDirectory = false;
};

// The session as a file to read, labelled with the name it was chosen by.
struct SessionEntry;
ResolvedInput InputOf(const SessionEntry& session);

// The label of a FILE the user named: the name and number its directory's
// files resolve it to (session_resolver.h), as DIR NAME would give them.
SessionLabel LabelOfNamedFile(const std::string& path, const ReadOptions& options);

// Whether inputs name a log directory and a session name.
bool IsDirectoryAndName(const std::vector<std::string>& inputs);

// The files that inputs stand for: themselves, or the session that DIR NAME
// and --session select. Throws ToolError; kNotSessionFile for the session
// chosen by DIR NAME when it is not a session file (unless anyFile).
std::vector<ResolvedInput> ResolveInputs(const ReadOptions& options);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_READ_READ_INPUTS_H_
