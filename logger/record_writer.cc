#include "logger/logger_object.h"

namespace logger {

void LOGGER_CALL LoggerObject::LogText(int32_t, const char*) {}
void LOGGER_CALL LoggerObject::LogInteger(int32_t, int32_t) {}
void LOGGER_CALL LoggerObject::LogNamedInteger(int32_t, const char*, int32_t) {}

}  // namespace logger
