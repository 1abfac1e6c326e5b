#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "tests/support/test_deadline.h"

namespace testing_support {
namespace {

// Not inheritable: a child started later must not keep it.
HANDLE DuplicateOfErrorStream() {
  const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  HANDLE copy = nullptr;
  if (errors == nullptr || errors == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), errors, GetCurrentProcess(), &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

void WriteAll(HANDLE stream, const std::string& text) {
  for (std::size_t written = 0; written < text.size();) {
    DWORD count = 0;
    if (!WriteFile(stream, text.data() + written, static_cast<DWORD>(text.size() - written), &count,
                   nullptr) ||
        count == 0) {
      return;
    }
    written += count;
  }
}

// Never destroyed: the watching thread may still wait on it while the
// program ends, and it must not hold that end up.
class Watchman {
 public:
  void Arm(const std::string& message, std::chrono::seconds limit) {
    std::lock_guard<std::mutex> lock(mutex_);
    message_ = message;
    deadline_ = std::chrono::steady_clock::now() + limit;
    armed_ = true;
    ++generation_;
    if (!watching_) {
      watching_ = true;
      std::thread([this] { Watch(); }).detach();
    }
    changed_.notify_all();
  }

  void Disarm() {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = false;
    changed_.notify_all();
  }

  HANDLE errors = nullptr;

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return armed_; });
      const unsigned watched = generation_;
      const bool ended =
          changed_.wait_until(lock, deadline_, [&] { return !armed_ || generation_ != watched; });
      if (!ended) {
        WriteAll(errors != nullptr ? errors : GetStdHandle(STD_ERROR_HANDLE), message_);
        // A Windows process keeps no list of its children; gtest's death
        // test children end at their own deadline.
        std::_Exit(EXIT_FAILURE);
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::string message_;
  std::chrono::steady_clock::time_point deadline_;
  unsigned generation_ = 0;
  bool armed_ = false;
  bool watching_ = false;
};

Watchman& TheWatchman() {
  static Watchman* const watchman = new Watchman;
  return *watchman;
}

}  // namespace

void PrepareTestDeadline() { TheWatchman().errors = DuplicateOfErrorStream(); }

void ArmTestDeadline(const std::string& test, std::chrono::seconds limit) {
  TheWatchman().Arm("\n[  HUNG    ] " + test + " did not end within " +
                        std::to_string(limit.count()) + " s; the program stops here\n",
                    limit);
}

void DisarmTestDeadline() { TheWatchman().Disarm(); }

}  // namespace testing_support
