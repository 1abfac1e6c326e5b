// The fuzz targets' DebugTrace: contained faults are expected outcomes of bad
// input, so the message is only checked to be one of the three, or the reason
// why opening a session refused.
#include <cstdlib>
#include <cstring>

#include "logger/debug_trace.h"
#include "platform/refusal.h"

namespace logger {

void DebugTrace(const char* message) noexcept {
  if (std::strcmp(message, kRecordFaultMessage) != 0 &&
      std::strcmp(message, kXmlDocumentFaultMessage) != 0 &&
      std::strcmp(message, kXmlNodeFaultMessage) != 0 &&
      std::strncmp(message, platform::refusal::kPrefix, std::strlen(platform::refusal::kPrefix)) !=
          0) {
    std::abort();
  }
}

}  // namespace logger
