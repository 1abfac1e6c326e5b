/*
 * Answers false from XmlRecordsAvailable, so main.cc offers no XML options, and throws from
 * LogXmlFile.
 */
#include <stdexcept>

#include "tools/demo/xml_host.h"

namespace demo {

bool XmlRecordsAvailable() { return false; }

int LogXmlFile(Logger&, std::int32_t, const std::string&, const std::vector<std::string>&) {
  throw std::runtime_error("this build of the demo has no XML library");
}

}  // namespace demo
