// The three exported functions through which a host finds, makes and
// destroys the component's objects.
#include "logger.h"
#include "logger/logger_object.h"

// LOGGER_EXPORTED comes from the build: on ELF it makes the three functions
// the only visible symbols; on Windows the .def file exports them and fixes
// their ordinals.

namespace {

constexpr int32_t kEntryCount = 1;
constexpr int32_t kLoggerEntryValue = 1;

}  // namespace

extern "C" {

LOGGER_EXPORTED bool LOGGER_EXPORT_CALL GetSupportedObjects(int32_t* index, int32_t* identifier,
                                                            int32_t* entryValue) {
  if (*index == -1) {
    *index = kEntryCount;
    return true;
  }
  if (*index == 0) {
    *identifier = LoggerObjectId;
    *entryValue = kLoggerEntryValue;
    return true;
  }
  return false;
}

LOGGER_EXPORTED bool LOGGER_EXPORT_CALL QueryTarqInterface(int32_t identifier, void** object) {
  if (identifier != LoggerObjectId) return false;
  // Written once, after the Logger is fully made (null when no memory).
  *object = static_cast<::Logger*>(logger::LoggerObject::Create());
  return true;
}

LOGGER_EXPORTED bool LOGGER_EXPORT_CALL KillInterface(int32_t identifier, void* object) {
  if (identifier != LoggerObjectId) return false;
  if (object != nullptr) {
    logger::LoggerObject::Destroy(
        static_cast<logger::LoggerObject*>(static_cast<::Logger*>(object)));
  }
  return true;
}

}  // extern "C"
