#include <cstdio>
#include <filesystem>

#include "format/encoding.h"
#include "tools/lgr/read/read_inputs.h"
#include "tools/lgr/read/input_file.h"
#include "tools/lgr/read/log_directory.h"
#include "tools/lgr/read/record_output.h"
#include "tools/lgr/read/session_ambiguity.h"

namespace lgr {
namespace {

constexpr std::size_t kChunkSize = 64 * 1024;

void CatOne(const ResolvedInput& file, bool json) {
  InputFile input(file.path);
  const auto output = json ? MakeJsonLinesOutput(file.label) : MakeRawOutput();
  format::Decoder decoder;
  std::string chunk(kChunkSize, '\0');
  std::string plain;
  for (std::size_t count; (count = input.Read(chunk.data(), chunk.size())) != 0;) {
    plain.clear();
    decoder.Feed(chunk.data(), count, plain);
    output->Write(plain);
  }
  // A file may end anywhere, also inside a record: what is there is printed.
  plain.clear();
  decoder.Finish(plain);
  output->Write(plain);
  output->EndOfInput();
}

}  // namespace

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

ExitCode RunCat(const ReadOptions& options) {
  // Like cat: every file is tried; the first failure decides the status.
  ExitCode status = ExitCode::kSuccess;
  for (const ResolvedInput& file : ResolveInputs(options)) {
    try {
      CatOne(file, options.json);
    } catch (const ToolError& error) {
      std::fprintf(stderr, "lgr: %s\n", error.what());
      if (status == ExitCode::kSuccess) status = error.code();
    }
  }
  return status;
}

}  // namespace lgr
