#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "tools/lgr/follow/change_watch.h"
#include "tools/lgr/text/console.h"

namespace lgr {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                  IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

// Ctrl-C must end a wait however long it is. The interrupt signals stay
// blocked outside ppoll, which unblocks them only while it waits, so one that
// arrives between the check of the flag and the wait is not lost.
class InterruptibleWait {
 public:
  InterruptibleWait() {
    sigset_t interrupts;
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGINT);
    sigaddset(&interrupts, SIGTERM);
    sigprocmask(SIG_BLOCK, &interrupts, &waitMask_);
    sigdelset(&waitMask_, SIGINT);
    sigdelset(&waitMask_, SIGTERM);
  }
  InterruptibleWait(const InterruptibleWait&) = delete;
  InterruptibleWait& operator=(const InterruptibleWait&) = delete;

  // Whether descriptor (-1: none) became readable within timeout.
  bool Readable(int descriptor, Clock::duration timeout) {
    if (InterruptRequested()) return false;
    pollfd watched{descriptor, POLLIN, 0};
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count();
    const timespec limit{static_cast<time_t>(nanoseconds / 1000000000), nanoseconds % 1000000000};
    return ppoll(&watched, descriptor < 0 ? 0 : 1, &limit, &waitMask_) > 0;
  }

 private:
  sigset_t waitMask_;
};

class InotifyWatch final : public ChangeWatch {
 public:
  InotifyWatch(std::filesystem::path directory, std::string prefix)
      : directory_(std::move(directory)),
        prefix_(std::move(prefix)),
        descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    Arm();
  }
  ~InotifyWatch() override {
    if (descriptor_ >= 0) close(descriptor_);
  }

  void Wait(std::chrono::milliseconds timeout) override {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (Clock::time_point now; (now = Clock::now()) < deadline && !InterruptRequested();) {
      if (!armed_) {
        wait_.Readable(-1, std::min<Clock::duration>(deadline - now, kPollInterval));
        return;
      }
      if (wait_.Readable(descriptor_, deadline - now) && DrainFindsRelevant()) return;
    }
  }

 private:
  void Arm() {
    armed_ = descriptor_ >= 0 &&
             inotify_add_watch(descriptor_, directory_.c_str(), kEvents | IN_ONLYDIR) >= 0;
  }

  bool Relevant(const inotify_event& event) {
    if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW)) {
      armed_ = false;  // the directory itself went: watch it again once it is back
      return true;
    }
    return event.len > 0 && std::string_view(event.name).substr(0, prefix_.size()) == prefix_;
  }

  bool DrainFindsRelevant() {
    alignas(inotify_event) char buffer[4096];
    bool relevant = false;
    for (ssize_t count; (count = read(descriptor_, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + count;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        relevant = Relevant(*event) || relevant;
        at += sizeof(inotify_event) + event->len;
      }
    }
    if (!armed_) Arm();
    return relevant;
  }

  std::filesystem::path directory_;
  std::string prefix_;
  int descriptor_;
  bool armed_ = false;
  InterruptibleWait wait_;
};

}  // namespace

std::unique_ptr<ChangeWatch> WatchForChanges(const std::filesystem::path& directory,
                                             const std::string& namePrefix) {
  return std::make_unique<InotifyWatch>(directory.empty() ? "." : directory, namePrefix);
}

}  // namespace lgr
