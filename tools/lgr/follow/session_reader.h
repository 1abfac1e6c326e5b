// Reads one session file as it grows, for lgr follow. The file is opened
// anew for every look, so that the component can still delete it (Windows
// refuses to delete a file that another process holds open) and so that a
// file that is replaced is seen as the new file.
//
// Every look checks that the file still begins with all it read before
// (ReadHistory), so bytes that replaced what was read are never taken for an
// append, however alike the two begin. What replaced them is told apart by
// what the file now holds:
//   - bytes from its start: a new session of the same number (the component
//     opens a session's file by emptying it and writes from the top);
//   - a run of zero bytes from its start: a truncation from outside, after
//     which the host, still writing at its own position, left a hole;
//   - nothing: either, until bytes come, or until kEmptiedSettle has passed
//     (a new session writes its header at once; then it is a truncation).
#ifndef LOGGER_TOOLS_LGR_FOLLOW_SESSION_READER_H_
#define LOGGER_TOOLS_LGR_FOLLOW_SESSION_READER_H_

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "format/encoding.h"
#include "tools/lgr/read/read_inputs.h"
#include "tools/lgr/follow/follow_notices.h"
#include "tools/lgr/follow/read_history.h"
#include "tools/lgr/read/record_output.h"

namespace lgr {

inline constexpr auto kEmptiedSettle = std::chrono::milliseconds(500);

class SessionReader {
 public:
  // lastLines: print only the last N lines of what the file holds now, then
  // what is appended; nothing: all of it.
  SessionReader(ResolvedInput file, bool json, const FollowNotices& notices,
                std::optional<std::uint64_t> lastLines);

  // Prints what was appended since the last look, or what replaced it.
  void Look();
  // This session ends here for the output: a line left open is complete.
  void Finish();
  // How soon a look is due with no change seen: while an emptied file is
  // undecided, by the end of kEmptiedSettle.
  std::optional<std::chrono::steady_clock::time_point> LookDueBy() const;
  const ResolvedInput& file() const { return file_; }
  // What the last look spent on making sure the file still begins with what
  // was read: the part of a look that grows with the file.
  std::chrono::steady_clock::duration checkCost() const { return checkCost_; }

 private:
  struct FileState {
    std::uint64_t size;
    std::filesystem::file_time_type lastWrite;
    bool operator==(const FileState&) const = default;
  };
  struct Emptied {
    std::uint64_t lengthRead;
    std::chrono::steady_clock::time_point since;
    bool told = false;
  };

  void Replaced(std::istream& file, std::uint64_t size);
  void AfterEmptied(std::istream& file, std::uint64_t size);
  void StartAgain();
  void SkipHole(std::istream& file);
  void ReadOn(std::istream& file);
  void Print(const std::string& plain);

  ResolvedInput file_;
  const FollowNotices& notices_;
  std::unique_ptr<RecordOutput> output_;
  format::Decoder decoder_;
  ReadHistory history_;
  std::optional<Emptied> emptied_;
  std::optional<FileState> lastSeen_;
  std::chrono::steady_clock::duration checkCost_{};
  // What -n leaves out of the first look: lines, and at most the plain
  // bytes that were there (a last line without its line feed included).
  std::uint64_t linesToSkip_ = 0;
  std::uint64_t bytesToSkip_ = 0;
};

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_FOLLOW_SESSION_READER_H_
