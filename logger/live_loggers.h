// The Loggers that Create made and Destroy has not yet destroyed.
//
// fork() copies a process with only the forking thread in it. A Logger whose
// lock another thread held at that moment would keep that lock held for ever
// in the child, and the child's first record would wait for it. So every fork
// first takes the lock of every live Logger (each at a moment when no record
// is half written), the parent then leaves them, and the child makes them
// free again: a child may write records to the sessions it inherited, and
// make and destroy Loggers, from its one thread. Loggers built otherwise than
// by Create (a test's Logger in automatic storage) are not tracked.
#ifndef LOGGER_LOGGER_LIVE_LOGGERS_H_
#define LOGGER_LOGGER_LIVE_LOGGERS_H_

namespace logger {

class LoggerObject;

// Kept beside its Logger in the same allocation, so tracking a Logger
// cannot fail and leaves the Logger's own layout alone.
struct LiveLink {
  LoggerObject* logger;
  LiveLink* previous;
  LiveLink* next;
};

void TrackLiveLogger(LiveLink& link, LoggerObject& logger) noexcept;
void ForgetLiveLogger(LiveLink& link) noexcept;

}  // namespace logger

#endif  // LOGGER_LOGGER_LIVE_LOGGERS_H_
