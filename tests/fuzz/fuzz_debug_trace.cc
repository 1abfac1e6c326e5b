// The fuzz targets' DebugTrace: contained faults are expected outcomes of bad
// input, so the message is only checked to be one of the three.
#include <cstdlib>
#include <cstring>

#include "logger/debug_trace.h"

namespace logger {

void DebugTrace(const char* message) noexcept {
  if (std::strcmp(message, kRecordFaultMessage) != 0 &&
      std::strcmp(message, kXmlDocumentFaultMessage) != 0 &&
      std::strcmp(message, kXmlNodeFaultMessage) != 0) {
    std::abort();
  }
}

}  // namespace logger
