// The Logger: the component's one object kind.
//
// The object begins with the pointer to its table of operations (the C++
// vtable of the Logger interface), then holds, in this order, lock, file,
// level and registryRoot. Hosts reach it through the table alone.
#ifndef LOGGER_LOGGER_LOGGER_OBJECT_H_
#define LOGGER_LOGGER_LOGGER_OBJECT_H_

#include <cstdint>
#include <cstdio>

#include "logger.h"
#include "platform/lock.h"

namespace logger {

inline constexpr std::size_t kRegistryRootSize = 260;

class LoggerObject : public ::Logger {
 public:
  // Creation and destruction steps, in their fixed orders. Hosts get
  // Loggers from Create and give them back to Destroy; tests may also keep a
  // derived Logger of their own in automatic storage.
  LoggerObject() noexcept;
  ~LoggerObject();
  LoggerObject(const LoggerObject&) = delete;
  LoggerObject& operator=(const LoggerObject&) = delete;

  // Allocates and makes a Logger with its defaults; null when no memory is
  // obtained.
  static LoggerObject* Create() noexcept;
  // Destroys a Logger from Create and releases its memory.
  static void Destroy(LoggerObject* logger) noexcept;

  LoggerResult LOGGER_CALL QueryInterface(const LoggerGuid& iid, void** out) override;
  LoggerCount LOGGER_CALL AddRef() override;
  LoggerCount LOGGER_CALL Release() override;
  bool LOGGER_CALL OpenSession(const char* directory, const char* sessionName,
                               int32_t level) override;
  void LOGGER_CALL LogText(int32_t level, const char* text) override;
  void LOGGER_CALL LogInteger(int32_t level, int32_t value) override;
  void LOGGER_CALL LogNamedInteger(int32_t level, const char* name, int32_t value) override;
  void LOGGER_CALL LogXmlDocument(int32_t level, XmlDocument* document) override;
  void LOGGER_CALL LogXmlNode(int32_t level, XmlNode* node) override;
  void LOGGER_CALL SetRegistryRoot(const char* root) override;

  // The fields keep their names and this order, which is part of the
  // component's binary layout; tests inspect them.
  platform::Lock lock;
  std::FILE* file;
  int32_t level;
  char registryRoot[kRegistryRootSize];
};

}  // namespace logger

#endif  // LOGGER_LOGGER_LOGGER_OBJECT_H_
