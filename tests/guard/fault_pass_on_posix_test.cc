// A fault outside every guarded region reaches the host as the kernel would
// have delivered it had the component never been loaded. Each case runs in a
// child process that loads the library by path, installs its own handling
// of the signal, writes a record (which installs the component's handler on
// top of the host's) and then faults. The parent checks how the child ended
// and how often, and how, the host's handler was called.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/child_exit_posix.h"
#include "tests/support/loaded_component.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/scratch_store.h"
#include "tests/support/unreadable_memory.h"

namespace {

enum class Disposition { kHandler, kDefault, kIgnore };
enum class Fault { kProcessor, kBusError, kSent };

struct PassOnCase {
  const char* name;
  int signalNumber;
  Disposition disposition;
  unsigned flags;  // of the host's handler
  bool masksUsr1;
  bool handlerReturns;  // otherwise it ends the process with kHandledExit
  Fault fault;
  // How the child must end: killed by this signal, or else exited with this code.
  int killedBy;
  int exitCode;
  int handlerCalls;
};

constexpr int kHandledExit = 40;
constexpr int kSurvivedExit = 41;
constexpr int kLoopingExit = 42;
constexpr int kSetUpFailedExit = 43;
constexpr int kMaxHandlerCalls = 3;  // a handler called more often is looping

// Set up in the child before it faults; read by the host's handler.
struct ChildState {
  int reportDescriptor = -1;
  const PassOnCase* plan = nullptr;
  const void* faultAddress = nullptr;
  int calls = 0;
} child;

void Report(char what) { static_cast<void>(write(child.reportDescriptor, &what, 1)); }

bool Blocked(int signalNumber) {
  sigset_t current;
  pthread_sigmask(SIG_BLOCK, nullptr, &current);
  return sigismember(&current, signalNumber) == 1;
}

// Reports 'c' for each call and a letter for each way it was not called as
// the kernel calls a handler: 's' wrong signal, 'a' wrong fault address,
// 'd' own signal blocked under SA_NODEFER or not blocked without it, 'm'
// its sa_mask not applied.
void CheckCall(int signalNumber) {
  const PassOnCase& plan = *child.plan;
  Report('c');
  if (++child.calls > kMaxHandlerCalls) _exit(kLoopingExit);
  if (signalNumber != plan.signalNumber) Report('s');
  if (Blocked(signalNumber) == ((plan.flags & SA_NODEFER) != 0)) Report('d');
  if (plan.masksUsr1 && !Blocked(SIGUSR1)) Report('m');
  if (!plan.handlerReturns) _exit(kHandledExit);
}

void HostInfoHandler(int signalNumber, siginfo_t* info, void*) {
  if (child.faultAddress != nullptr && info->si_addr != child.faultAddress) Report('a');
  CheckCall(signalNumber);
}

void HostPlainHandler(int signalNumber) { CheckCall(signalNumber); }

void InstallHostDisposition(const PassOnCase& plan) {
  struct sigaction host = {};
  sigemptyset(&host.sa_mask);
  if (plan.masksUsr1) sigaddset(&host.sa_mask, SIGUSR1);
  host.sa_flags = static_cast<int>(plan.flags);
  if (plan.disposition == Disposition::kDefault) {
    host.sa_handler = SIG_DFL;
  } else if (plan.disposition == Disposition::kIgnore) {
    host.sa_handler = SIG_IGN;
  } else if ((plan.flags & SA_SIGINFO) != 0) {
    host.sa_sigaction = &HostInfoHandler;
  } else {
    host.sa_handler = &HostPlainHandler;
  }
  sigaction(plan.signalNumber, &host, nullptr);
}

// A record through the exports and the table, as a host writes one; answers
// whether the component's handler now stands in front of the host's.
bool WriteARecord(const PassOnCase& plan, const std::string& directory) {
  struct sigaction before = {};
  sigaction(plan.signalNumber, nullptr, &before);
  testing_support::LoadedComponent component;
  void* object = nullptr;
  if (!component.queryTarqInterface(LoggerObjectId, &object) || object == nullptr) return false;
  ::Logger* logger = static_cast<::Logger*>(object);
  const LoggerVtbl& table = testing_support::TableOf(logger);
  table.OpenSession(logger, directory.c_str(), "PassOn", 0);
  table.LogText(logger, 0, "a record, so that the fault handler is in place\n");
  component.killInterface(LoggerObjectId, logger);
  struct sigaction after = {};
  sigaction(plan.signalNumber, nullptr, &after);
  return after.sa_sigaction != before.sa_sigaction;
}

// A page of a file mapped beyond the file's end: reading it raises SIGBUS.
const volatile char* PageBeyondTheFileEnd() {
  char path[] = "/tmp/pass_on_bus_XXXXXX";
  const int descriptor = mkstemp(path);
  if (descriptor < 0) return nullptr;
  unlink(path);
  void* page = mmap(nullptr, static_cast<size_t>(sysconf(_SC_PAGESIZE)), PROT_READ, MAP_SHARED,
                    descriptor, 0);
  close(descriptor);
  return page == MAP_FAILED ? nullptr : static_cast<const char*>(page);
}

[[noreturn]] void RunChild(const PassOnCase& plan, const std::string& directory,
                           int reportDescriptor) {
  const struct rlimit noCoreFile = {0, 0};  // the deaths are expected
  setrlimit(RLIMIT_CORE, &noCoreFile);
  child.reportDescriptor = reportDescriptor;
  child.plan = &plan;
  testing_support::GuardedPages pages;
  const volatile char* target = pages.unreadable();
  if (plan.fault == Fault::kBusError) target = PageBeyondTheFileEnd();
  if (target == nullptr) _exit(kSetUpFailedExit);
  if (plan.fault != Fault::kSent) child.faultAddress = const_cast<const char*>(target);
  InstallHostDisposition(plan);
  if (!WriteARecord(plan, directory)) _exit(kSetUpFailedExit);
  if (plan.fault == Fault::kSent) {
    // Twice: a one-shot handler must be gone for the second.
    raise(plan.signalNumber);
    raise(plan.signalNumber);
  } else {
    static_cast<void>(*target);
  }
  _exit(kSurvivedExit);
}

struct ChildOutcome {
  int killedBy = 0;
  int exitCode = -1;
  std::string reports;
};

// Waits at most three seconds (a fault takes milliseconds); a child still
// running then is killed and counted as hung.
ChildOutcome RunInChild(const PassOnCase& plan, const std::string& directory) {
  ChildOutcome outcome;
  int report[2];
  if (pipe(report) != 0) return outcome;
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    RunChild(plan, directory, report[1]);
  }
  close(report[1]);
  const std::optional<int> ended = testing_support::WaitForChildExit(pid, std::chrono::seconds(3));
  if (!ended) {
    outcome.reports = "hung";
    close(report[0]);
    return outcome;
  }
  const int status = *ended;
  char buffer[64];
  for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;) {
    outcome.reports.append(buffer, static_cast<std::size_t>(got));
  }
  close(report[0]);
  if (WIFSIGNALED(status)) outcome.killedBy = WTERMSIG(status);
  if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  return outcome;
}

