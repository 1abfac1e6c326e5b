// When a file was last written, to the finest resolution the system keeps:
// the order of sessions rests on it, and two sessions opened within one
// second must still come out in the order they were written.
#ifndef LOGGER_TOOLS_LGR_READ_FILE_STAMP_H_
#define LOGGER_TOOLS_LGR_READ_FILE_STAMP_H_

#include <filesystem>
#include <system_error>

namespace lgr {

// Sets error (and answers the minimum) when the file cannot be looked at.
std::filesystem::file_time_type LastWriteTime(const std::filesystem::path& path,
                                              std::error_code& error);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_READ_FILE_STAMP_H_
