// A session file as lgr ship reads it. On Linux the file is opened once, as
// soon as it appears, and held: a file that rotation deletes while ship holds
// it can still be read to its end, and a directory that is moved away for a
// moment does not lose it. Windows refuses to delete a file that another
// process holds open unless it shares deletion, and the component must be
// able to delete, so there the file is opened for each read by its path.
// posix/held_file_posix.cc and win32/held_file_win32.cc.
#ifndef LOGGER_TOOLS_LGR_SHIP_HELD_FILE_H_
#define LOGGER_TOOLS_LGR_SHIP_HELD_FILE_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace lgr {

struct FileLook {
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // system ticks; only compared
  // Its path no longer leads to it: deleted, or replaced by another file.
  bool unlinked = false;
  bool operator==(const FileLook&) const = default;
};

class HeldFile {
 public:
  // Nothing when the path names no regular file (gone already, a link, a
  // FIFO or a device: none of them is read).
  static std::unique_ptr<HeldFile> Open(const std::filesystem::path& path);
  virtual ~HeldFile() = default;

  // Nothing when the file cannot be looked at any more (Windows: deleted).
  virtual std::optional<FileLook> Look() = 0;
  // Up to count bytes from offset; fewer at the end. 0 on failure too.
  virtual std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t count) = 0;
  // Whether path leads to this very file now.
  virtual bool IsAt(const std::filesystem::path& path) = 0;
};

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_SHIP_HELD_FILE_H_
