// lgr cat: the decoded records of session files, or of one session of a log
// directory; with -f, as follow.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "format/encoding.h"
#include "tools/lgr/commands/commands.h"
#include "tools/lgr/commands/read_options.h"
#include "tools/lgr/follow/follow.h"
#include "tools/lgr/read/input_file.h"
#include "tools/lgr/read/read_inputs.h"
#include "tools/lgr/read/record_output.h"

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

constexpr char kCatFiles[] = "FILE... are session files ('-' is standard input).";

class CatCommand final : public Command {
 public:
  const char* name() const override { return "cat"; }
  const char* description() const override {
    return "print the decoded records of session files or of a session of NAME in DIR";
  }

  void Setup(CLI::App& command) override {
    command.add_option("FILE", inputs_, "session files, or DIR NAME")->required();
    flags_.Add(command, std::string(kCatFiles) + "\n" + kReadForms);
    command.add_flag("-f,--follow", follow_, "keep reading, as follow does");
  }

  ExitCode Run() override {
    ReadOptions options = flags_.Given();
    options.inputs = inputs_;
    ConfigureStandardOutput(options.raw);
    if (follow_) return RunFollow(options);
    if (options.lastLines || options.retry) {
      throw ToolError(ExitCode::kUsage, "-n and --retry need -f");
    }
    return RunCat(options);
  }

 private:
  std::vector<std::string> inputs_;
  ReadFlags flags_;
  bool follow_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeCatCommand() { return std::make_unique<CatCommand>(); }

}  // namespace lgr
