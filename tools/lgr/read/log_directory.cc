/*
 * Finds the sessions stored in a log directory and picks one of them, or the one that follows
 * another. ListSessions gathers the regular files whose names can be read as session files, lets
 * ResolveSessionFileNames decide which session and number each belongs to, and then filters and
 * sorts. SelectSession relies on that order, oldest first within a name, and SessionOpenedAfter
 * expects it of the list it is given. Messages already printed and the answers of IsSessionFile
 * are kept in function statics between listings.
 */
#include "tools/lgr/read/log_directory.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <system_error>
#include <tuple>

#include "format/session_file.h"
#include "settings/registry_keys.h"
#include "tools/lgr/read/file_stamp.h"
#include "tools/lgr/read/input_file.h"
#include "tools/lgr/read/no_follow_file.h"
#include "tools/lgr/read/session_header.h"
#include "tools/lgr/tool_error.h"

namespace lgr {
namespace fs = std::filesystem;
namespace {

struct NameInDirectory {
  fs::path directory;
  std::string baseName;
};

// "sub\\Net" is the session Net in the sub-directory sub.
NameInDirectory Locate(const fs::path& logDirectory, const std::string& sessionName) {
  // The last separator of either kind counts: a\b/Net gives the directories a and b below
  // logDirectory, and the base name Net.
  const std::size_t split = sessionName.find_last_of("\\/");
  if (split == std::string::npos) return {logDirectory, sessionName};
  fs::path directory = logDirectory;
  std::string prefix = sessionName.substr(0, split);
  std::replace(prefix.begin(), prefix.end(), '\\', '/');
  for (const fs::path& part : fs::path(prefix)) {
    // Appending a root would replace the path built so far, so a leading slash is dropped and the
    // result starts from logDirectory.
    if (!part.empty() && part != "/") directory /= part;
  }
  return {directory, sessionName.substr(split + 1)};
}

// Each message once in a run: ship and follow list the directory again and
// again, and a planted link is news only the first time.
void Report(const SessionLookup& lookup, const std::string& message) {
  static std::set<std::string> told;
  // A message is noted as told when it is printed, so a lookup with report off does not silence a
  // later one.
  if (lookup.report && told.insert(message).second) {
    std::fprintf(stderr, "lgr: %s\n", message.c_str());
  }
}

// Whether the file can belong to the name asked for (all when none is).
bool Concerns(const std::vector<SessionReading>& readings, const std::optional<std::string>& name) {
  if (!name) return true;
  for (const SessionReading& reading : readings) {
    if (reading.sessionName == *name) return true;
  }
  return false;
}

// Size and time are part of the key, so a file that was written to gets a new entry and its start
// is read again.
struct HeaderKey {
  std::filesystem::path path;
  std::uintmax_t size;
  std::filesystem::file_time_type lastWrite;
  bool operator<(const HeaderKey& other) const {
    return std::tie(path, size, lastWrite) < std::tie(other.path, other.size, other.lastWrite);
  }
};

// Asked again for each listing by ship and follow; a file's start changes
// only when it is written.
bool IsSessionFileCached(const fs::path& path, std::uintmax_t size, fs::file_time_type lastWrite) {
  static std::map<HeaderKey, bool> known;
  const HeaderKey key{path, size, lastWrite};
  const auto found = known.find(key);
  if (found != known.end()) return found->second;
  // Keys of changed files pile up in a long run; past this bound all are forgotten and read again
  // at need.
  if (known.size() > 100000) known.clear();
  return known[key] = IsSessionFile(path);
}

}  // namespace

bool OpenedBefore(const SessionEntry& a, const SessionEntry& b) {
  // The number breaks a tie between files with the same time stamp.
  return std::tie(a.lastWrite, a.number) < std::tie(b.lastWrite, b.number);
}

fs::path ResolveLogDirectory(const fs::path& directory) {
  RequireDirectory(directory);
  const fs::path logDirectory = directory / format::kLogDirectoryName;
  std::error_code error;
  // Accepts the directory above or the log directory itself; a failed look counts as no such
  // sub-directory.
  return fs::is_directory(logDirectory, error) ? logDirectory : directory;
}

SessionLookup DefaultSessionLookup() {
  return SessionLookup{RegistryRootsToLookAt(settings::kDefaultRegistryRoot), true};
}

std::vector<SessionEntry> ListSessions(const fs::path& logDirectory,
                                       const std::optional<std::string>& sessionName,
                                       const SessionLookup& lookup) {
  NameInDirectory where{logDirectory, ""};
  std::string namePrefix;
  if (sessionName) {
    where = Locate(logDirectory, *sessionName);
    namePrefix = sessionName->substr(0, sessionName->size() - where.baseName.size());
  }
  std::vector<SessionEntry> entries;
  std::error_code error;
  // A sub-directory that does not exist gives an empty list; one that cannot be opened throws
  // below.
  if (!fs::is_directory(where.directory, error)) return entries;
  fs::directory_iterator files(where.directory, error);
  if (error) throw ToolError(ExitCode::kNoPermission, AboutPath(where.directory) + error.message());
  struct Present {
    fs::path path;
    std::uintmax_t size;
    fs::file_time_type lastWrite;
  };
  std::map<std::string, Present> present;
  for (const fs::directory_entry& file : files) {
    const std::string fileName = file.path().filename().string();
    const auto readings = format::SessionFileNameReadings(fileName);
    if (readings.empty()) continue;
    const EntryKind kind = EntryKindOf(file.path());
    if (kind == EntryKind::kMissing) continue;  // gone since the directory was read
    if (kind != EntryKind::kRegular) {
      std::vector<SessionReading> named;
      for (const auto& reading : readings) {
        named.push_back({namePrefix + reading.sessionName, reading.number});
      }
      if (Concerns(named, sessionName)) Report(lookup, SkippedMessage(file.path(), kind));
      continue;
    }
    const std::uintmax_t size = file.file_size(error);
    // The file may have been deleted by now; it is left out rather than ending the listing.
    if (error) continue;
    const fs::file_time_type lastWrite = LastWriteTime(file.path(), error);
    if (error) continue;
    present[fileName] = Present{file.path(), size, lastWrite};
  }
  std::vector<std::string> fileNames;
  for (const auto& [fileName, file] : present) fileNames.push_back(fileName);
  const CounterLookup counters = [&](const std::string& name) {
    return StoredCounter(lookup.registryRoots, name);
  };
  // The resolution is given the names of all files kept above, also those of other sessions; the
  // filter by session comes after it.
  for (const FileResolution& file : ResolveSessionFileNames(fileNames, counters, namePrefix)) {
    const Present& found = present.at(file.fileName);
    if (file.decidedBy == Evidence::kUndecided && Concerns(file.readings, sessionName)) {
      Report(lookup, "warning: " + UndecidedNotice(found.path.string(), file));
    }
    if (sessionName && file.chosen.sessionName != *sessionName) continue;
    entries.push_back(SessionEntry{found.path, file.chosen.sessionName, file.chosen.number,
                                   found.size, found.lastWrite, file.decidedBy,
                                   file.undecidedAlternatives,
                                   IsSessionFileCached(found.path, found.size, found.lastWrite)});
  }
  std::sort(entries.begin(), entries.end(), [](const SessionEntry& a, const SessionEntry& b) {
    if (a.sessionName != b.sessionName) return a.sessionName < b.sessionName;
    return OpenedBefore(a, b);
  });
  return entries;
}

void SortByNumber(std::vector<SessionEntry>& sessions) {
  // Stable, so sessions with the same name and number stay in the order they had.
  std::stable_sort(sessions.begin(), sessions.end(),
                   [](const SessionEntry& a, const SessionEntry& b) {
                     return std::tie(a.sessionName, a.number) < std::tie(b.sessionName, b.number);
                   });
}

SessionEntry SelectSession(const fs::path& directory, const std::string& sessionName,
                           std::optional<std::int32_t> selector, const SessionLookup& lookup) {
  const std::vector<SessionEntry> sessions =
      ListSessions(ResolveLogDirectory(directory), sessionName, lookup);
  const std::string what = "no session '" + sessionName + "'";
  if (sessions.empty()) throw ToolError(ExitCode::kNotFound, AboutPath(directory) + what);
  if (!selector) return sessions.back();
  if (*selector >= 0) {
    // 0 and up are session numbers; if one occurs twice, the older file is found first.
    for (const SessionEntry& session : sessions) {
      if (session.number == *selector) return session;
    }
    throw ToolError(ExitCode::kNotFound,
                    AboutPath(directory) + what + " with number " + std::to_string(*selector));
  }
  // Counts back from the latest: with 3 sessions, -1 gives index 1, -2 gives index 0, and -3 is
  // refused. Widened first, since negating the lowest int32 would overflow.
  const std::int64_t back = -static_cast<std::int64_t>(*selector);
  if (back >= static_cast<std::int64_t>(sessions.size())) {
    throw ToolError(ExitCode::kNotFound, AboutPath(directory) + "only " +
                                             std::to_string(sessions.size()) + " sessions of '" +
                                             sessionName + "'");
  }
  return sessions[sessions.size() - 1 - back];
}

std::optional<SessionEntry> SessionOpenedAfter(const std::vector<SessionEntry>& sessions,
                                               const SessionEntry& current) {
  // If current was last seen at time 10 and its file is now at 20, a session from 15 is not the
  // next one.
  SessionEntry reference = current;
  for (const SessionEntry& session : sessions) {
    // Its own entry is fresher than what the follower last saw of it.
    if (session.path == current.path) reference = session;
  }
  for (const SessionEntry& session : sessions) {
    // The first match is the next session as long as the list is ordered by time, which
    // ListSessions does within one name.
    if (session.path != current.path && OpenedBefore(reference, session)) return session;
  }
  return std::nullopt;
}

}  // namespace lgr
