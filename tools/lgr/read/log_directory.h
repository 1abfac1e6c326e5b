// The session files in a log directory, and picking one of them.
//
// Which name and number each file has is session_resolver.h's answer, the
// same for every command. Only regular files are read: a link, FIFO or
// device in the directory is skipped with a message naming it, and a file is
// opened without following a link (OpenSessionFile), so that nobody who can
// write the directory makes lgr read or ship another file.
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

#include "tools/lgr/read/session_resolver.h"

namespace lgr {

struct SessionEntry {
  std::filesystem::path path;
  std::string sessionName;  // as resolved, with the sub-directory part of the name
  std::int32_t number;
  std::uintmax_t size;
  std::filesystem::file_time_type lastWrite;
  Evidence decidedBy = Evidence::kOnlyReading;
  // When undecided, the other readings the evidence left open.
  std::vector<SessionReading> undecidedAlternatives;
  // Empty, or beginning with a session header (IsSessionFileStart).
  bool sessionFile = true;
};

// Where the settings store is looked at for counters (session_resolver.h).
struct SessionLookup {
  std::vector<std::string> registryRoots;
  // Whether the messages about files skipped or undecided go to standard
  // error (each once per run).
  bool report = true;
};
SessionLookup DefaultSessionLookup();

// Whether a was opened before b, by the order above.
bool OpenedBefore(const SessionEntry& a, const SessionEntry& b);

// The log directory for what the user named: the host's directory when it
// holds a Logger folder, otherwise the directory itself. Throws ToolError when
// it is missing or not a directory.
std::filesystem::path ResolveLogDirectory(const std::filesystem::path& directory);

// The session files in the log directory, grouped by resolved name (names in
// byte order), each name's sessions in the order they were opened, newest
// last. With sessionName, only the files resolved as that name's. A session
// name with '\\' or '/' in it looks in the sub-directory it names, as the
// component puts such sessions there. Reports (lookup.report) the entries
// skipped and the files undecided among those it considered: with
// sessionName, the files that name could own.
std::vector<SessionEntry> ListSessions(const std::filesystem::path& logDirectory,
                                       const std::optional<std::string>& sessionName,
                                       const SessionLookup& lookup = DefaultSessionLookup());

// The same sessions in numeric order within each name, as ls shows them.
void SortByNumber(std::vector<SessionEntry>& sessions);

// One session of a name: the newest when selector is empty; number *selector
// when it is 0 or more; when it is negative, that many sessions before the
// newest (-1: the one before). Throws ToolError kNotFound when there is none.
SessionEntry SelectSession(const std::filesystem::path& directory, const std::string& sessionName,
                           std::optional<std::int32_t> selector,
                           const SessionLookup& lookup = DefaultSessionLookup());

// Of sessions (as ListSessions gives them for one name), the first opened
// after current, or nothing when current is the newest. A session is
// finished (its last line without a line feed is complete) only when this
// finds a newer one of the same resolved name.
std::optional<SessionEntry> SessionOpenedAfter(const std::vector<SessionEntry>& sessions,
                                               const SessionEntry& current);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_READ_LOG_DIRECTORY_H_
