#include "logger/live_loggers.h"

#include <type_traits>

#include "logger/logger_object.h"
#include "platform/fork.h"
#include "platform/lock.h"

namespace logger {
namespace {

// Made on the first Create and never destroyed, so that a Logger destroyed
// from an exit handler still finds it. Its lock guards the list and is always
// taken before any Logger's lock, never after.
struct LiveLoggers {
  LiveLoggers() noexcept;
  platform::Lock lock;
  LiveLink* first = nullptr;
};

LiveLoggers& Live() noexcept {
  static_assert(std::is_trivially_destructible_v<LiveLoggers>);
  static LiveLoggers live;
  return live;
}

void TakeEveryLockBeforeFork() {
  LiveLoggers& live = Live();
  live.lock.Enter();
  for (LiveLink* link = live.first; link != nullptr; link = link->next) link->logger->lock.Enter();
}

void LeaveEveryLockInParent() {
  LiveLoggers& live = Live();
  for (LiveLink* link = live.first; link != nullptr; link = link->next) link->logger->lock.Leave();
  live.lock.Leave();
}

void FreeEveryLockInChild() {
  LiveLoggers& live = Live();
  for (LiveLink* link = live.first; link != nullptr; link = link->next) {
    link->logger->lock.ResetInForkedChild();
  }
  live.lock.ResetInForkedChild();
}

LiveLoggers::LiveLoggers() noexcept {
  lock.Initialize();
  platform::RunAroundForks(&TakeEveryLockBeforeFork, &LeaveEveryLockInParent,
                           &FreeEveryLockInChild);
}

}  // namespace

void TrackLiveLogger(LiveLink& link, LoggerObject& logger) noexcept {
  LiveLoggers& live = Live();
  live.lock.Enter();
  link.logger = &logger;
  link.previous = nullptr;
  link.next = live.first;
  if (live.first != nullptr) live.first->previous = &link;
  live.first = &link;
  live.lock.Leave();
}

void ForgetLiveLogger(LiveLink& link) noexcept {
  LiveLoggers& live = Live();
  live.lock.Enter();
  if (link.previous != nullptr) {
    link.previous->next = link.next;
  } else {
    live.first = link.next;
  }
  if (link.next != nullptr) link.next->previous = link.previous;
  live.lock.Leave();
}

}  // namespace logger
