#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <type_traits>

#include "platform/file_system.h"

namespace platform {
namespace {

// A link, a junction, a directory or a read-only file is no session file to
// empty or delete. The read-only attribute is checked here because a process
// with backup rights, or Wine run as root, would otherwise pass it.
constexpr DWORD kRefusedAttributes =
    FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY;

// A pipe, a console or another device opened by the path is refused too: a
// write to it may wait for ever for a reader.
bool IsOwnSessionFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information;
  return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
         (information.dwFileAttributes & kRefusedAttributes) == 0;
}

// The directory that holds the file must be a real one: a junction or a
// directory link (as Wine shows a host system's link to a directory) could
// lead the session anywhere. A path without a directory is in the current one.
bool IsInRealDirectory(const char* path) {
  try {
    const std::string whole = path;
    const std::size_t separator = whole.find_last_of("\\/");
    if (separator == std::string::npos) return true;
    // Without its final separator, which would have the link followed; a
    // drive's root keeps it.
    const bool root = separator == 0 || whole[separator - 1] == ':';
    const DWORD attributes =
        GetFileAttributesA(whole.substr(0, root ? separator + 1 : separator).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The stream over the handle keeps the C runtime's buffer: msvcrt writes an
// unbuffered stream in two-byte units plus a remainder, so an odd-length
// record would take two system writes, while a buffered one goes out in a
// single write at the record's fflush.
std::FILE* StreamOver(HANDLE file) {
  const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(file);
    return nullptr;
  }
  std::FILE* stream = _fdopen(descriptor, "w+b");
  if (stream == nullptr) _close(descriptor);
  return stream;
}

class Win32FileSystem final : public FileSystem {
 public:
  char PathSeparator() const noexcept override { return '\\'; }

  bool MakeDirectory(const char* path) noexcept override {
    return CreateDirectoryA(path, nullptr) != 0;
  }

  // DeleteFileA would remove a link itself rather than its target; it is
  // left all the same, as POSIX leaves what is not a regular file.
  bool RemoveFile(const char* path) noexcept override {
    if (!IsInRealDirectory(path)) return false;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & kRefusedAttributes) != 0) {
      return false;
    }
    return DeleteFileA(path) != 0;
  }

  // Shared for reading and writing but not for deleting, as the C runtime's
  // fopen shares, so a file in use is not deleted by a later rotation. The
  // final name is opened itself, not followed, and emptied only once checked.
  std::FILE* OpenSessionFile(const char* path) noexcept override {
    if (!IsInRealDirectory(path)) return nullptr;
    const HANDLE file =
        CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    if (!IsOwnSessionFile(file) || !SetEndOfFile(file)) {
      CloseHandle(file);
      return nullptr;
    }
    return StreamOver(file);
  }
};

}  // namespace

FileSystem* DefaultFileSystem() noexcept {
  // Never destroyed, so records logged from exit handlers still find it.
  static_assert(std::is_trivially_destructible_v<Win32FileSystem>);
  static Win32FileSystem fileSystem;
  return &fileSystem;
}

}  // namespace platform
