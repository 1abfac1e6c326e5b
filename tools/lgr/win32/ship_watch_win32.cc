#include <algorithm>
#include <thread>

#include "tools/lgr/ship/ship_watch.h"
#include "tools/lgr/text/console.h"

namespace lgr {
namespace {

using Clock = std::chrono::steady_clock;

// How soon Ctrl-C, which only sets a flag from the console's thread, ends a
// wait.
constexpr auto kInterruptCheck = std::chrono::milliseconds(25);

// Each look lists the directory and compares sizes and times; only a file
// that changed is read.
class PollingShipWatch final : public ShipWatch {
 public:
  void Watch(const std::filesystem::path&, const std::filesystem::path&) override {}

  ShipWake Wait(std::chrono::milliseconds timeout) override {
    Pause(std::min<std::chrono::milliseconds>(timeout, kShipPollInterval));
    return ShipWake{true, true};
  }

  void Pause(std::chrono::milliseconds time) override {
    const Clock::time_point end = Clock::now() + time;
    for (Clock::time_point now; (now = Clock::now()) < end && !InterruptRequested();) {
      std::this_thread::sleep_for(std::min<Clock::duration>(end - now, kInterruptCheck));
    }
  }
};

}  // namespace

std::unique_ptr<ShipWatch> MakeShipWatch() { return std::make_unique<PollingShipWatch>(); }

}  // namespace lgr
