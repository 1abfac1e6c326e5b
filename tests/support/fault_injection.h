// Fault injection through the platform seam: wrappers that pass every call on
// to the real service until the Nth, then fail it (once, or from then on).
//
// Every fallible operation of every service in platform::Env counts as one
// call of a FaultPlan; wrappers that share a plan share its numbering, so one
// plan can walk a fault through every allocation, file, directory, store,
// lock and clock call of an operation in the order they happen. Operations
// that cannot fail (Memory::Free, Registry::CloseKey, NamedLocks::Release,
// FileSystem::PathSeparator) are passed on and not counted.
#ifndef LOGGER_TESTS_SUPPORT_FAULT_INJECTION_H_
#define LOGGER_TESTS_SUPPORT_FAULT_INJECTION_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "platform/file_system.h"

namespace testing_support {

// One counted call: which operation, with the argument that tells it apart
// (a path, a key, a value name, a size), and whether it was made to fail.
struct CountedCall {
  std::string operation;
  std::string argument;
  bool failed = false;
};

// Decides which calls fail. Calls are counted from 1.
class FaultPlan {
 public:
  // No call fails.
  FaultPlan() = default;
  // Call number failAt fails; with persistent, every later call fails too.
  FaultPlan(long failAt, bool persistent) : failAt_(failAt), persistent_(persistent) {}
  FaultPlan(const FaultPlan&) = delete;
  FaultPlan& operator=(const FaultPlan&) = delete;

  // Counts one call and answers whether it is to fail.
  bool NextCallFails() { return NextCallFails("call", ""); }
  bool NextCallFails(const char* operation, std::string argument) {
    const long call = ++calls_;
    const bool fails = failAt_ > 0 && (persistent_ ? call >= failAt_ : call == failAt_);
    if (fails) ++failures_;
    std::lock_guard<std::mutex> guard(mutex_);
    log_.push_back(CountedCall{operation, std::move(argument), fails});
    return fails;
  }
  long calls() const { return calls_; }
  long failures() const { return failures_; }
  // Every counted call so far, in order.
  std::vector<CountedCall> log() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return log_;
  }

 private:
  long failAt_ = 0;
  bool persistent_ = false;
  std::atomic<long> calls_{0};
  std::atomic<long> failures_{0};
  mutable std::mutex mutex_;
  std::vector<CountedCall> log_;
};

// The statuses an injected store failure answers: those of a registry that
// refuses access or has no such value.
inline constexpr long kInjectedAccessDenied = 5;
inline constexpr long kInjectedNotFound = 2;

// Memory whose planned allocations answer null.
class FailingMemory final : public platform::Memory {
 public:
  explicit FailingMemory(FaultPlan& plan, platform::Memory* inner = platform::DefaultMemory())
      : plan_(plan), inner_(inner) {}
  void* Allocate(std::size_t size) noexcept override {
    if (plan_.NextCallFails("Memory.Allocate", std::to_string(size))) return nullptr;
    return inner_->Allocate(size);
  }
  void Free(void* block) noexcept override { inner_->Free(block); }

 private:
  FaultPlan& plan_;
  platform::Memory* inner_;
};

