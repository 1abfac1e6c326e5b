// The session files in a log directory, and picking one of them.
//
// Sessions of a name are ordered as they were opened: by the time of their
// last write, the number breaking a tie. A counter set back by hand makes a
// low number the newest, and the order follows what the host did.
#ifndef LOGGER_TOOLS_LGR_READ_LOG_DIRECTORY_H_
#define LOGGER_TOOLS_LGR_READ_LOG_DIRECTORY_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lgr {

struct SessionEntry {
  std::filesystem::path path;
  std::string sessionName;
  std::int32_t number;
  std::uintmax_t size;
  std::filesystem::file_time_type lastWrite;
};

// Whether a was opened before b, by the order above.
bool OpenedBefore(const SessionEntry& a, const SessionEntry& b);

// The log directory for what the user named: the host's directory when it
// holds a Logger folder, otherwise the directory itself. Throws ToolError when
// it is missing or not a directory.
std::filesystem::path ResolveLogDirectory(const std::filesystem::path& directory);

// The session files in the log directory, by name, each name's newest last.
// With sessionName, the files that the component names for it, whatever else
// their names could be read as ("Full20.lgr" is number 0 of "Full2" and
// number 20 of "Full"); without, each file under its longest number. A
// session name with '\\' or '/' in it looks in the sub-directory it names, as
// the component puts such sessions there.
std::vector<SessionEntry> ListSessions(const std::filesystem::path& logDirectory,
                                       const std::optional<std::string>& sessionName);

// One session of a name: the newest when selector is empty; number *selector
// when it is 0 or more; when it is negative, that many sessions before the
// newest (-1: the one before). Throws ToolError kNotFound when there is none.
SessionEntry SelectSession(const std::filesystem::path& directory, const std::string& sessionName,
                           std::optional<std::int32_t> selector);

// Of sessions (as ListSessions gives them for one name), the first opened
// after current, or nothing when current is the newest.
std::optional<SessionEntry> SessionOpenedAfter(const std::vector<SessionEntry>& sessions,
                                               const SessionEntry& current);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_READ_LOG_DIRECTORY_H_
