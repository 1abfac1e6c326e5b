/*
 * Gives the shipping code what it needs from Windows: the machine's name, the user's state
 * directory, paths from UTF-8 text, and reading and replacing small files. A file is replaced by
 * writing a temporary one beside it and moving that over the old name. Most failures are thrown as
 * ToolError, while a missing file to read is an empty optional.
 */
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "tools/lgr/read/input_file.h"
#include "tools/lgr/ship/ship_system.h"
#include "tools/lgr/tool_error.h"

namespace lgr {
namespace fs = std::filesystem;
namespace {

// The message ends in the thread's last error at the time of the throw, as in " (error 5)".
[[noreturn]] void Fail(const fs::path& path, const char* what) {
  throw ToolError(ExitCode::kFailure,
                  AboutPath(path) + what + " (error " + std::to_string(GetLastError()) + ")");
}

}  // namespace

std::string MachineName() {
  char name[256] = {};
  DWORD size = sizeof name;
  if (!GetComputerNameExA(ComputerNameDnsHostname, name, &size) || size == 0) return "-";
  return name;
}

fs::path UserStateDirectory() {
  const char* local = std::getenv("LOCALAPPDATA");
  if (local == nullptr || local[0] == '\0') {
    throw ToolError(ExitCode::kUsage, "LOCALAPPDATA is not set: give --state");
  }
  return local;
}

// Going through u8string makes the path read the bytes as UTF-8 and not in the system's code page.
fs::path PathFromString(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

// The old file stays whole until the move, so a failed write leaves it as it was. The temporary is
// in the same directory, hence on the same volume.
void ReplaceFileDurably(const fs::path& path, const std::string& bytes, bool durable) {
  // CREATE_NEW fails on any name that exists, a link planted there included;
  // a random name makes a planted one unlikely to be in the way at all.
  std::random_device random;
  fs::path temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp-%08x%08x", random(), random());
    temporary = path;
    temporary += suffix;
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a name already taken is worth another random one; any other error would come again.
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) Fail(temporary, "cannot create");
  DWORD written = 0;
  // With durable the data is flushed before the move, so that the new name does not reach the disk
  // ahead of its contents.
  const bool complete =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size() && (!durable || FlushFileBuffers(file));
  // The file was opened with no sharing, so it must be closed before it can be moved.
  CloseHandle(file);
  if (!complete) {
    DeleteFileW(temporary.c_str());
    Fail(temporary, "cannot write");
  }
  if (!MoveFileExW(temporary.c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0))) {
    // DeleteFileW may change the last error, so the move's own is put back for Fail.
    const DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    SetLastError(error);
    Fail(path, "cannot replace");
  }
}

std::optional<std::string> ReadSmallRegularFile(const fs::path& path, std::size_t limit) {
  // CreateFileW refuses a directory with a plain access error; asking first gives the clearer
  // message.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw ToolError(ExitCode::kFailure, AboutPath(path) + "not a regular file of at most " +
                                            std::to_string(limit) + " bytes");
  }
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    Fail(path, "cannot open");
  }
  LARGE_INTEGER size{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) ||
      static_cast<std::uint64_t>(size.QuadPart) > limit) {
    CloseHandle(file);
    throw ToolError(ExitCode::kFailure, AboutPath(path) + "not a regular file of at most " +
                                            std::to_string(limit) + " bytes");
  }
  std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  const bool read =
      bytes.empty() || ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(file);
  if (!read) Fail(path, "cannot read");
  // A file that shrank after its size was taken yields fewer bytes; growth after that is not read.
  bytes.resize(got);
  return bytes;
}

}  // namespace lgr
