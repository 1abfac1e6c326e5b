#include "logger/debug_trace.h"
#include "logger/logger_object.h"
#include "platform/guard.h"

namespace logger {
namespace {

// Everything the guarded steps touch lives here, not in their own frame: a
// fault abandons that frame, and the caller still needs to know nothing more
// than that it happened.
template <typename HostObject>
struct XmlRecord {
  ::Logger* logger;
  HostObject* host;
  int32_t level;
  char* text;
  int32_t out1;
  int32_t out2;
};

// The rendered text and its line end go through the table of operations, so
// that a LogText put in place of ours receives both records.
//
// Host objects are reached through their tables alone; a host written in C
// builds those tables without the C++ type information that a sanitizer's
// dynamic type check reads, so calls on host objects are kept out of it.
template <typename HostObject>
__attribute__((no_sanitize("vptr"))) void RenderWriteRelease(void* context) {
  XmlRecord<HostObject>& record = *static_cast<XmlRecord<HostObject>*>(context);
  record.host->RenderText(&record.text, &record.out1, &record.out2, 1, 1, 1, 0, 0);
  record.logger->LogText(record.level, record.text);
  record.logger->LogText(record.level, "\n");
  record.host->ReleaseText(record.text);
}

template <typename HostObject>
void LogRendering(::Logger* logger, int32_t level, HostObject* host, const char* faultMessage) {
  XmlRecord<HostObject> record{logger, host, level, nullptr, 0, 0};
  if (!platform::RunGuarded(&RenderWriteRelease<HostObject>, &record)) DebugTrace(faultMessage);
}

}  // namespace

// The level test comes first so that a dropped record costs a compare and a
// return. IsSuppressed stays outside the guard: a fault there is the host's.
__attribute__((no_sanitize("vptr"))) void LOGGER_CALL
LoggerObject::LogXmlDocument(int32_t recordLevel, XmlDocument* document) {
  if (recordLevel > level || document == nullptr) return;
  if (document->IsSuppressed()) return;
  LogRendering(this, recordLevel, document, kXmlDocumentFaultMessage);
}

void LOGGER_CALL LoggerObject::LogXmlNode(int32_t recordLevel, XmlNode* node) {
  if (recordLevel > level || node == nullptr) return;
  LogRendering(this, recordLevel, node, kXmlNodeFaultMessage);
}

}  // namespace logger
