// Opening a file of a log directory as the writer does: not through a final
// link, and only when it is a regular file. Another user who can write the
// directory may plant a link to a file they cannot read (Net7.lgr ->
// /etc/shadow), a FIFO that would block the reader, or a device; none of
// them is read. A path the user gives on the command line is opened as
// given (InputFile), since following it is the user's choice.
#ifndef LOGGER_TOOLS_LGR_READ_NO_FOLLOW_FILE_H_
#define LOGGER_TOOLS_LGR_READ_NO_FOLLOW_FILE_H_

#include <cstdio>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <system_error>

namespace lgr {

// What a directory entry is, looked at without following a link.
enum class EntryKind { kRegular, kLink, kDirectory, kFifo, kDevice, kOther, kMissing };

EntryKind EntryKindOf(const std::filesystem::path& path);

// "a symbolic link", "a FIFO", ... for a message.
const char* EntryKindText(EntryKind kind);

// Opens path for reading in binary mode when it is a regular file reached
// without a link at its final component; nullptr otherwise, with why in
// error (std::errc::too_many_symbolic_link_levels for a link,
// std::errc::invalid_argument for a FIFO, device or directory). Never waits:
// a FIFO is opened non-blocking and refused.
std::FILE* OpenRegularNoFollow(const std::filesystem::path& path, std::error_code& error);

// An input stream over a file opened so; !stream when it could not be.
class NoFollowStream : public std::istream {
 public:
  explicit NoFollowStream(const std::filesystem::path& path);
  ~NoFollowStream() override;
  NoFollowStream(const NoFollowStream&) = delete;
  NoFollowStream& operator=(const NoFollowStream&) = delete;
  const std::error_code& error() const { return error_; }

 private:
  std::error_code error_;
  std::FILE* file_ = nullptr;
  std::unique_ptr<std::streambuf> buffer_;
};

// The message for a file of a log directory that is not read: "PATH: a
// symbolic link, not a regular file; skipped".
std::string SkippedMessage(const std::filesystem::path& path, EntryKind kind);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_READ_NO_FOLLOW_FILE_H_
