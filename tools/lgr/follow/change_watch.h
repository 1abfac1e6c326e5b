// Waking a follower when a file it reads may have changed, so that it costs
// nothing while the host is quiet. Linux: inotify on the file's directory.
// Windows: a look every kPollInterval, the directory notification there
// being unreliable for a file another process keeps open and writes.
#ifndef LOGGER_TOOLS_LGR_FOLLOW_CHANGE_WATCH_H_
#define LOGGER_TOOLS_LGR_FOLLOW_CHANGE_WATCH_H_

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace lgr {

class ChangeWatch {
 public:
  virtual ~ChangeWatch() = default;
  // Returns when an entry of the directory whose name begins with the prefix
  // may have changed, when timeout has passed, or when Ctrl-C was pressed
  // (CatchInterrupts must have been called). A directory that cannot be
  // watched (not there yet) is looked at every kPollInterval instead, and
  // watched as soon as it can be. Answers whether entries with the prefix
  // may have appeared or gone (a listing is due), as opposed to a file that
  // may only have grown: in a directory of many entries the follower lists
  // it only then.
  virtual bool Wait(std::chrono::milliseconds timeout) = 0;
  // The file the follower reads now: that it changed means no listing is
  // due; any other file with the prefix that changed may be a newer session.
  virtual void Reading(const std::string& fileName) { (void)fileName; }
};

inline constexpr auto kPollInterval = std::chrono::milliseconds(250);

std::unique_ptr<ChangeWatch> WatchForChanges(const std::filesystem::path& directory,
                                             const std::string& namePrefix);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_FOLLOW_CHANGE_WATCH_H_
