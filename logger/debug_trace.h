// The hook that receives the message of every contained fault. The shipped
// library's DebugTrace does nothing with it; test programs link their own
// recording DebugTrace in its place.
#ifndef LOGGER_LOGGER_DEBUG_TRACE_H_
#define LOGGER_LOGGER_DEBUG_TRACE_H_

namespace logger {

inline constexpr char kRecordFaultMessage[] = "GP in Logger!\n";
inline constexpr char kXmlDocumentFaultMessage[] = "GP in Logger XML!\n";
inline constexpr char kXmlNodeFaultMessage[] = "GP in Logger XML Node!\n";

void DebugTrace(const char* message) noexcept;

}  // namespace logger

#endif  // LOGGER_LOGGER_DEBUG_TRACE_H_