constexpr int kNone = 0;

constexpr unsigned kInfo = SA_SIGINFO;
constexpr unsigned kOneShot = SA_RESETHAND;
constexpr unsigned kNoDefer = SA_NODEFER;

using enum Disposition;
using enum Fault;

// clang-format off
const PassOnCase kCases[] = {
  // name,
  // signal    disposition  flags              usr1    returns  fault        killedBy  exit           calls
  {"one-shot handler that returns",
     SIGSEGV,  kHandler,    kInfo | kOneShot,  false,  true,    kProcessor,  SIGSEGV,  kNone,          1},
  {"one-shot one-argument handler",
     SIGSEGV,  kHandler,    kOneShot,          false,  true,    kProcessor,  SIGSEGV,  kNone,          1},
  {"one-shot handler of a bus error",
     SIGBUS,   kHandler,    kInfo | kOneShot,  false,  true,    kBusError,   SIGBUS,   kNone,          1},
  {"one-shot handler of a sent signal",
     SIGSEGV,  kHandler,    kInfo | kOneShot,  false,  true,    kSent,       SIGSEGV,  kNone,          1},
  {"handler with its own mask",
     SIGSEGV,  kHandler,    kInfo,             true,   false,   kProcessor,  kNone,    kHandledExit,   1},
  {"one-argument handler with a mask",
     SIGSEGV,  kHandler,    0,                 true,   false,   kProcessor,  kNone,    kHandledExit,   1},
  {"handler that defers nothing",
     SIGSEGV,  kHandler,    kInfo | kNoDefer,  false,  false,   kProcessor,  kNone,    kHandledExit,   1},
  {"default action, processor fault",
     SIGSEGV,  kDefault,    0,                 false,  false,   kProcessor,  SIGSEGV,  kNone,          0},
  {"default action, bus error",
     SIGBUS,   kDefault,    0,                 false,  false,   kBusError,   SIGBUS,   kNone,          0},
  {"default action, sent signal",
     SIGSEGV,  kDefault,    0,                 false,  false,   kSent,       SIGSEGV,  kNone,          0},
  {"ignored, processor fault",
     SIGSEGV,  kIgnore,     0,                 false,  false,   kProcessor,  SIGSEGV,  kNone,          0},
  {"ignored, sent signal",
     SIGSEGV,  kIgnore,     0,                 false,  false,   kSent,       kNone,    kSurvivedExit,  0},
};
// clang-format on

TEST(FaultPassOnTest, AFaultOutsideEveryRegionReachesTheHostAsTheKernelWouldDeliverIt) {
  testing_support::ScratchDirectory directory;
  testing_support::ScratchStore store;
  for (const PassOnCase& plan : kCases) {
    SCOPED_TRACE(plan.name);
    const ChildOutcome outcome = RunInChild(plan, directory.path());
    EXPECT_EQ(outcome.killedBy, plan.killedBy);
    if (plan.killedBy == kNone) {
      EXPECT_EQ(outcome.exitCode, plan.exitCode);
    }
    EXPECT_EQ(outcome.reports, std::string(plan.handlerCalls, 'c'));
  }
}

}  // namespace
