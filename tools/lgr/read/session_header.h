// Whether a file is a session file: the component begins every session at
// level 1 or more with its header record, "d MMM yyyy - HH:mm" and a line
// feed. A file that is neither empty nor begins so is not read as a session
// unless the user asks (--any-file): a session opened below level 1 has no
// header, and a file that is no session decodes to noise.
#ifndef LOGGER_TOOLS_LGR_READ_SESSION_HEADER_H_
#define LOGGER_TOOLS_LGR_READ_SESSION_HEADER_H_

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lgr {

// A header is at most 255 plain bytes and its line feed; every plain byte can
// take two stored bytes.
inline constexpr std::size_t kHeaderStoredLimit = 2 * 256;

// The header record's text: the date by "d MMM yyyy '-' ", the time by
// "HH':'mm" (the month name is the locale's).
bool LooksLikeHeader(std::string_view line);

// Whether decoded bytes from a file's start (at least the first
// kHeaderStoredLimit stored bytes' worth, or the whole file) are those of a
// session file: nothing, or a header line first.
bool IsSessionFileStart(std::string_view plain);

// The header line of the file (opened without following a link), or nothing
// when it does not begin with one or cannot be read.
std::optional<std::string> HeaderOf(const std::filesystem::path& path);

// Whether the file is empty or begins with a header; a file that cannot be
// read counts as a session file (its reader will say why it cannot read it).
// A file of a log directory is opened without following a link; one the
// user named (inLogDirectory false) as named.
bool IsSessionFile(const std::filesystem::path& path, bool inLogDirectory = true);

// The message for a file that is not one: "PATH: not a session file (...)".
std::string NotSessionFileMessage(const std::string& path);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_READ_SESSION_HEADER_H_
