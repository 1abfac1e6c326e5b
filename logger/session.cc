// OpenSession: settles the level, makes the log directory, takes and
// advances the session number, rotates, opens the new file and writes the
// date-and-time header, in that order: hosts rely on it.
#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "format/path_join.h"
#include "format/session_file.h"
#include "logger/debug_trace.h"
#include "logger/logger_object.h"
#include "format/session_paths.h"
#include "platform/env.h"
#include "platform/file_system.h"
#include "platform/registry.h"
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

// The file's name below the log directory: what joining it to the
// directory's path appends, so a leading separator is dropped.
std::string NameInLogDirectory(const std::string& fileSessionName, std::int32_t number,
                               char separator) {
  std::string name = format::SessionFileName(fileSessionName, number);
  if (!name.empty() && name.front() == separator) name.erase(0, 1);
  return name;
}

// Tries of the counter's read when it fails for want of a descriptor or by
// a signal: a host thread may hold every descriptor for a moment. The pauses
// between them (1, 2, 4 ms) are spent holding the counter's lock.
constexpr int kCounterReadAttempts = 4;

bool IsTransient(long status) {
  return status == platform::registry_status::kTooManyOpenFiles ||
         status == platform::registry_status::kInterrupted;
}

settings::DwordReading ReadCounter(const std::string& keyPath) {
  for (int attempt = 0;; ++attempt) {
    const settings::DwordReading reading = settings::ReadRegistryDwordReading(
        keyPath.c_str(), settings::kLogSessionValue, 0, settings::RootKey::kCurrentUser);
    if (reading.outcome != settings::DwordReading::Outcome::kUnreadable ||
        !IsTransient(reading.status) || attempt + 1 == kCounterReadAttempts) {
      return reading;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1 << attempt));
  }
}

// File names are frozen as name and number run together, so the file ten
// back may also be session 0 of another name: L1's number 50 and L15's number
// 0 are both L150.lgr. That other name is this one with the old number's
// digits but its final 0; when it has a key in the store, it has been opened,
// and the file may be its session 0, which is never to be deleted.
bool MayBeSessionZeroOfAnotherName(const std::string& registryRoot, const char* sessionName,
                                   std::int32_t oldNumber) {
  const std::string digits = std::to_string(oldNumber);
  if (digits.back() != '0') return false;
  std::string otherKey = registryRoot;
  format::AppendPath(otherKey, sessionName + digits.substr(0, digits.size() - 1),
                     settings::kKeySeparator);
  return settings::RegistryKeyExists(otherKey.c_str(), settings::RootKey::kCurrentUser);
}

// Takes the number under the named lock of its key, so that openers of the
// same session name in other processes never take the same number; deletes
// the file ten back while the number is held. Without the lock the counter
// cannot be read and advanced as one step, and a counter that is there but
// cannot be read is not to be taken for a missing one (that would set it
// back and empty the sessions it had numbered): both are treated as a store
// that cannot be opened, the default number, nothing deleted, nothing
// written.
std::int32_t TakeSessionNumber(const std::string& keyPath, const std::string& registryRoot,
                               const char* sessionName, platform::DirectoryHandle logDirectory,
                               const std::string& fileSessionName) {
  platform::FileSystem& fileSystem = *platform::CurrentEnv().fileSystem;
  platform::TakeRefusal();
  const HeldNamedLock held(keyPath);
  if (!held.held()) {
    TraceRefusal(platform::refusal::kNoLock);
    return 0;
  }
  const settings::DwordReading reading = ReadCounter(keyPath);
  if (reading.outcome == settings::DwordReading::Outcome::kUnreadable) {
    DebugTrace(platform::refusal::kCounterUnreadable);
    return 0;
  }
  const std::int32_t number = reading.value;
  if (const std::optional<std::int32_t> old = format::NumberDeletedByOpening(number)) {
    if (logDirectory != nullptr && !MayBeSessionZeroOfAnotherName(registryRoot, sessionName, *old)) {
      fileSystem.RemoveFileIn(
          logDirectory,
          NameInLogDirectory(fileSessionName, *old, fileSystem.PathSeparator()).c_str());
    }
  }
  settings::WriteRegistryDword(keyPath.c_str(), settings::kLogSessionValue,
                               NextSessionNumber(number), settings::RootKey::kCurrentUser);
  return number;
}

// The log directory, held from before the rotation to after the new file is
// open, so that both happen inside the directory that was checked.
class HeldLogDirectory {
 public:
  HeldLogDirectory(platform::FileSystem& fileSystem, platform::DirectoryHandle handle)
      : fileSystem_(fileSystem), handle_(handle) {}
  ~HeldLogDirectory() { fileSystem_.CloseDirectory(handle_); }
  platform::DirectoryHandle get() const { return handle_; }
  HeldLogDirectory(const HeldLogDirectory&) = delete;
  HeldLogDirectory& operator=(const HeldLogDirectory&) = delete;

 private:
  platform::FileSystem& fileSystem_;
  platform::DirectoryHandle handle_;
};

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

  const char* root = logger.registryRoot;
  const std::string registryRoot(root, strnlen(root, sizeof logger.registryRoot));
  std::string keyPath = registryRoot;
  format::AppendPath(keyPath, sessionName, settings::kKeySeparator);
  const std::string fileSessionName = format::SessionNameInFilePath(sessionName, separator);

  // A name that leads out of the log directory is answered as a log
  // directory that cannot be used: the number is taken, nothing is rotated
  // or opened.
  platform::TakeRefusal();
  const bool staysInside = format::StaysInLogDirectory(sessionName);
  const HeldLogDirectory held(fileSystem,
                              staysInside ? fileSystem.OpenLogDirectory(path.c_str()) : nullptr);
  const char* directoryRefusal =
      staysInside ? platform::TakeRefusal() : platform::refusal::kNameLeavesDirectory;
  const std::int32_t number =
      TakeSessionNumber(keyPath, registryRoot, sessionName, held.get(), fileSessionName);

  if (held.get() == nullptr) {
    logger.file = nullptr;
    DebugTrace(directoryRefusal != nullptr ? directoryRefusal : platform::refusal::kUnstated);
  } else {
    platform::TakeRefusal();
    logger.file = fileSystem.OpenSessionFileIn(
        held.get(), NameInLogDirectory(fileSessionName, number, separator).c_str());
    if (logger.file == nullptr) TraceRefusal(platform::refusal::kUnstated);
  }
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
