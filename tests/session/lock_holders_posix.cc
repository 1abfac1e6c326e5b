#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/registry_store_layout.h"
#include "tests/session/lock_holders.h"

namespace session_testing {
namespace {

namespace layout = platform::store_layout;

// A child that takes the key's lock file as the component does and stops
// itself (SIGSTOP) while holding it; killed when the holder goes. The child
// makes only async-signal-safe calls, since the test process has threads.
class StoppedProcessLockHolder final : public LockHolder {
 public:
  explicit StoppedProcessLockHolder(const std::string& key) {
    const std::string lock =
        layout::KeyDirectoryPath(layout::StoreDirectory().value(), key).value() + "/" +
        layout::kLockFileName;
    int ready[2];
    if (pipe(ready) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      const int descriptor = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      const char taken = descriptor >= 0 && flock(descriptor, LOCK_EX) == 0 ? '1' : '0';
      if (write(ready[1], &taken, 1) != 1) _exit(1);
      raise(SIGSTOP);
      _exit(0);
    }
    close(ready[1]);
    char taken = '0';
    if (child_ > 0 && read(ready[0], &taken, 1) == 1 && taken == '1') {
      int status = 0;
      held_ = waitpid(child_, &status, WUNTRACED) == child_ && WIFSTOPPED(status);
    }
    close(ready[0]);
  }
  ~StoppedProcessLockHolder() override {
    if (child_ <= 0) return;
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  bool holds() const override { return held_; }

 private:
  pid_t child_ = -1;
  bool held_ = false;
};

}  // namespace

std::vector<LockHolderKind> LockHolderKinds() {
  return {
      {"StoppedProcess",
       [](const std::string& key) -> std::unique_ptr<LockHolder> {
         return std::make_unique<StoppedProcessLockHolder>(key);
       }},
      {"ThreadThatNeverLetsGo",
       [](const std::string& key) -> std::unique_ptr<LockHolder> {
         return std::make_unique<ThreadLockHolder>(key);
       }},
  };
}

}  // namespace session_testing
