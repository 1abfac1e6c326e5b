// Wakes lgr ship when the host's directory or its log directory may have
// changed, so that a quiet host costs nothing and a new session file is
// opened as soon as it appears. Linux: inotify on both directories. Windows:
// ReadDirectoryChangesW on both, and a look every kShipPollInterval besides.
// A directory that cannot be watched (not there yet) is looked at every
// kShipPollInterval too, and watched as soon as it can be.
// posix/ship_watch_posix.cc and win32/ship_watch_win32.cc.
#ifndef LOGGER_TOOLS_LGR_SHIP_SHIP_WATCH_H_
#define LOGGER_TOOLS_LGR_SHIP_SHIP_WATCH_H_

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "tools/lgr/ship/held_file.h"

namespace lgr {

inline constexpr auto kShipPollInterval = std::chrono::milliseconds(250);

struct ShipWake {
  bool entries = false;   // files or folders may have appeared or gone: list again
  bool contents = false;  // a file may have grown
};

class ShipWatch {
 public:
  virtual ~ShipWatch() = default;
  // What to watch: the host's directory (for its Logger folder to appear or
  // be replaced) and the log directory (the same when there is no Logger).
  // Cheap when nothing changed since the last call.
  virtual void Watch(const std::filesystem::path& host, const std::filesystem::path& log) = 0;
  // Returns what may have changed, when timeout has passed (nothing), or
  // when Ctrl-C or SIGTERM came (CatchInterrupts must have been called).
  virtual ShipWake Wait(std::chrono::milliseconds timeout) = 0;
  // Sleeps for the whole time unless interrupted; changes wait for the next
  // Wait.
  virtual void Pause(std::chrono::milliseconds time) = 0;
  // The session files (*.lgr) that appeared in the log directory since the
  // last call, each opened the moment it appeared, while the shipper may
  // have been busy delivering: a host in a crash loop creates and rotation
  // deletes them faster than a batch is acknowledged. By path; empty where
  // files cannot be held (Windows).
  virtual std::map<std::string, std::unique_ptr<HeldFile>> TakeOpened() { return {}; }
};

std::unique_ptr<ShipWatch> MakeShipWatch();

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_SHIP_SHIP_WATCH_H_
