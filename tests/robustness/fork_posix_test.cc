// fork() while other threads of the host are writing records: the child gets
// Loggers whose locks are free, so it can write to the session it inherited
// and make and destroy Loggers, whatever the other threads were doing at the
// moment of the fork; and fork() after Loggers were destroyed out of the order
// they were made in, which mends the list of live Loggers that every fork
// walks. The host here is the library loaded by path and driven through its
// exports and table.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/robustness/robustness_support.h"
#include "tests/support/child_exit_posix.h"
#include "tests/support/loaded_component.h"

namespace robustness {
namespace {

constexpr int kChildren = 40;
constexpr int kLoggingThreads = 4;
constexpr auto kChildrenDeadline = std::chrono::seconds(20);
constexpr auto kHostDeadline = std::chrono::seconds(10);
constexpr auto kHostChildDeadline = std::chrono::seconds(5);

class LoadedLogger {
 public:
  LoadedLogger() {
    void* object = nullptr;
    if (component_.queryTarqInterface(LoggerObjectId, &object)) {
      logger_ = static_cast<::Logger*>(object);
    }
  }
  ~LoadedLogger() {
    if (logger_ != nullptr) component_.killInterface(LoggerObjectId, logger_);
  }
  LoadedLogger(const LoadedLogger&) = delete;
  LoadedLogger& operator=(const LoadedLogger&) = delete;

  ::Logger* get() const { return logger_; }
  const LoggerVtbl& table() const { return testing_support::TableOf(logger_); }
  testing_support::LoadedComponent& component() { return component_; }

 private:
  testing_support::LoadedComponent component_;
  ::Logger* logger_ = nullptr;
};

// The child's whole life: a record in the inherited session, a Logger of its
// own made and destroyed, the inherited one destroyed, then out without
// running the parent's exit handlers.
[[noreturn]] void LiveAsChild(LoadedLogger& inherited, int index) {
  const std::string record = "child " + std::to_string(index) + "\n";
  inherited.table().LogText(inherited.get(), 0, record.c_str());
  void* own = nullptr;
  if (!inherited.component().queryTarqInterface(LoggerObjectId, &own) || own == nullptr) _exit(1);
  inherited.component().killInterface(LoggerObjectId, own);
  inherited.component().killInterface(LoggerObjectId, inherited.get());
  _exit(0);
}

bool ExitedWithZero(const std::optional<int>& status) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// Waits for every child until the deadline, then kills those still there;
// answers how many exited with status 0.
int ReapChildren(const std::vector<pid_t>& children) {
  const auto deadline = std::chrono::steady_clock::now() + kChildrenDeadline;
  int succeeded = 0;
  for (const pid_t child : children) {
    if (ExitedWithZero(testing_support::WaitForChildExit(child, deadline))) ++succeeded;
  }
  return succeeded;
}

// How the host of the out-of-order case ends, as its exit status.
enum HostEnd : int { kHostLived = 0, kNoLogger, kNoFork, kHostChildHung, kHostChildFailed };

const char* HostEndText(int end) {
  switch (end) {
    case kNoLogger:
      return "a Logger could not be made";
    case kNoFork:
      return "its fork() failed";
    case kHostChildHung:
      return "its child did not end in time";
    case kHostChildFailed:
      return "its child did not exit with status 0";
    default:
      return "an unknown exit status";
  }
}

::Logger* MadeLogger(testing_support::LoadedComponent& component) {
  void* made = nullptr;
  if (!component.queryTarqInterface(LoggerObjectId, &made) || made == nullptr) _exit(kNoLogger);
  return static_cast<::Logger*>(made);
}

// Three Loggers made; the middle one destroyed, then the oldest, so that each
// unlinking must mend the pointers of the neighbours on both sides, or the
// next one follows a pointer into freed memory; another made, and a fork.
// Parent and child then each write one record to both sessions; the parent
// destroys both Loggers, the child makes and destroys one of its own.
[[noreturn]] void LiveAsOutOfOrderHost(const std::string& directory) {
  testing_support::LoadedComponent component;
  ::Logger* const oldest = MadeLogger(component);
  ::Logger* const middle = MadeLogger(component);
  ::Logger* const survivor = MadeLogger(component);
  component.killInterface(LoggerObjectId, middle);
  component.killInterface(LoggerObjectId, oldest);
  ::Logger* const newest = MadeLogger(component);
  const LoggerVtbl& table = testing_support::TableOf(survivor);
  table.OpenSession(survivor, directory.c_str(), "Survivor", 0);
  table.OpenSession(newest, directory.c_str(), "Newest", 0);

  const pid_t child = fork();
  if (child < 0) _exit(kNoFork);
  if (child == 0) {
    table.LogText(survivor, 0, "child\n");
    table.LogText(newest, 0, "child\n");
    // One of its own, made and destroyed on the list it inherited. The
    // inherited ones are left to the exit: their locks, made anew after the
    // fork, are ones ThreadSanitizer still takes for held when destroyed.
    component.killInterface(LoggerObjectId, MadeLogger(component));
    _exit(kHostLived);
  }
  // From a thread other than the forking one, which finds the locks free only
  // if the step after the fork left them.
  std::thread([&] {
    table.LogText(survivor, 0, "parent\n");
    table.LogText(newest, 0, "parent\n");
  }).join();
  const std::optional<int> childEnd = testing_support::WaitForChildExit(
      child, std::chrono::steady_clock::now() + kHostChildDeadline);
  component.killInterface(LoggerObjectId, newest);
  component.killInterface(LoggerObjectId, survivor);
  if (!childEnd) _exit(kHostChildHung);
  _exit(ExitedWithZero(childEnd) ? kHostLived : kHostChildFailed);
}

std::map<std::string, int> CountLines(const std::string& records) {
  std::map<std::string, int> counts;
  std::istringstream lines(records);
  for (std::string line; std::getline(lines, line);) ++counts[line];
  return counts;
}

TEST(ForkTest, AChildForkedWhileThreadsLogCanLogAndMakeLoggers) {
  testing_support::ScratchDirectory directory;
  testing_support::ScratchStore store;
  LoadedLogger logger;
  ASSERT_NE(logger.get(), nullptr);
  // Level 0 keeps the header out, so every line is a thread's or a child's.
  ASSERT_TRUE(logger.table().OpenSession(logger.get(), directory.path().c_str(), "Fork", 0));

  std::atomic<bool> stop{false};
  std::atomic<int> written{0};
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kLoggingThreads; ++thread) {
    threads.emplace_back([&logger, &stop, &written] {
      while (!stop) {
        logger.table().LogText(logger.get(), 0, "thread record\n");
        ++written;
      }
    });
  }
  // The forks begin once the threads are busy writing.
  const auto busyDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (written < 100 * kLoggingThreads && std::chrono::steady_clock::now() < busyDeadline) {
    std::this_thread::yield();
  }
  std::vector<pid_t> children;
  for (int index = 0; index < kChildren; ++index) {
    const pid_t child = fork();
    if (child == 0) LiveAsChild(logger, index);
    if (child > 0) children.push_back(child);
  }
  // The writers stop once every fork is made, so a hung child cannot make
  // them fill the disk while it is waited for.
  stop = true;
  for (std::thread& thread : threads) thread.join();
  const int succeeded = ReapChildren(children);

