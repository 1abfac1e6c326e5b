// What lgr ship needs from the system besides the network: the machine's
// name, where per-user state lives, and a durable replacement of a file.
// ship_system_posix.cc and ship_system_win32.cc implement it.
#ifndef LOGGER_TOOLS_LGR_SHIP_SHIP_SYSTEM_H_
#define LOGGER_TOOLS_LGR_SHIP_SHIP_SYSTEM_H_

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace lgr {

// The host name the system reports, or "-" when it reports none.
std::string MachineName();

// The per-user directory for state that survives a restart:
// ${XDG_STATE_HOME:-$HOME/.local/state} on POSIX, %LOCALAPPDATA% on Windows.
// Throws ToolError when the environment names none.
std::filesystem::path UserStateDirectory();

// The path that path.string() gave. On Windows that text is UTF-8 while a
// path made from a std::string reads it in the ANSI code page, so the two do
// not round-trip without this.
std::filesystem::path PathFromString(const std::string& text);

// Replaces path with bytes so that a crash at any point leaves either the old
// or the new content: a temporary file beside it, flushed to the disk unless
// durable is false, then renamed over it. The temporary file has a random
// name and is created exclusively, never through a link planted in a shared
// directory. Throws ToolError.
void ReplaceFileDurably(const std::filesystem::path& path, const std::string& bytes,
                        bool durable = true);

// The content of a regular file of at most limit bytes; nothing when there
// is no such file. Opened without waiting, so that a FIFO in its place
// cannot block. Throws ToolError for anything else that is not such a file.
std::optional<std::string> ReadSmallRegularFile(const std::filesystem::path& path,
                                                std::size_t limit);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_SHIP_SHIP_SYSTEM_H_
