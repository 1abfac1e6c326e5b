// OpenSession: settles the level, makes the log directory, takes and
// advances the session number, rotates, opens the new file and writes the
// date-and-time header, in that order: hosts rely on it.
#include <cstring>
#include <new>
#include <string>

#include "format/path_join.h"
#include "format/session_file.h"
#include "logger/debug_trace.h"
#include "logger/logger_object.h"
#include "format/session_paths.h"
#include "platform/env.h"
#include "platform/refusal.h"
#include "settings/registry_keys.h"
#include "settings/registry_settings.h"

namespace logger {
namespace {

constexpr std::size_t kTimeTextSize = 256;
constexpr std::int32_t kHeaderLevel = 1;

// Passes on why the step that just failed refused, as its service noted it,
// or else fallback. Each step clears the notes of earlier ones first.
void TraceRefusal(const char* fallback) {
  const char* noted = platform::TakeRefusal();
  DebugTrace(noted != nullptr ? noted : fallback);
}

// The advanced counter, wrapping in 32 bits (2147483647 is followed by
// -2147483648) without signed overflow.
std::int32_t NextSessionNumber(std::int32_t number) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(number) + 1u);
}

class HeldNamedLock {
 public:
  explicit HeldNamedLock(const std::string& name)
      : locks_(*platform::CurrentEnv().namedLocks), handle_(locks_.Acquire(name.c_str())) {}
  ~HeldNamedLock() { locks_.Release(handle_); }
  bool held() const { return handle_ != nullptr; }
  HeldNamedLock(const HeldNamedLock&) = delete;
  HeldNamedLock& operator=(const HeldNamedLock&) = delete;

 private:
  platform::NamedLocks& locks_;
  platform::NamedLockHandle handle_;
};

// Takes the number under the named lock of its key, so that openers of the
// same session name in other processes never take the same number; deletes
// the file ten back while the number is held. Without the lock the counter
// cannot be read and advanced as one step, so it is treated as a store that
// cannot be opened: the default number, nothing deleted, nothing written.
std::int32_t TakeSessionNumber(const std::string& keyPath, const std::string& logDirectory,
                               const std::string& fileSessionName) {
  const platform::Env& env = platform::CurrentEnv();
  platform::TakeRefusal();
  const HeldNamedLock held(keyPath);
  if (!held.held()) {
    TraceRefusal(platform::refusal::kNoLock);
    return 0;
  }
  const std::int32_t number = settings::ReadRegistryDword(
      keyPath.c_str(), settings::kLogSessionValue, 0, settings::RootKey::kCurrentUser);
  if (const std::optional<std::int32_t> old = format::NumberDeletedByOpening(number)) {
    std::string deletePath = logDirectory;
    format::AppendPath(deletePath, format::SessionFileName(fileSessionName, *old),
                       env.fileSystem->PathSeparator());
    env.fileSystem->RemoveFile(deletePath.c_str());
  }
  settings::WriteRegistryDword(keyPath.c_str(), settings::kLogSessionValue,
                               NextSessionNumber(number), settings::RootKey::kCurrentUser);
  return number;
}

// The date text, the time text and a line feed. The time is fetched first,
// so a session opened at midnight may carry the new day with the old time.
// The texts are read only within their buffers, whatever the services left.
std::string HeaderText() {
  platform::TimeText& timeText = *platform::CurrentEnv().timeText;
  char time[kTimeTextSize] = {};
  char date[kTimeTextSize] = {};
  timeText.FormatTime(time, sizeof time);
  timeText.FormatDate(date, sizeof date);
  std::string header(date, strnlen(date, sizeof date));
  header.append(time, strnlen(time, sizeof time));
  header += '\n';
  return header;
}

// Steps from the log directory to the header. The header goes through the
// Logger's own table, so a LogText put in its place receives it too.
void OpenSessionFile(LoggerObject& logger, const char* directory, const char* sessionName) {
  platform::FileSystem& fileSystem = *platform::CurrentEnv().fileSystem;
  const char separator = fileSystem.PathSeparator();
  std::string path = directory;
  format::AppendPath(path, std::string(format::kLogDirectoryName) + separator, separator);
  fileSystem.MakeDirectory(path.c_str());
  const std::string logDirectory = path;

  const char* root = logger.registryRoot;
  std::string keyPath(root, strnlen(root, sizeof logger.registryRoot));
  format::AppendPath(keyPath, sessionName, settings::kKeySeparator);
  const std::string fileSessionName = format::SessionNameInFilePath(sessionName, separator);
  const std::int32_t number = TakeSessionNumber(keyPath, logDirectory, fileSessionName);

  format::AppendPath(path, format::SessionFileName(fileSessionName, number), separator);
  platform::TakeRefusal();
  logger.file = fileSystem.OpenSessionFile(path.c_str());
  if (logger.file == nullptr) TraceRefusal(platform::refusal::kUnstated);
  logger.LogText(kHeaderLevel, HeaderText().c_str());
}

}  // namespace

bool LOGGER_CALL LoggerObject::OpenSession(const char* directory, const char* sessionName,
                                           int32_t level) {
  if (level == -1) {
    level = settings::ReadRegistryDword(settings::kLogLevelKey, settings::kLogLevelValue, 0,
                                        settings::RootKey::kCurrentUser);
  }
  this->level = level;
  // A new session ends the one before, whether or not its own file opens.
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  if (directory == nullptr || sessionName == nullptr) return true;

  // Without memory for the paths the session stays without a stream, like
  // one whose file cannot be opened.
  try {
    OpenSessionFile(*this, directory, sessionName);
  } catch (const std::bad_alloc&) {
    DebugTrace(platform::refusal::kNoMemory);
  }
  return true;
}

}  // namespace logger
