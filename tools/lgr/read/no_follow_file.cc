/*
 * Gives the message texts for directory entries that are not read, and wraps the FILE from
 * OpenRegularNoFollow in an input stream. The stream owns that FILE; its buffer only borrows it.
 */
#include "tools/lgr/read/no_follow_file.h"

#include <ext/stdio_filebuf.h>

namespace lgr {

const char* EntryKindText(EntryKind kind) {
  switch (kind) {
    case EntryKind::kRegular: return "a regular file";
    case EntryKind::kLink: return "a symbolic link";
    case EntryKind::kDirectory: return "a directory";
    case EntryKind::kFifo: return "a FIFO";
    case EntryKind::kDevice: return "a device";
    case EntryKind::kOther: return "not a regular file";
    case EntryKind::kMissing: return "gone";
  }
  return "not a regular file";
}

std::string SkippedMessage(const std::filesystem::path& path, EntryKind kind) {
  return path.string() + ": " + EntryKindText(kind) + ", not a regular file; skipped";
}

NoFollowStream::NoFollowStream(const std::filesystem::path& path) : std::istream(nullptr) {
  file_ = OpenRegularNoFollow(path, error_);
  if (file_ == nullptr) {
    // file_ and buffer_ stay null here, so the destructor has nothing to close.
    setstate(std::ios::failbit);
    return;
  }
  buffer_ = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(file_, std::ios::in | std::ios::binary);
  rdbuf(buffer_.get());
}

// A buffer made over a FILE leaves closing it to its owner.
NoFollowStream::~NoFollowStream() {
  // The order matters: the stream lets go of the buffer before it is destroyed, and the buffer
  // goes before its FILE is closed.
  rdbuf(nullptr);
  buffer_.reset();
  if (file_ != nullptr) std::fclose(file_);
}

}  // namespace lgr
