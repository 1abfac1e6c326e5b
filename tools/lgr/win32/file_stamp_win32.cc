#include <windows.h>

#include <chrono>
#include <cstdint>

#include "tools/lgr/read/file_stamp.h"

namespace lgr {
namespace {

// FILETIME counts 100 ns ticks from 1601; the Unix epoch is this many later.
constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000LL;

}  // namespace

// The C runtime's stat, under std::filesystem here, keeps whole seconds only;
// the file system keeps 100 ns.
std::filesystem::file_time_type LastWriteTime(const std::filesystem::path& path,
                                              std::error_code& error) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
    return std::filesystem::file_time_type::min();
  }
  error.clear();
  const std::int64_t ticks =
      (static_cast<std::int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
      data.ftLastWriteTime.dwLowDateTime;
  const auto sinceEpoch = std::chrono::nanoseconds((ticks - kTicksFrom1601To1970) * 100);
  return std::chrono::file_clock::from_sys(
      std::chrono::sys_time<std::chrono::nanoseconds>(sinceEpoch));
}

}  // namespace lgr
