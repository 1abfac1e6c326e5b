#include "tools/lgr/follow/session_reader.h"

#include <algorithm>
#include <filesystem>

#include "tools/lgr/read/file_stamp.h"
#include "tools/lgr/read/no_follow_file.h"

namespace lgr {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunkSize = 64 * 1024;
// Enough zero bytes from the start to take them for a hole: a session
// begins with its header or a record, and a record only yields a stored zero
// for the plain byte 0xC3.
constexpr std::uint64_t kHoleEvidence = 4096;

struct PlainCount {
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
};

// A file the user named is opened as named; one found in a log directory
// only as a regular file reached without a link.
std::unique_ptr<std::istream> OpenToRead(const ResolvedInput& input) {
  if (input.inLogDirectory) return std::make_unique<NoFollowStream>(input.path);
  return std::make_unique<std::ifstream>(input.path, std::ios::binary);
}

PlainCount CountPlain(const ResolvedInput& input) {
  const std::unique_ptr<std::istream> opened = OpenToRead(input);
  std::istream& file = *opened;
  format::Decoder decoder;
  std::string chunk(kChunkSize, '\0'), plain;
  PlainCount count;
  bool lineOpen = false;
  const auto add = [&] {
    count.bytes += plain.size();
    count.lines += static_cast<std::uint64_t>(std::count(plain.begin(), plain.end(), '\n'));
    if (!plain.empty()) lineOpen = plain.back() != '\n';
    plain.clear();
  };
  while (file.read(chunk.data(), chunk.size()) || file.gcount() > 0) {
    decoder.Feed(chunk.data(), static_cast<std::size_t>(file.gcount()), plain);
    add();
  }
  decoder.Finish(plain);
  add();
  if (lineOpen) ++count.lines;
  return count;
}

bool BeginsWithZeros(std::istream& file, std::uint64_t count) {
  if (count == 0) return false;
  std::string start(count, '\0');
  file.clear();
  file.seekg(0);
  file.read(start.data(), static_cast<std::streamsize>(count));
  return static_cast<std::uint64_t>(file.gcount()) == count &&
         start.find_first_not_of('\0') == std::string::npos;
}

}  // namespace

SessionReader::SessionReader(ResolvedInput file, bool json, const FollowNotices& notices,
                             std::optional<std::uint64_t> lastLines)
    : file_(std::move(file)),
      notices_(notices),
      output_(json ? MakeJsonLinesOutput(file_.label) : MakeRawOutput()) {
  if (!lastLines) return;
  const PlainCount present = CountPlain(file_);
  linesToSkip_ = present.lines - std::min(present.lines, *lastLines);
  bytesToSkip_ = present.bytes;
}

void SessionReader::Look() {
  std::error_code error;
  const std::uint64_t size = std::filesystem::file_size(file_.path, error);
  const FileState state{
      size, error ? decltype(FileState::lastWrite)() : LastWriteTime(file_.path, error)};
  // Unchanged since the last look: nothing to read again (a poll that finds
  // the host quiet costs two system calls, not a read of the file).
  if (error || (state == lastSeen_ && !LookDueBy())) return;
  const std::unique_ptr<std::istream> opened = OpenToRead(file_);
  std::istream& file = *opened;
  if (!file) return;  // gone for now: a new session may create it again
  lastSeen_ = state;
  const Clock::time_point checkStart = Clock::now();
  const bool same = emptied_ || (size >= history_.size() && history_.StillBegins(file));
  checkCost_ = Clock::now() - checkStart;
  if (emptied_) {
    AfterEmptied(file, size);
  } else if (!same) {
    Replaced(file, size);
  }
  if (!emptied_) ReadOn(file);
}

void SessionReader::Finish() {
  std::string plain;
  decoder_.Finish(plain);
  Print(plain);
  output_->EndOfInput();
}

std::optional<Clock::time_point> SessionReader::LookDueBy() const {
  if (!emptied_ || emptied_->told) return std::nullopt;
  return emptied_->since + kEmptiedSettle;
}

void SessionReader::Replaced(std::istream& file, std::uint64_t size) {
  const std::uint64_t lengthRead = history_.size();
  StartAgain();
  if (size == 0) {
    emptied_ = Emptied{lengthRead, Clock::now()};
  } else if (BeginsWithZeros(file, std::min({size, lengthRead, kHoleEvidence}))) {
    notices_.Truncated(file_.label);
    SkipHole(file);
  } else {
    notices_.NewSession(file_.label, true);
  }
}

void SessionReader::AfterEmptied(std::istream& file, std::uint64_t size) {
  if (size == 0) {
    if (!emptied_->told && Clock::now() >= emptied_->since + kEmptiedSettle) {
      notices_.Truncated(file_.label);
      emptied_->told = true;
    }
    return;
  }
  const Emptied emptied = *emptied_;
  emptied_.reset();
  if (BeginsWithZeros(file, std::min({size, emptied.lengthRead, kHoleEvidence}))) {
    if (!emptied.told) notices_.Truncated(file_.label);
    SkipHole(file);
  } else {
    notices_.NewSession(file_.label, true);
  }
}

void SessionReader::StartAgain() {
  Finish();
  decoder_.Reset();
  history_.Clear();
  linesToSkip_ = bytesToSkip_ = 0;
}

// The host's next record lies after the hole; the zeros stay part of what
// was read, so that the next look still recognises the file.
void SessionReader::SkipHole(std::istream& file) {
  file.clear();
  file.seekg(0);
  for (char byte; file.get(byte) && byte == '\0';) history_.Append(&byte, 1);
}

void SessionReader::ReadOn(std::istream& file) {
  file.clear();
  file.seekg(static_cast<std::streamoff>(history_.size()));
  std::string chunk(kChunkSize, '\0');
  std::string plain;
  while (file.read(chunk.data(), chunk.size()) || file.gcount() > 0) {
    const std::size_t count = static_cast<std::size_t>(file.gcount());
    history_.Append(chunk.data(), count);
    plain.clear();
    decoder_.Feed(chunk.data(), count, plain);
    Print(plain);
  }
}

void SessionReader::Print(const std::string& plain) {
  std::string_view rest = plain;
  while (!rest.empty() && bytesToSkip_ > 0 && linesToSkip_ > 0) {
    const std::size_t take = std::min<std::uint64_t>(
        {rest.size(), bytesToSkip_,
         rest.find('\n') == std::string_view::npos ? rest.size() : rest.find('\n') + 1});
    if (rest[take - 1] == '\n') --linesToSkip_;
    bytesToSkip_ -= take;
    rest.remove_prefix(take);
  }
  output_->Write(rest);
}

}  // namespace lgr
