/*
 * Waits on inotify until names in one directory that begin with a prefix change, and tells a
 * change among the entries from mere growth of the file being read. Wait sleeps in
 * InterruptibleWait, drains the queue and lets Relevant judge each event; events for other names
 * are swallowed and the wait goes on towards its deadline. When the watch is lost, armed_ is
 * cleared and Wait falls back to a short poll until Arm succeeds.
 */
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "tools/lgr/follow/change_watch.h"
#include "tools/lgr/posix/interruptible_wait.h"
#include "tools/lgr/text/console.h"

namespace lgr {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                  IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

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

  // False does not prove that the timeout has passed: it also comes early when only the file named
  // through Reading changed, and on an interrupt.
  bool Wait(std::chrono::milliseconds timeout) override {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (Clock::time_point now; (now = Clock::now()) < deadline && !InterruptRequested();) {
      if (!armed_) {
        // Nothing reports changes while there is no watch, so the result is true even if nothing
        // happened and even if Arm fails again.
        wait_.Readable(-1, std::min<Clock::duration>(deadline - now, kPollInterval));
        Arm();
        return true;
      }
      bool entries = false;
      if (wait_.Readable(descriptor_, deadline - now) && DrainFindsRelevant(entries)) {
        return entries;
      }
    }
    return false;
  }

 private:
  void Arm() {
    armed_ = descriptor_ >= 0 &&
             inotify_add_watch(descriptor_, directory_.c_str(), kEvents | IN_ONLYDIR) >= 0;
  }

  void Reading(const std::string& fileName) override { reading_ = fileName; }

  bool Relevant(const inotify_event& event, bool& entries) {
    // An overflow has dropped events of unknown names, so it counts as a change of entries. Adding
    // a watch to a directory that is still watched only renews it.
    if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW)) {
      armed_ = false;  // the directory itself went: watch it again once it is back
      entries = true;
      return true;
    }
    const bool named =
        event.len > 0 && std::string_view(event.name).substr(0, prefix_.size()) == prefix_;
    // With prefix "app" and reading_ "app.1", a write to app.1 is relevant but leaves entries
    // alone, while a write to app.2 or the deletion of app.1 sets it.
    if (named && ((event.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) ||
                  std::string_view(event.name) != reading_)) {
      entries = true;
    }
    return named;
  }

  bool DrainFindsRelevant(bool& entries) {
    alignas(inotify_event) char buffer[4096];
    bool relevant = false;
    // The descriptor is non-blocking, so read fails once the queue is empty and ends the loop.
    for (ssize_t count; (count = read(descriptor_, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + count;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        // Relevant must stand on the left: it also updates entries and armed_, so it has to run
        // for later events after one was relevant.
        relevant = Relevant(*event, entries) || relevant;
        at += sizeof(inotify_event) + event->len;
      }
    }
    if (!armed_) Arm();
    return relevant;
  }

  std::filesystem::path directory_;
  std::string prefix_;
  std::string reading_;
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
