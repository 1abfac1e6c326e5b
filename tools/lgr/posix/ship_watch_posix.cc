#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "format/session_file.h"
#include "tools/lgr/posix/interruptible_wait.h"
#include "tools/lgr/ship/ship_watch.h"

namespace lgr {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kEntryEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kContentEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;
constexpr std::uint32_t kGone = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW;

class InotifyShipWatch final : public ShipWatch {
 public:
  InotifyShipWatch() : descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~InotifyShipWatch() override {
    if (descriptor_ >= 0) close(descriptor_);
  }

  void Watch(const std::filesystem::path& host, const std::filesystem::path& log) override {
    if (host == host_ && log == log_ && armed_) return;
    Disarm();
    host_ = host;
    log_ = log;
    Arm();
  }

  ShipWake Wait(std::chrono::milliseconds timeout) override {
    ShipWake wake;
    if (!armed_) {
      wait_.Readable(-1, std::min<Clock::duration>(timeout, kShipPollInterval));
      Arm();
      wake.entries = true;
      return wake;
    }
    if (wait_.Readable(descriptor_, timeout)) Drain(wake);
    return wake;
  }

  void Pause(std::chrono::milliseconds time) override {
    const Clock::time_point end = Clock::now() + time;
    for (Clock::time_point now; (now = Clock::now()) < end && !InterruptRequested();) {
      wait_.Readable(-1, end - now);
    }
  }

 private:
  void Arm() {
    if (descriptor_ < 0 || host_.empty()) return;
    hostWatch_ = inotify_add_watch(descriptor_, host_.c_str(),
                                   IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM |
                                       IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    logWatch_ = log_ == host_ ? hostWatch_
                              : inotify_add_watch(descriptor_, log_.c_str(),
                                                  kEntryEvents | kContentEvents | IN_ONLYDIR);
    if (log_ == host_ && hostWatch_ >= 0) {
      hostWatch_ = inotify_add_watch(descriptor_, host_.c_str(),
                                     kEntryEvents | kContentEvents | IN_ONLYDIR);
      logWatch_ = hostWatch_;
    }
    armed_ = hostWatch_ >= 0 && logWatch_ >= 0;
  }

  void Disarm() {
    if (hostWatch_ >= 0) inotify_rm_watch(descriptor_, hostWatch_);
    if (logWatch_ >= 0 && logWatch_ != hostWatch_) inotify_rm_watch(descriptor_, logWatch_);
    hostWatch_ = logWatch_ = -1;
    armed_ = false;
  }

  void Drain(ShipWake& wake) {
    alignas(inotify_event) char buffer[16384];
    for (ssize_t count; (count = read(descriptor_, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + count;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        at += sizeof(inotify_event) + event->len;
        if (event->mask & kGone) {
          // A directory went (or events were lost): watch both again.
          wake.entries = true;
          if (event->mask & IN_IGNORED && event->wd != hostWatch_ && event->wd != logWatch_) {
            continue;  // an old watch's last word
          }
          armed_ = false;
          continue;
        }
        if (event->wd == logWatch_) {
          if (event->mask & kEntryEvents) wake.entries = true;
          if (event->mask & kContentEvents) wake.contents = true;
        }
        if (event->wd == hostWatch_ && event->len > 0 &&
            std::string_view(event->name) == format::kLogDirectoryName) {
          wake.entries = true;
        }
      }
    }
    if (!armed_) {
      Disarm();
      Arm();
    }
  }

  int descriptor_;
  std::filesystem::path host_;
  std::filesystem::path log_;
  int hostWatch_ = -1;
  int logWatch_ = -1;
  bool armed_ = false;
  InterruptibleWait wait_;
};

}  // namespace

std::unique_ptr<ShipWatch> MakeShipWatch() { return std::make_unique<InotifyShipWatch>(); }

}  // namespace lgr
