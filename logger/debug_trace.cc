/*
 * Discards each message unread, so a call has no effect.
 */
#include "logger/debug_trace.h"

namespace logger {

void DebugTrace(const char*) noexcept {}

}  // namespace logger
