/*
 * Waits for changes in a log directory through inotify and, on a second thread, opens new session
 * files before they can vanish. Watch points both parts at their directories; Wait then blocks
 * until the kernel has events, which Drain turns into the flags of a ShipWake, and TakeOpened
 * hands over the files held so far. The two parts have an inotify descriptor each, so neither
 * reads the other's events. While armed_ is false, because a watch was lost or could not be set,
 * Wait sleeps briefly and tries Arm again.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "format/session_file.h"
#include "tools/lgr/posix/interruptible_wait.h"
#include "tools/lgr/ship/ship_watch.h"

namespace lgr {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kEntryEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kContentEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;
// IN_Q_OVERFLOW comes with watch descriptor -1 and means that events were dropped, so it is
// handled like a lost directory.
constexpr std::uint32_t kGone = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW;

// Opens each session file that appears in the log directory at once, on a
// thread of its own, so that a shipper busy with a batch (or a slow disk)
// does not leave rotation the time to delete it unread.
class EarlyOpener {
 public:
  EarlyOpener() : descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // Without the pipe the destructor could not wake a thread blocked in poll, so no thread starts
    // if either step fails.
    if (descriptor_ >= 0 && pipe2(wake_, O_CLOEXEC | O_NONBLOCK) == 0) {
      thread_ = std::thread([this] { Run(); });
    }
  }
  ~EarlyOpener() {
    // The flag is set before the byte is written, so the woken thread sees it; the descriptors
    // stay open until join because the thread still polls them.
    stopping_ = true;
    if (thread_.joinable()) {
      const char byte = 0;
      (void)!write(wake_[1], &byte, 1);
      thread_.join();
      close(wake_[0]);
      close(wake_[1]);
    }
    if (descriptor_ >= 0) close(descriptor_);
  }

  void Watch(const std::filesystem::path& log) {
    // The lock is held until watch_ is stored: an event can reach Run before that, and Opened must
    // compare it with the new value.
    std::lock_guard<std::mutex> lock(mutex_);
    if (log == log_ && watch_ >= 0) return;
    if (watch_ >= 0) inotify_rm_watch(descriptor_, watch_);
    log_ = log;
    watch_ = inotify_add_watch(descriptor_, log_.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
  }

  std::map<std::string, std::unique_ptr<HeldFile>> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::move(opened_);
  }

 private:
  // Past this many unclaimed files the oldest claims are dropped: the
  // listing finds the files still there all the same.
  static constexpr std::size_t kMostHeld = 4096;

  void Run() {
    alignas(inotify_event) char buffer[16384];
    while (!stopping_) {
      pollfd watched[2] = {{descriptor_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (poll(watched, 2, -1) <= 0) continue;
      for (ssize_t count; (count = read(descriptor_, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + count;) {
          const auto* event = reinterpret_cast<const inotify_event*>(at);
          // event->len counts the padded name that follows the fixed part: with a len of 16 the
          // next event starts 32 bytes on.
          at += sizeof(inotify_event) + event->len;
          if (event->len > 0) Opened(event->wd, event->name);
        }
      }
    }
  }

  void Opened(int watch, std::string_view name) {
    if (!name.ends_with(".lgr")) return;
    std::filesystem::path path;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // An event still queued for the previous directory would be joined to the wrong path.
      if (watch != watch_) return;
      path = log_ / std::string(name);
    }
    // Opened outside the lock, so that a slow disk does not hold up Watch or Take.
    std::unique_ptr<HeldFile> file = HeldFile::Open(path);
    if (!file) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (opened_.size() >= kMostHeld) opened_.erase(opened_.begin());
    opened_[path.string()] = std::move(file);
  }

  int descriptor_;
  int wake_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::filesystem::path log_;
  int watch_ = -1;
  std::map<std::string, std::unique_ptr<HeldFile>> opened_;
  std::thread thread_;
};

class InotifyShipWatch final : public ShipWatch {
 public:
  InotifyShipWatch() : descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~InotifyShipWatch() override {
    if (descriptor_ >= 0) close(descriptor_);
  }

  void Watch(const std::filesystem::path& host, const std::filesystem::path& log) override {
    opener_.Watch(log);
    if (host == host_ && log == log_ && armed_) return;
    Disarm();
    host_ = host;
    log_ = log;
    Arm();
  }

  std::map<std::string, std::unique_ptr<HeldFile>> TakeOpened() override { return opener_.Take(); }

  ShipWake Wait(std::chrono::milliseconds timeout) override {
    ShipWake wake;
    if (!armed_) {
      // With no watch to wait on, sleep at most kShipPollInterval, try again, and report entries,
      // since changes in the meantime went unseen.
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
      // A wait can end early on a signal, so the time left is worked out anew on each turn.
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
      // inotify keeps one watch per directory and a second add replaces its mask, so this one now
      // reports content events as well.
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
          // Removing a watch queues an IN_IGNORED for it. If Disarm drops watch 3 and Arm gets 5,
          // the late event for 3 must not disarm again.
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
    // Done after the queue is empty, so several loss events in one batch cost a single rearm.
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
  EarlyOpener opener_;
};

}  // namespace

std::unique_ptr<ShipWatch> MakeShipWatch() { return std::make_unique<InotifyShipWatch>(); }

}  // namespace lgr