  EXPECT_EQ(succeeded, kChildren);
  const std::string records = ReadRecords(SessionFile(directory.path(), "Fork", 0));
  std::map<std::string, int> lines = CountLines(records);
  for (int index = 0; index < kChildren; ++index) {
    EXPECT_EQ(lines["child " + std::to_string(index)], 1) << "child " << index;
    lines.erase("child " + std::to_string(index));
  }
  EXPECT_GT(lines["thread record"], 0);
  lines.erase("thread record");
  EXPECT_TRUE(lines.empty()) << "a torn or mixed record: " << lines.begin()->first;
}

TEST(ForkTest, AHostThatDestroyedLoggersOutOfOrderForksAndLogsOnBothSides) {
  testing_support::ScratchDirectory directory;
  testing_support::ScratchStore store;
  // The host is a process of its own, so a step around its fork that never
  // ends fails this test at the deadline instead of hanging it.
  const pid_t host = fork();
  if (host == 0) LiveAsOutOfOrderHost(directory.path());
  ASSERT_GT(host, 0);
  const std::optional<int> status =
      testing_support::WaitForChildExit(host, std::chrono::steady_clock::now() + kHostDeadline);
  ASSERT_TRUE(status) << "the host did not end within " << kHostDeadline.count()
                      << " s: a step around its fork, or a record after it, never finished";
  ASSERT_TRUE(WIFEXITED(*status)) << "the host died of signal " << WTERMSIG(*status)
                                  << " (a sanitizer's report, if any, is above)";
  ASSERT_EQ(WEXITSTATUS(*status), kHostLived) << HostEndText(WEXITSTATUS(*status));

  const std::map<std::string, int> bothSides{{"child", 1}, {"parent", 1}};
  for (const char* name : {"Survivor", "Newest"}) {
    EXPECT_EQ(CountLines(ReadRecords(SessionFile(directory.path(), name, 0))), bothSides)
        << "the session " << name;
  }
}

}  // namespace
}  // namespace robustness
