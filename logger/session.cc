#include "logger/logger_object.h"

namespace logger {

bool LOGGER_CALL LoggerObject::OpenSession(const char*, const char*, int32_t level) {
  this->level = level;
  return true;
}

}  // namespace logger