// A file system whose planned operations fail as the real ones do: no
// directory made or opened, no file removed, no stream opened. Operations in
// a directory are logged with the directory's path and the name joined, as
// "FileSystem.RemoveFile" and "FileSystem.OpenSessionFile".
class FailingFileSystem final : public platform::FileSystem {
 public:
  FailingFileSystem(FaultPlan& plan, platform::FileSystem* inner) : plan_(plan), inner_(inner) {}
  char PathSeparator() const noexcept override { return inner_->PathSeparator(); }
  bool MakeDirectory(const char* path) noexcept override {
    if (plan_.NextCallFails("FileSystem.MakeDirectory", path)) return false;
    return inner_->MakeDirectory(path);
  }
  platform::DirectoryHandle OpenLogDirectory(const char* path) noexcept override {
    if (plan_.NextCallFails("FileSystem.OpenLogDirectory", path)) return nullptr;
    const platform::DirectoryHandle directory = inner_->OpenLogDirectory(path);
    if (directory != nullptr) {
      std::lock_guard<std::mutex> guard(mutex_);
      paths_.emplace_back(directory, path);
    }
    return directory;
  }
  void CloseDirectory(platform::DirectoryHandle directory) noexcept override {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      for (auto it = paths_.begin(); it != paths_.end(); ++it) {
        if (it->first == directory) {
          paths_.erase(it);
          break;
        }
      }
    }
    inner_->CloseDirectory(directory);
  }
  bool RemoveFileIn(platform::DirectoryHandle directory, const char* name) noexcept override {
    if (plan_.NextCallFails("FileSystem.RemoveFile", Joined(directory, name))) return false;
    return inner_->RemoveFileIn(directory, name);
  }
  std::FILE* OpenSessionFileIn(platform::DirectoryHandle directory,
                               const char* name) noexcept override {
    if (plan_.NextCallFails("FileSystem.OpenSessionFile", Joined(directory, name))) return nullptr;
    return inner_->OpenSessionFileIn(directory, name);
  }
  std::FILE* OpenSessionFile(const char* path) noexcept override {
    if (plan_.NextCallFails("FileSystem.OpenSessionFile", path)) return nullptr;
    return inner_->OpenSessionFile(path);
  }

 private:
  // The directory's path as it was opened (the core passes it with its
  // trailing separator), then the name.
  std::string Joined(platform::DirectoryHandle directory, const char* name) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (const auto& [handle, path] : paths_) {
      if (handle == directory) return path + name;
    }
    return name;
  }
  FaultPlan& plan_;
  platform::FileSystem* inner_;
  std::mutex mutex_;
  std::vector<std::pair<platform::DirectoryHandle, std::string>> paths_;
};

// A clock whose planned formatting fails, leaving the empty text.
class FailingTimeText final : public platform::TimeText {
 public:
  FailingTimeText(FaultPlan& plan, platform::TimeText* inner) : plan_(plan), inner_(inner) {}
  void FormatTime(char* out, std::size_t capacity) noexcept override {
    if (plan_.NextCallFails("TimeText.FormatTime", "")) {
      out[0] = '\0';
      return;
    }
    inner_->FormatTime(out, capacity);
  }
  void FormatDate(char* out, std::size_t capacity) noexcept override {
    if (plan_.NextCallFails("TimeText.FormatDate", "")) {
      out[0] = '\0';
      return;
    }
    inner_->FormatDate(out, capacity);
  }

 private:
  FaultPlan& plan_;
  platform::TimeText* inner_;
};

// A store whose planned calls answer a failing status: a key that cannot be
// opened (no handle given), a value that cannot be read or set.
// By default a key answers "access denied" and a value "not found"; with
// FailWith every planned call answers the status given instead (the store's
// answer to EMFILE, EIO, EACCES and the like: platform::registry_status).
class FailingRegistry final : public platform::Registry {
 public:
  FailingRegistry(FaultPlan& plan, platform::Registry* inner) : plan_(plan), inner_(inner) {}
  void FailWith(long status) { status_ = status; }
  long CreateKey(const char* subKey, platform::RegistryKey* key) noexcept override {
    if (plan_.NextCallFails("Registry.CreateKey", subKey)) return Status(kInjectedAccessDenied);
    return inner_->CreateKey(subKey, key);
  }
  long OpenKey(const char* subKey, platform::RegistryKey* key) noexcept override {
    if (plan_.NextCallFails("Registry.OpenKey", subKey)) return Status(kInjectedNotFound);
    return inner_->OpenKey(subKey, key);
  }
  long QueryValue(platform::RegistryKey key, const char* valueName, std::uint8_t* data,
                  std::uint32_t* size) noexcept override {
    if (plan_.NextCallFails("Registry.QueryValue", valueName)) return Status(kInjectedNotFound);
    return inner_->QueryValue(key, valueName, data, size);
  }
  long SetDwordValue(platform::RegistryKey key, const char* valueName,
                     std::uint32_t value) noexcept override {
    if (plan_.NextCallFails("Registry.SetDwordValue", valueName)) {
      return Status(kInjectedAccessDenied);
    }
    return inner_->SetDwordValue(key, valueName, value);
  }
  void CloseKey(platform::RegistryKey key) noexcept override { inner_->CloseKey(key); }

