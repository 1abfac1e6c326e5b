/*
 * Opens and reads session files or standard input, and turns failures into a ToolError whose exit
 * code tells missing, forbidden and other cases apart. The constructor takes one of three ways:
 * standard input, a file from a log directory opened without following links, or a path the user
 * named.
 */
#include "tools/lgr/read/input_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "tools/lgr/read/no_follow_file.h"
#include "tools/lgr/tool_error.h"

namespace lgr {
namespace fs = std::filesystem;
namespace {

ToolError ErrorFor(const fs::path& path, std::error_code error) {
  const std::string where = AboutPath(path);
  if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
    return ToolError(ExitCode::kNotFound, where + "no such file or directory");
  }
  if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
    return ToolError(ExitCode::kNoPermission, where + "permission denied");
  }
  return ToolError(ExitCode::kFailure, where + error.message());
}

// What a path is, or the error that keeps it from being looked at.
fs::file_status StatusOf(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  // Tested before error, because a missing path is a status of its own that need not come with an
  // error code.
  if (status.type() == fs::file_type::not_found) {
    throw ErrorFor(path, std::make_error_code(std::errc::no_such_file_or_directory));
  }
  if (error) throw ErrorFor(path, error);
  return status;
}

}  // namespace

std::string AboutPath(const fs::path& path) { return path.string() + ": "; }

InputFile::InputFile(const std::string& path, bool inLogDirectory) : path_(path) {
  if (path == kStandardInputName && !inLogDirectory) {
    stream_ = stdin;
    return;
  }
  if (inLogDirectory) {
    std::error_code error;
    stream_ = OpenRegularNoFollow(path, error);
    if (stream_ == nullptr) {
      // The kind is asked for after the failed open, just to explain it; a regular or vanished
      // file gets the system's reason.
      const EntryKind kind = EntryKindOf(path);
      if (kind != EntryKind::kRegular && kind != EntryKind::kMissing) {
        throw ToolError(ExitCode::kFailure, SkippedMessage(path, kind));
      }
      throw ErrorFor(path, error);
    }
    owned_ = true;
    return;
  }
  // Checked first because fopen can open a directory for reading on POSIX systems and fail only at
  // the first read.
  if (fs::is_directory(StatusOf(path))) {
    throw ToolError(ExitCode::kIsDirectory, AboutPath(path) +
                                                "is a directory, not a session file (for a session "
                                                "of a log directory: lgr cat DIR NAME)");
  }
  // C does not require fopen to set errno; a 0 left here is reported as EIO.
  errno = 0;
  stream_ = std::fopen(path.c_str(), "rb");
  if (stream_ == nullptr) {
    throw ErrorFor(path, std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
  }
  owned_ = true;
}

InputFile::~InputFile() {
  if (owned_) std::fclose(stream_);
}

std::size_t InputFile::Read(char* buffer, std::size_t capacity) {
  const std::size_t count = std::fread(buffer, 1, capacity, stream_);
  // Bytes read before an error are still returned; the error is thrown by a call that gets none.
  if (count == 0 && std::ferror(stream_)) {
    throw ErrorFor(path_, std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
  }
  return count;
}

void RequireDirectory(const fs::path& path) {
  if (!fs::is_directory(StatusOf(path))) {
    throw ToolError(ExitCode::kNotDirectory, AboutPath(path) + "is not a directory");
  }
}

}  // namespace lgr
