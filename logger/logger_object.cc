#include "logger/logger_object.h"

#include <cstring>
#include <new>

#include "logger/live_loggers.h"
#include "platform/env.h"
#include "settings/registry_keys.h"

namespace logger {

// Creation order: table pointer (by the constructor), file, level,
// registryRoot, then the lock; hosts rely on this order. The root is emptied
// and then copied, as SetRegistryRoot does, though the copy overwrites it.
LoggerObject::LoggerObject() noexcept : file(nullptr), level(0) {
  registryRoot[0] = '\0';
  std::memcpy(registryRoot, settings::kDefaultRegistryRoot, sizeof settings::kDefaultRegistryRoot);
  lock.Initialize();
}

namespace {

// A Logger from Create is followed in its allocation by its link among the
// live Loggers.
constexpr std::size_t kLinkOffset =
    (sizeof(LoggerObject) + alignof(LiveLink) - 1) / alignof(LiveLink) * alignof(LiveLink);

LiveLink& LinkOf(LoggerObject* logger) {
  return *reinterpret_cast<LiveLink*>(reinterpret_cast<char*>(logger) + kLinkOffset);
}

}  // namespace

LoggerObject* LoggerObject::Create() noexcept {
  void* memory = platform::CurrentEnv().memory->Allocate(kLinkOffset + sizeof(LiveLink));
  if (memory == nullptr) return nullptr;
  LoggerObject* logger = new (memory) LoggerObject();
  TrackLiveLogger(*new (static_cast<char*>(memory) + kLinkOffset) LiveLink{}, *logger);
  return logger;
}

// Destruction order: close the stream, forget it, delete the lock; the
// memory is released last, by Destroy.
LoggerObject::~LoggerObject() {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  lock.Destroy();
}

void LoggerObject::Destroy(LoggerObject* logger) noexcept {
  ForgetLiveLogger(LinkOf(logger));
  // Called by its class's name: the destructor is not virtual, as a virtual one
  // would add an entry to the table of operations.
  logger->LoggerObject::~LoggerObject();
  platform::CurrentEnv().memory->Free(logger);
}

LoggerResult LOGGER_CALL LoggerObject::QueryInterface(const LoggerGuid&, void**) {
  return LOGGER_E_NOTIMPL;
}

LoggerCount LOGGER_CALL LoggerObject::AddRef() { return 0; }

LoggerCount LOGGER_CALL LoggerObject::Release() { return 0; }

// A root that does not fit with its terminator is refused and the old root
// kept: cutting it would silently move the session counters to another key.
void LOGGER_CALL LoggerObject::SetRegistryRoot(const char* root) {
  if (root == nullptr) return;
  const std::size_t length = strnlen(root, kRegistryRootSize);
  if (length >= kRegistryRootSize) return;
  // Emptied first, then copied over: hosts rely on this order of steps.
  registryRoot[0] = '\0';
  std::memcpy(registryRoot, root, length + 1);
}

}  // namespace logger
