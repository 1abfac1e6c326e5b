// Holders of a session name's counter lock that never let go, for the tests
// of a bounded wait: a thread of the test on every platform, and on POSIX a
// process stopped (SIGSTOP) while it holds the lock.
#ifndef LOGGER_TESTS_SESSION_LOCK_HOLDERS_H_
#define LOGGER_TESTS_SESSION_LOCK_HOLDERS_H_

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/env.h"
#include "platform/named_lock.h"

namespace session_testing {

class LockHolder {
 public:
  virtual ~LockHolder() = default;
  virtual bool holds() const = 0;
};

struct LockHolderKind {
  const char* name;
  std::function<std::unique_ptr<LockHolder>(const std::string& key)> start;
  friend void PrintTo(const LockHolderKind& kind, std::ostream* out) { *out << kind.name; }
};

// A thread that takes the lock and keeps it until the holder goes. A named
// mutex is owned by a thread, so the test's own thread must not be the one.
class ThreadLockHolder final : public LockHolder {
 public:
  explicit ThreadLockHolder(const std::string& key)
      : thread_([this, key] {
          platform::NamedLocks& locks = *platform::CurrentEnv().namedLocks;
          const platform::NamedLockHandle handle = locks.Acquire(key.c_str());
          std::unique_lock<std::mutex> guard(mutex_);
          held_ = handle != nullptr;
          taken_ = true;
          changed_.notify_all();
          changed_.wait(guard, [this] { return done_; });
          locks.Release(handle);
        }) {
    std::unique_lock<std::mutex> guard(mutex_);
    changed_.wait(guard, [this] { return taken_; });
  }
  ~ThreadLockHolder() override {
    {
      const std::lock_guard<std::mutex> guard(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  bool holds() const override { return held_; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool taken_ = false;
  bool held_ = false;
  bool done_ = false;
  std::thread thread_;
};

// The kinds of holder this platform has.
std::vector<LockHolderKind> LockHolderKinds();

}  // namespace session_testing

#endif  // LOGGER_TESTS_SESSION_LOCK_HOLDERS_H_
