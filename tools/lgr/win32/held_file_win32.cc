/*
 * Reads a file by its path, without keeping a handle open between calls. Open only checks that the
 * path can be opened and is a regular file; after that, Look queries the path and ReadAt opens it
 * anew each time. Both therefore see whatever file is at that path at the moment of the call.
 */
#include <windows.h>

#include <algorithm>

#include "tools/lgr/ship/held_file.h"

namespace lgr {
namespace {

HANDLE OpenForReading(const std::filesystem::path& path) {
  // Full sharing lets other processes write, rename or delete the file during a read. A reparse
  // point is opened itself, not its target, so that IsRegularFile can refuse it.
  return CreateFileW(path.c_str(), GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool IsRegularFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information;
  return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
         (information.dwFileAttributes &
          (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

class PathHeldFile final : public HeldFile {
 public:
  explicit PathHeldFile(std::filesystem::path path) : path_(std::move(path)) {}

  std::optional<FileLook> Look() override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    FileLook look;
    look.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // Raw 100 ns ticks since 1601, not Unix time.
    look.modified = (static_cast<std::int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                    data.ftLastWriteTime.dwLowDateTime;
    return look;
  }

  // Returns fewer than count bytes at the end of the file or on a failed read, and 0 when the path
  // cannot be opened or is not a regular file.
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t count) override {
    const HANDLE file = OpenForReading(path_);
    if (file == INVALID_HANDLE_VALUE) return 0;
    std::size_t done = 0;
    if (IsRegularFile(file)) {
      while (done < count) {
        // Carries the 64-bit position in two halves: 0x100000010 becomes Offset 0x10 and
        // OffsetHigh 1.
        OVERLAPPED at{};
        const std::uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD got = 0;
        // Capped at 1 GiB so that the count fits a DWORD; the loop fetches the rest.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count - done, 1 << 30));
        if (!ReadFile(file, buffer + done, want, &got, &at) || got == 0) break;
        done += got;
      }
    }
    CloseHandle(file);
    return done;
  }

  bool IsAt(const std::filesystem::path& path) override { return path == path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

std::unique_ptr<HeldFile> HeldFile::Open(const std::filesystem::path& path) {
  const HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const bool regular = IsRegularFile(file);
  CloseHandle(file);
  if (!regular) return nullptr;
  return std::make_unique<PathHeldFile>(path);
}

}  // namespace lgr
