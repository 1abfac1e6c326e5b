/*
 * Starts Linux programs and reaches Linux files from a Windows test running under Wine. File
 * access goes through Wine's Z: drive, while the opposite translation asks Wine itself, through a
 * function looked up at run time. That lookup also decides CanStartUnixPrograms, which is false on
 * real Windows.
 */
#include <windows.h>

#include <stdexcept>

#include "tests/support/scratch_directory.h"
#include "tests/tools/support/unix_program.h"

namespace tools_test {
namespace {

using UnixFileName = char*(CDECL*)(const WCHAR*);

// Wine's own export; a real Windows has none.
UnixFileName WineUnixFileName() {
  const HMODULE kernel = GetModuleHandleA("kernel32.dll");
  return kernel ? reinterpret_cast<UnixFileName>(
                      reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")))
                : nullptr;
}

// Wine maps the whole Linux tree to the drive Z: unless told otherwise.
std::string WindowsPathOfUnix(const std::string& unixPath) {
  // "/tmp/x" becomes "Z:\tmp\x", so the path given must be absolute.
  std::string path = "Z:" + unixPath;
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

}  // namespace

bool CanStartUnixPrograms() { return WineUnixFileName() != nullptr; }

void StartUnixProgram(const std::vector<std::string>& command) {
  std::string commandLine;
  for (const std::string& argument : command) {
    // Arguments are wrapped in quotes but not escaped, so they must contain no quote and not end
    // in a backslash.
    commandLine += (commandLine.empty() ? "\"" : " \"") + argument + "\"";
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Handles are not inherited, so a long-running program does not hold this process's pipes open.
  if (!CreateProcessA(command[0].c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS, nullptr, nullptr, &startup, &process)) {
    throw std::runtime_error("cannot start " + command[0]);
  }
  // Closing the handles leaves the program running; callers follow it through its files.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

bool UnixFileExists(const std::string& unixPath) {
  return GetFileAttributesA(WindowsPathOfUnix(unixPath).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> ReadUnixFile(const std::string& unixPath) {
  return testing_support::ReadWholeFile(WindowsPathOfUnix(unixPath));
}

std::string UnixPathOf(const std::string& path) {
  const UnixFileName toUnix = WineUnixFileName();
  if (!toUnix) throw std::runtime_error("not under Wine");
  // One wide character per byte is enough, plus the terminator, which the length of -1 makes the
  // conversion include.
  std::wstring wide(path.size() + 1, L'\0');
  const int length =
      MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  char* unixPath = length > 0 ? toUnix(wide.c_str()) : nullptr;
  if (!unixPath) throw std::runtime_error("no Linux path for " + path);
  std::string result(unixPath);
  // Wine allocates the name on the process heap and leaves it to the caller to free, hence the
  // copy first.
  HeapFree(GetProcessHeap(), 0, unixPath);
  return result;
}

}  // namespace tools_test
