// lgr cat: the decoded records of session files, or of one session of a log
// directory; with -f, as follow.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <deque>

#include "format/encoding.h"
#include "tools/lgr/commands/commands.h"
#include "tools/lgr/commands/read_options.h"
#include "tools/lgr/follow/follow.h"
#include "tools/lgr/read/input_file.h"
#include "tools/lgr/read/read_inputs.h"
#include "tools/lgr/read/record_output.h"
#include "tools/lgr/read/session_header.h"

namespace lgr {
namespace {

constexpr std::size_t kChunkSize = 64 * 1024;

// Feeds the decoded bytes of a file, chunk by chunk, to take; refuses a file
// that is not a session file unless anyFile.
template <typename Take>
void DecodeFile(const ResolvedInput& file, bool anyFile, Take take) {
  InputFile input(file.path, file.inLogDirectory);
  format::Decoder decoder;
  std::string chunk(kChunkSize, '\0');
  std::string plain;
  bool first = true;
  for (std::size_t count; (count = input.Read(chunk.data(), chunk.size())) != 0;) {
    plain.clear();
    decoder.Feed(chunk.data(), count, plain);
    if (first && !anyFile && !IsSessionFileStart(plain)) {
      throw ToolError(ExitCode::kNotSessionFile, NotSessionFileMessage(file.path));
    }
    first = false;
    take(std::string_view(plain));
  }
  // A file may end anywhere, also inside a record: what is there is printed.
  plain.clear();
  decoder.Finish(plain);
  take(std::string_view(plain));
}

// What -n leaves out: every line but the last N, a last line without its
// line feed counting as one.
class LastLines {
 public:
  explicit LastLines(std::uint64_t skip) : skip_(skip) {}
  std::string_view Pass(std::string_view plain) {
    while (skip_ > 0 && !plain.empty()) {
      const std::size_t end = plain.find('\n');
      if (end == std::string_view::npos) return {};
      plain.remove_prefix(end + 1);
      --skip_;
    }
    return plain;
  }

 private:
  std::uint64_t skip_;
};

std::uint64_t LineCount(const ResolvedInput& file, bool anyFile) {
  std::uint64_t lines = 0;
  bool open = false;
  DecodeFile(file, anyFile, [&](std::string_view plain) {
    lines += static_cast<std::uint64_t>(std::count(plain.begin(), plain.end(), '\n'));
    if (!plain.empty()) open = plain.back() != '\n';
  });
  return lines + (open ? 1 : 0);
}

void CatOne(const ResolvedInput& file, const ReadOptions& options) {
  const auto output = options.json ? MakeJsonLinesOutput(file.label) : MakeRawOutput();
  if (!options.lastLines) {
    DecodeFile(file, options.anyFile, [&](std::string_view plain) { output->Write(plain); });
  } else if (file.path != kStandardInputName || file.inLogDirectory) {
    // A file is read twice, to keep memory bounded however long its lines.
    const std::uint64_t lines = LineCount(file, options.anyFile);
    LastLines last(lines - std::min(lines, *options.lastLines));
    DecodeFile(file, options.anyFile,
               [&](std::string_view plain) { output->Write(last.Pass(plain)); });
  } else {
    // Standard input can be read once: its last N lines are kept.
    std::deque<std::string> kept(1);
    DecodeFile(file, options.anyFile, [&](std::string_view plain) {
      for (std::size_t end; (end = plain.find('\n')) != std::string_view::npos;) {
        kept.back().append(plain.substr(0, end + 1));
        kept.emplace_back();
        plain.remove_prefix(end + 1);
        while (kept.size() > *options.lastLines + 1) kept.pop_front();
      }
      kept.back().append(plain);
    });
    if (kept.back().empty()) kept.pop_back();
    while (kept.size() > *options.lastLines) kept.pop_front();
    for (const std::string& line : kept) output->Write(line);
  }
  output->EndOfInput();
}

ExitCode RunCat(const ReadOptions& options) {
  // Like cat: every file is tried; the first failure decides the status.
  ExitCode status = ExitCode::kSuccess;
  for (const ResolvedInput& file : ResolveInputs(options)) {
    try {
      CatOne(file, options);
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
    if (options.retry) throw ToolError(ExitCode::kUsage, "--retry needs -f");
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
