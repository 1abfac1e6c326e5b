// The host's XML documents and nodes, as the demo hands them to the Logger.
#ifndef LOGGER_TOOLS_DEMO_XML_HOST_H_
#define LOGGER_TOOLS_DEMO_XML_HOST_H_

#include <cstdint>
#include <string>
#include <vector>

#include "logger.h"

namespace demo {

// False in a build without an XML library.
bool XmlRecordsAvailable();

// Parses the file and logs it through LogXmlDocument, then every node that
// one of the XPath queries selects through LogXmlNode. Answers how many nodes
// were logged; throws std::runtime_error when the file cannot be parsed or a
// query is malformed.
int LogXmlFile(Logger& logger, std::int32_t level, const std::string& path,
               const std::vector<std::string>& nodeQueries);

}  // namespace demo

#endif  // LOGGER_TOOLS_DEMO_XML_HOST_H_
