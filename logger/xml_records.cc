#include "logger/logger_object.h"

namespace logger {

void LOGGER_CALL LoggerObject::LogXmlDocument(int32_t, XmlDocument*) {}
void LOGGER_CALL LoggerObject::LogXmlNode(int32_t, XmlNode*) {}

}  // namespace logger
