#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "format/encoding.h"
#include "tools/lgr/commands.h"
#include "tools/lgr/console.h"
#include "tools/lgr/input_file.h"
#include "tools/lgr/record_output.h"

namespace lgr {
namespace {

constexpr std::size_t kChunkSize = 64 * 1024;
// The file's first bytes, remembered to tell a new session that has already
// grown past the old length from the session that was being followed.
constexpr std::size_t kRememberedPrefix = 64;
constexpr auto kPollInterval = std::chrono::milliseconds(100);
constexpr auto kInterruptCheck = std::chrono::milliseconds(10);

// Reads a session file as it grows. The file is opened anew for every look,
// so that the component can still delete it (Windows refuses to delete a file
// that another process holds open) and so that a file that is replaced is
// seen as the new file.
class Follower {
 public:
  Follower(std::string path, RecordOutput& output) : path_(std::move(path)), output_(output) {}

  // Prints what was appended since the last look.
  void ReadNewBytes() {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path_, error);
    std::ifstream file(path_, std::ios::binary);
    if (error || !file) return;  // gone for now: a new session may create it again
    if (size < offset_ || !PrefixUnchanged(file)) StartAgain();
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset_));
    std::string chunk(kChunkSize, '\0');
    std::string plain;
    while (file.read(chunk.data(), chunk.size()) || file.gcount() > 0) {
      const std::size_t count = static_cast<std::size_t>(file.gcount());
      Remember(chunk.data(), count);
      offset_ += count;
      plain.clear();
      decoder_.Feed(chunk.data(), count, plain);
      output_.Write(plain);
    }
  }

  void Finish() {
    std::string plain;
    decoder_.Finish(plain);
    output_.Write(plain);
    output_.EndOfInput();
  }

 private:
  bool PrefixUnchanged(std::ifstream& file) {
    std::string start(prefix_.size(), '\0');
    file.read(start.data(), start.size());
    return static_cast<std::size_t>(file.gcount()) == start.size() && start == prefix_;
  }

  void StartAgain() {
    std::fprintf(stderr, "lgr: %sa new session emptied the file; reading from its start\n",
                 AboutPath(path_).c_str());
    output_.EndOfInput();
    decoder_.Reset();
    offset_ = 0;
    prefix_.clear();
  }

  void Remember(const char* data, std::size_t count) {
    if (offset_ >= kRememberedPrefix) return;
    prefix_.append(data, std::min(count, kRememberedPrefix - static_cast<std::size_t>(offset_)));
  }

  std::string path_;
  RecordOutput& output_;
  format::Decoder decoder_;
  std::uintmax_t offset_ = 0;
  std::string prefix_;
};

void PauseUnlessInterrupted() {
  for (auto waited = std::chrono::milliseconds(0); waited < kPollInterval && !InterruptRequested();
       waited += kInterruptCheck) {
    std::this_thread::sleep_for(kInterruptCheck);
  }
}

}  // namespace

ExitCode RunFollow(const ReadOptions& options) {
  const std::vector<std::string> inputs = ResolveInputs(options);
  if (inputs.size() != 1 || inputs[0] == kStandardInputName) {
    throw ToolError(ExitCode::kUsage, "follow reads one session file (or DIR NAME)");
  }
  const std::string& path = inputs[0];
  { InputFile check(path); }  // the same errors as cat while the file is not there yet
  CatchInterrupts();
  const auto output = options.json ? MakeJsonLinesOutput(LabelFor(path)) : MakeRawOutput();
  Follower follower(path, *output);
  while (!InterruptRequested()) {
    follower.ReadNewBytes();
    PauseUnlessInterrupted();
  }
  follower.Finish();
  return ExitCode::kSuccess;
}

}  // namespace lgr