 private:
  long Status(long byDefault) const { return status_ != 0 ? status_ : byDefault; }
  FaultPlan& plan_;
  platform::Registry* inner_;
  long status_ = 0;
};

// Named locks whose planned acquisitions find no lock (the caller goes on
// unlocked).
class FailingNamedLocks final : public platform::NamedLocks {
 public:
  FailingNamedLocks(FaultPlan& plan, platform::NamedLocks* inner) : plan_(plan), inner_(inner) {}
  platform::NamedLockHandle Acquire(const char* name) noexcept override {
    if (plan_.NextCallFails("NamedLocks.Acquire", name)) return nullptr;
    return inner_->Acquire(name);
  }
  void Release(platform::NamedLockHandle handle) noexcept override { inner_->Release(handle); }

 private:
  FaultPlan& plan_;
  platform::NamedLocks* inner_;
};

// Which services a ScopedFaultyEnv wraps.
enum FaultyService : unsigned {
  kFaultyMemory = 1u << 0,
  kFaultyFileSystem = 1u << 1,
  kFaultyTimeText = 1u << 2,
  kFaultyRegistry = 1u << 3,
  kFaultyNamedLocks = 1u << 4,
  kEveryFaultyService = (1u << 5) - 1,
};

// The services of inner (by default those in use) with the chosen ones
// wrapped by failing wrappers that share one plan, for the life of this
// object.
class ScopedFaultyEnv {
 public:
  ScopedFaultyEnv(long failAt, bool persistent, unsigned services = kEveryFaultyService,
                  const platform::Env& inner = platform::CurrentEnv())
      : plan_(failAt, persistent),
        memory_(plan_, inner.memory),
        fileSystem_(plan_, inner.fileSystem),
        timeText_(plan_, inner.timeText),
        registry_(plan_, inner.registry),
        namedLocks_(plan_, inner.namedLocks),
        scope_(Wrap(inner, services)) {}
  FaultPlan& plan() { return plan_; }
  const FaultPlan& plan() const { return plan_; }
  FailingRegistry& registry() { return registry_; }

 private:
  platform::Env Wrap(platform::Env env, unsigned services) {
    if (services & kFaultyMemory) env.memory = &memory_;
    if (services & kFaultyFileSystem) env.fileSystem = &fileSystem_;
    if (services & kFaultyTimeText) env.timeText = &timeText_;
    if (services & kFaultyRegistry) env.registry = &registry_;
    if (services & kFaultyNamedLocks) env.namedLocks = &namedLocks_;
    return env;
  }
  FaultPlan plan_;
  FailingMemory memory_;
  FailingFileSystem fileSystem_;
  FailingTimeText timeText_;
  FailingRegistry registry_;
  FailingNamedLocks namedLocks_;
  platform::ScopedEnvForTesting scope_;
};

// The default services with memory replaced by FailingMemory, for the life of
// this object.
class ScopedFailingMemory {
 public:
  explicit ScopedFailingMemory(long failAt, bool persistent = false)
      : env_(failAt, persistent, kFaultyMemory, platform::DefaultEnv()) {}
  const FaultPlan& plan() const { return env_.plan(); }

 private:
  ScopedFaultyEnv env_;
};

}  // namespace testing_support

#endif  // LOGGER_TESTS_SUPPORT_FAULT_INJECTION_H_
