#include <windows.h>

#include <cstdlib>

#include "tools/lgr/read/input_file.h"
#include "tools/lgr/ship/ship_system.h"
#include "tools/lgr/tool_error.h"

namespace lgr {
namespace fs = std::filesystem;
namespace {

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

fs::path PathFromString(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

void ReplaceFileDurably(const fs::path& path, const std::string& bytes) {
  fs::path temporary = path;
  temporary += ".tmp";
  const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail(temporary, "cannot create");
  DWORD written = 0;
  const bool complete =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size() && FlushFileBuffers(file);
  CloseHandle(file);
  if (!complete) Fail(temporary, "cannot write");
  if (!MoveFileExW(temporary.c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    Fail(path, "cannot replace");
  }
}

}  // namespace lgr
