/*
 * Turns the inputs of a command into files to read, each with a session label. ResolveInputs first
 * asks IsDirectoryAndName: a directory and a name become the one session SelectSession picks,
 * while other inputs are taken as files in the order given. Both ways use the counters of
 * LookupFor, so that a file gets the same label whichever way it was named.
 */
#include "tools/lgr/read/read_inputs.h"

#include <filesystem>
#include <system_error>

#include "tools/lgr/read/input_file.h"
#include "tools/lgr/read/log_directory.h"
#include "tools/lgr/read/session_header.h"

namespace lgr {

SessionLookup LookupFor(const ReadOptions& options) {
  return SessionLookup{RegistryRootsToLookAt(options.registryRoot), true};
}

ResolvedInput InputOf(const SessionEntry& session) {
  const std::string path = session.path.string();
  return ResolvedInput{path, SessionLabel{path, session.sessionName, session.number}, true};
}

SessionLabel LabelOfNamedFile(const std::string& path, const ReadOptions& options) {
  SessionLabel label = LabelFor(path);
  // Standard input, or a name that does not parse as a session file's, needs no directory listing.
  if (!label.sessionName) return label;
  const std::filesystem::path file(path);
  SessionLookup lookup = LookupFor(options);
  lookup.report = false;  // about the others: not what was asked
  std::error_code error;
  // A bare file name has an empty parent path, so the current directory is listed.
  const std::filesystem::path directory =
      file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  try {
    // The whole directory is listed, not this file alone, because the names of the other files are
    // evidence for which session this one belongs to.
    for (const SessionEntry& session : ListSessions(directory, std::nullopt, lookup)) {
      if (session.path.filename() != file.filename()) continue;
      label.sessionName = session.sessionName;
      label.number = session.number;
    }
  } catch (const ToolError&) {
    // A directory that cannot be listed leaves the name as the file's own.
  }
  return label;
}

bool IsDirectoryAndName(const std::vector<std::string>& inputs) {
  std::error_code error;
  // With an error_code, is_directory answers false instead of throwing, so two inputs whose first
  // cannot be examined are treated as files.
  return inputs.size() == 2 && inputs[0] != kStandardInputName &&
         std::filesystem::is_directory(inputs[0], error);
}

std::vector<ResolvedInput> ResolveInputs(const ReadOptions& options) {
  if (IsDirectoryAndName(options.inputs)) {
    const SessionEntry session =
        SelectSession(options.inputs[0], options.inputs[1], options.session, LookupFor(options));
    if (!session.sessionFile && !options.anyFile) {
      throw ToolError(ExitCode::kNotSessionFile, NotSessionFileMessage(session.path.string()));
    }
    return {InputOf(session)};
  }
  if (options.session) {
    throw ToolError(ExitCode::kUsage, "--session needs a log directory and a session name");
  }
  std::vector<ResolvedInput> files;
  for (const std::string& path : options.inputs) {
    // inLogDirectory keeps its default of false, so the file is opened as the user named it.
    files.push_back({path, path == kStandardInputName ? LabelFor(path)
                                                       : LabelOfNamedFile(path, options)});
  }
  return files;
}

}  // namespace lgr
