#include "tools/lgr/read/log_directory.h"

#include <algorithm>
#include <system_error>
#include <tuple>

#include "format/session_file.h"
#include "tools/lgr/read/file_stamp.h"
#include "tools/lgr/read/input_file.h"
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
  const std::size_t split = sessionName.find_last_of("\\/");
  if (split == std::string::npos) return {logDirectory, sessionName};
  fs::path directory = logDirectory;
  std::string prefix = sessionName.substr(0, split);
  std::replace(prefix.begin(), prefix.end(), '\\', '/');
  for (const fs::path& part : fs::path(prefix)) {
    if (!part.empty() && part != "/") directory /= part;
  }
  return {directory, sessionName.substr(split + 1)};
}

// The reading of a file name that the listing asked for.
std::optional<format::ParsedSessionFileName> ReadingFor(
    const std::string& fileName, const std::optional<std::string>& baseName) {
  if (!baseName) return format::ParseSessionFileName(fileName);
  for (format::ParsedSessionFileName& reading : format::SessionFileNameReadings(fileName)) {
    if (reading.sessionName == *baseName) return reading;
  }
  return std::nullopt;
}

void AddEntry(const fs::directory_entry& file, const std::optional<std::string>& baseName,
              const std::string& namePrefix, std::vector<SessionEntry>& entries) {
  std::error_code error;
  if (!file.is_regular_file(error)) return;
  const auto reading = ReadingFor(file.path().filename().string(), baseName);
  if (!reading) return;
  const std::uintmax_t size = file.file_size(error);
  if (error) return;  // gone since the directory was read
  const fs::file_time_type lastWrite = LastWriteTime(file.path(), error);
  if (error) return;
  entries.push_back(SessionEntry{file.path(), namePrefix + reading->sessionName, reading->number,
                                 size, lastWrite});
}

}  // namespace

bool OpenedBefore(const SessionEntry& a, const SessionEntry& b) {
  return std::tie(a.lastWrite, a.number) < std::tie(b.lastWrite, b.number);
}

fs::path ResolveLogDirectory(const fs::path& directory) {
  RequireDirectory(directory);
  const fs::path logDirectory = directory / format::kLogDirectoryName;
  std::error_code error;
  return fs::is_directory(logDirectory, error) ? logDirectory : directory;
}

std::vector<SessionEntry> ListSessions(const fs::path& logDirectory,
                                       const std::optional<std::string>& sessionName) {
  NameInDirectory where{logDirectory, ""};
  std::optional<std::string> baseName;
  std::string namePrefix;
  if (sessionName) {
    where = Locate(logDirectory, *sessionName);
    baseName = where.baseName;
    namePrefix = sessionName->substr(0, sessionName->size() - where.baseName.size());
  }
  std::vector<SessionEntry> entries;
  std::error_code error;
  if (!fs::is_directory(where.directory, error)) return entries;
  fs::directory_iterator files(where.directory, error);
  if (error) throw ToolError(ExitCode::kNoPermission, AboutPath(where.directory) + error.message());
  for (const fs::directory_entry& file : files) AddEntry(file, baseName, namePrefix, entries);
  std::sort(entries.begin(), entries.end(), [](const SessionEntry& a, const SessionEntry& b) {
    if (a.sessionName != b.sessionName) return a.sessionName < b.sessionName;
    return OpenedBefore(a, b);
  });
  return entries;
}

SessionEntry SelectSession(const fs::path& directory, const std::string& sessionName,
                           std::optional<std::int32_t> selector) {
  const std::vector<SessionEntry> sessions =
      ListSessions(ResolveLogDirectory(directory), sessionName);
  const std::string what = "no session '" + sessionName + "'";
  if (sessions.empty()) throw ToolError(ExitCode::kNotFound, AboutPath(directory) + what);
  if (!selector) return sessions.back();
  if (*selector >= 0) {
    for (const SessionEntry& session : sessions) {
      if (session.number == *selector) return session;
    }
    throw ToolError(ExitCode::kNotFound,
                    AboutPath(directory) + what + " with number " + std::to_string(*selector));
  }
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
  SessionEntry reference = current;
  for (const SessionEntry& session : sessions) {
    // Its own entry is fresher than what the follower last saw of it.
    if (session.path == current.path) reference = session;
  }
  for (const SessionEntry& session : sessions) {
    if (session.path != current.path && OpenedBefore(reference, session)) return session;
  }
  return std::nullopt;
}

}  // namespace lgr
