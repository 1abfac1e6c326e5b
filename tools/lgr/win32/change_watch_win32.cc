#include <algorithm>
#include <thread>

#include "tools/lgr/follow/change_watch.h"
#include "tools/lgr/text/console.h"

namespace lgr {
namespace {

using Clock = std::chrono::steady_clock;

// How soon Ctrl-C, which only sets a flag from the console's thread, ends a
// wait.
constexpr auto kInterruptCheck = std::chrono::milliseconds(25);

class PollingWatch final : public ChangeWatch {
 public:
  bool Wait(std::chrono::milliseconds timeout) override {
    const Clock::time_point deadline =
        Clock::now() + std::min<Clock::duration>(timeout, kPollInterval);
    for (Clock::time_point now; (now = Clock::now()) < deadline && !InterruptRequested();) {
      std::this_thread::sleep_for(std::min<Clock::duration>(deadline - now, kInterruptCheck));
    }
    return true;  // a look tells nothing of what changed
  }
};

}  // namespace

std::unique_ptr<ChangeWatch> WatchForChanges(const std::filesystem::path&, const std::string&) {
  return std::make_unique<PollingWatch>();
}

}  // namespace lgr
