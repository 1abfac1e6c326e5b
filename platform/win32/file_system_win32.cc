#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#include "platform/file_system.h"
#include "platform/refusal.h"

namespace platform {
namespace {

// A link, a junction, a directory or a read-only file is no session file to
// empty or delete. The read-only attribute is checked here because a process
// with backup rights, or Wine run as root, would otherwise pass it. A pipe, a
// console or another device opened by the path is refused too: a write to it
// may wait for ever for a reader. The refusal is noted.
bool IsOwnSessionFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information;
  const char* refused = nullptr;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    refused = refusal::kFileNotRegular;
  } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    refused = refusal::kFileIsLink;
  } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    refused = refusal::kFileReadOnly;
  }
  if (refused != nullptr) NoteRefusal(refused);
  return refused == nullptr;
}

// Where a path's final name begins, and how much of the path before it names
// its directory: without the final separator, which would have a link
// followed, though a drive's root keeps it. A bare name has no directory
// part: it is in the current directory.
struct PathParts {
  const char* name;
  std::size_t directoryLength;
};

PathParts SplitPath(const char* path) {
  const char* name = path;
  for (const char* at = path; *at != '\0'; ++at) {
    if (*at == '\\' || *at == '/') name = at + 1;
  }
  if (name == path) return {name, 0};
  const std::size_t separator = name - path - 1;
  const bool root = separator == 0 || path[separator - 1] == ':';
  return {name, root ? separator + 1 : separator};
}

// The directory that holds the file must be a real one: a junction or a
// directory link (as Wine shows a host system's link to a directory) could
// lead the session anywhere.
bool IsInRealDirectory(const char* path) {
  try {
    const PathParts parts = SplitPath(path);
    if (parts.name == path) return true;
    const DWORD attributes = GetFileAttributesA(std::string(path, parts.directoryLength).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool IsUnderWine() {
  return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

// A path as long as the ANSI calls take, with the "\\?\" that the system
// puts before a final path, and room to spare.
constexpr std::size_t kPathCapacity = 2 * MAX_PATH;

// Into a buffer of kPathCapacity; false when the system cannot tell.
bool FinalPath(HANDLE handle, char* path) {
  const DWORD length = GetFinalPathNameByHandleA(handle, path, kPathCapacity, FILE_NAME_NORMALIZED);
  return length > 0 && length < kPathCapacity;
}

bool FinalDirectoryPath(const char* directory, char* path) {
  const HANDLE handle =
      CreateFileA(directory, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = FinalPath(handle, path);
  CloseHandle(handle);
  return known;
}

// Wine shows a host system's link to a file as the file itself, with no
// reparse attribute, and opens its target; only the path that the handle
// really reached tells the two apart. Windows marks its own links, so the
// question is asked under Wine alone. Nothing is allocated: the file may
// already have been made, and a check that fails on memory would leave it.
bool IsReachedDirectly(HANDLE file, const char* path) {
  if (!IsUnderWine()) return true;
  const PathParts parts = SplitPath(path);
  char directory[kPathCapacity];
  char expected[kPathCapacity];
  char reached[kPathCapacity];
  const int written =
      parts.name == path
          ? std::snprintf(directory, sizeof directory, ".")
          : std::snprintf(directory, sizeof directory, "%.*s",
                          static_cast<int>(parts.directoryLength), path);
  if (written >= static_cast<int>(sizeof directory)) return false;
  if (!FinalDirectoryPath(directory, expected) || !FinalPath(file, reached)) return false;
  const std::size_t length = std::strlen(expected);
  const char* separator = length > 0 && expected[length - 1] == '\\' ? "" : "\\";
  if (std::snprintf(expected + length, sizeof expected - length, "%s%s", separator, parts.name) >=
      static_cast<int>(sizeof expected - length)) {
    return false;
  }
  return lstrcmpiA(reached, expected) == 0;
}

// OPEN_ALWAYS would create the target of a dangling link under Wine, outside
// the log directory; a new file is made only where no name stands.
HANDLE OpenOrCreate(const char* path) {
  constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE;
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
  constexpr DWORD kFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  for (int attempt = 0; attempt < 2; ++attempt) {
    HANDLE file = CreateFileA(path, kAccess, kShare, nullptr, OPEN_EXISTING, kFlags, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_NOT_FOUND) return file;
    file = CreateFileA(path, kAccess, kShare, nullptr, CREATE_NEW, kFlags, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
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

  // Deleted through a handle that was checked like a session file's: under
  // Wine, DeleteFileA on a host system's link deletes the link's target. A
  // file in use by a session, opened without sharing its deletion, is not
  // opened here either.
  bool RemoveFile(const char* path) noexcept override {
    if (!IsInRealDirectory(path)) return false;
    const HANDLE file =
        CreateFileA(path, DELETE | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    FILE_DISPOSITION_INFO disposition{TRUE};
    const bool removed = IsOwnSessionFile(file) && IsReachedDirectly(file, path) &&
                         SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                                    sizeof disposition);
    CloseHandle(file);
    return removed;
  }

  // Shared for reading and writing but not for deleting, as the C runtime's
  // fopen shares, so a file in use is not deleted by a later rotation. The
  // final name is opened itself, not followed, and emptied only once checked.
  std::FILE* OpenSessionFile(const char* path) noexcept override {
    if (!IsInRealDirectory(path)) {
      NoteRefusal(refusal::kDirectoryUnopened);
      return nullptr;
    }
    const HANDLE file = OpenOrCreate(path);
    if (file == INVALID_HANDLE_VALUE) {
      NoteRefusal(refusal::kFileUnopened);
      return nullptr;
    }
    bool refused = !IsOwnSessionFile(file);
    if (!refused && !IsReachedDirectly(file, path)) {
      NoteRefusal(refusal::kFileReachedElsewhere);
      refused = true;
    } else if (!refused && !SetEndOfFile(file)) {
      NoteRefusal(refusal::kFileNotEmptied);
      refused = true;
    }
    if (refused) {
      CloseHandle(file);
      return nullptr;
    }
    std::FILE* stream = StreamOver(file);
    if (stream == nullptr) NoteRefusal(refusal::kNoStream);
    return stream;
  }
};

}  // namespace

FileSystem* DefaultFileSystem() noexcept {
  // Never destroyed (see "Lifetime" in platform/env.h).
  static_assert(std::is_trivially_destructible_v<Win32FileSystem>);
  static Win32FileSystem fileSystem;
  return &fileSystem;
}

}  // namespace platform
