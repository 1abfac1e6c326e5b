// Under Wine, the host system behind the Windows paths: the Unix path of a
// Windows path, and host programs started from a Windows test.
#ifndef LOGGER_TESTS_SESSION_HOST_SYSTEM_WIN32_H_
#define LOGGER_TESTS_SESSION_HOST_SYSTEM_WIN32_H_

#include <windows.h>

#include <string>

namespace session_testing {

// The host system's path that Wine maps a Windows path to; empty when not
// under Wine.
inline std::string HostPath(const std::string& windowsPath) {
  using UnixFileName = char*(CDECL*)(const WCHAR*);
  const auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (unixFileName == nullptr) return "";
  WCHAR wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH);
  char* unixPath = unixFileName(wide);
  if (unixPath == nullptr) return "";
  std::string hostPath = unixPath;
  HeapFree(GetProcessHeap(), 0, unixPath);
  return hostPath;
}

// Starts a host program by its absolute Unix path and arguments, as Wine
// runs one; false when it could not be started. Its end is not always seen
// through a process handle, so callers wait for what it leaves instead.
inline bool StartHostProgram(std::string commandLine) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace session_testing

#endif  // LOGGER_TESTS_SESSION_HOST_SYSTEM_WIN32_H_
