#include "tools/lgr/read/read_inputs.h"

#include <filesystem>
#include <system_error>

#include "tools/lgr/read/input_file.h"
#include "tools/lgr/read/log_directory.h"
#include "tools/lgr/read/session_ambiguity.h"

namespace lgr {

ResolvedInput InputOf(const SessionEntry& session) {
  const std::string path = session.path.string();
  return ResolvedInput{path, SessionLabel{path, session.sessionName, session.number}};
}

bool IsDirectoryAndName(const std::vector<std::string>& inputs) {
  std::error_code error;
  return inputs.size() == 2 && inputs[0] != kStandardInputName &&
         std::filesystem::is_directory(inputs[0], error);
}

std::vector<ResolvedInput> ResolveInputs(const ReadOptions& options) {
  if (IsDirectoryAndName(options.inputs)) {
    const SessionEntry session =
        SelectSession(options.inputs[0], options.inputs[1], options.session);
    WarnIfAmbiguous(session, options.registryRoot);
    return {InputOf(session)};
  }
  if (options.session) {
    throw ToolError(ExitCode::kUsage, "--session needs a log directory and a session name");
  }
  std::vector<ResolvedInput> files;
  for (const std::string& path : options.inputs) files.push_back({path, LabelFor(path)});
  return files;
}

}  // namespace lgr
