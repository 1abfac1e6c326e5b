#include "tools/lgr/read/file_stamp.h"

namespace lgr {

// libstdc++ takes st_mtim here: nanoseconds where the file system keeps them.
std::filesystem::file_time_type LastWriteTime(const std::filesystem::path& path,
                                              std::error_code& error) {
  return std::filesystem::last_write_time(path, error);
}

}  // namespace lgr
