// Guarded regions on POSIX.
//
// Thrown exceptions are caught by an ordinary try block. Memory faults
// (SIGSEGV, SIGBUS) are caught by a process-wide handler that acts only when
// the faulting thread is inside a region: it jumps back to where that region
// began. Every other fault goes on to the disposition that was installed
// before ours, delivered as the kernel would have delivered it, so the host's
// own handling (a crash reporter, a runtime that maps faults to its own
// errors) keeps working and a host without any dies as it would have.
//
// A fault that abandons a region inside the C library (inside fwrite, say)
// leaves whatever that code held as it was, as a structured exception would;
// the region's body is expected to fault while reading its input, not there.
#include <cxxabi.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <ucontext.h>

#include "platform/guard.h"

namespace platform {
namespace {

struct Region {
  sigjmp_buf resume;
  Region* outer;
};

// The innermost region of this thread, or null. Initial-exec TLS because the
// fault handler reads it: the default model may allocate a dynamically loaded
// library's TLS on first access, which must not happen inside a handler.
__attribute__((tls_model("initial-exec"))) thread_local Region* innermost = nullptr;

constexpr int kContainedSignals[] = {SIGSEGV, SIGBUS};
struct sigaction previousActions[2];

struct sigaction& PreviousAction(int signalNumber) {
  return previousActions[signalNumber == SIGBUS ? 1 : 0];
}

// A fault the processor raised (si_code > 0) happens again when the faulting
// instruction is re-executed; one that a process sent (kill, raise) does not.
bool RaisedByTheProcessor(const siginfo_t* info) { return info->si_code > 0; }

void RestoreDefaultAction(int signalNumber) {
  struct sigaction defaultAction = {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signalNumber, &defaultAction, nullptr);
}

// With the default action back in place, returning from the handler lets a
// processor fault happen again and end the process where it happened (its
// core shows the faulting instruction, not this handler); a sent signal is
// sent again. Our handler has SA_NODEFER, so that signal is not blocked here.
void EndAsByDefault(int signalNumber, const siginfo_t* info) {
  RestoreDefaultAction(signalNumber);
  if (!RaisedByTheProcessor(info)) raise(signalNumber);
}

// Runs the previous handler as the kernel would have started it: a one-shot
// handler (SA_RESETHAND) finds the default action in place, so that one that
// returns and faults again dies by it; the mask is that of the interrupted
// code plus the handler's sa_mask plus the signal itself unless SA_NODEFER.
// The interrupted code's mask comes back when our handler returns.
void CallAsTheKernelWould(const struct sigaction& previous, int signalNumber, siginfo_t* info,
                          void* machineContext) {
  if ((previous.sa_flags & SA_RESETHAND) != 0) RestoreDefaultAction(signalNumber);
  sigset_t mask;
  sigorset(&mask, &static_cast<ucontext_t*>(machineContext)->uc_sigmask, &previous.sa_mask);
  if ((previous.sa_flags & SA_NODEFER) == 0) sigaddset(&mask, signalNumber);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    previous.sa_sigaction(signalNumber, info, machineContext);
  } else {
    previous.sa_handler(signalNumber);
  }
}

// Hands a fault that is not ours on as if our handler had never been there.
// "Ignore" holds only for a sent signal: for a processor fault the kernel
// takes the default action whatever the disposition, and so do we.
void PassOn(int signalNumber, siginfo_t* info, void* machineContext) {
  const struct sigaction previous = PreviousAction(signalNumber);
  if (previous.sa_handler == SIG_IGN) {
    if (RaisedByTheProcessor(info)) EndAsByDefault(signalNumber, info);
    return;
  }
  if (previous.sa_handler == SIG_DFL) {
    EndAsByDefault(signalNumber, info);
    return;
  }
  CallAsTheKernelWould(previous, signalNumber, info, machineContext);
}

void OnFault(int signalNumber, siginfo_t* info, void* machineContext) {
  Region* region = innermost;
  if (region == nullptr) {
    PassOn(signalNumber, info, machineContext);
    return;
  }
  innermost = region->outer;
  // The jump does not restore the signal mask (sigsetjmp(..., 0) keeps the
  // hot path free of system calls), so the mask of the interrupted code is
  // put back here, on the fault path alone: a runtime that wraps handlers
  // (a sanitizer) may have blocked every signal for this one.
  pthread_sigmask(SIG_SETMASK, &static_cast<ucontext_t*>(machineContext)->uc_sigmask, nullptr);
  siglongjmp(region->resume, 1);
}

// SA_NODEFER keeps the signal deliverable while the handler runs, so that a
// sent signal raised again from PassOn takes effect at once. SA_ONSTACK uses the
// host's alternate stack when it has one.
__attribute__((noinline)) bool InstallFaultHandlers() {
  for (int signalNumber : kContainedSignals) {
    sigaction(signalNumber, nullptr, &PreviousAction(signalNumber));
    struct sigaction action = {};
    action.sa_sigaction = &OnFault;
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
  }
  return true;
}

// A host thread that is cancelled (or calls pthread_exit) inside the region,
// in host code that the region calls, unwinds through it by an exception of
// the C library's; it goes on, and the region is gone with its frames.
// That unwind carries no exception object, so catching it by reference binds
// a null reference by design, which UBSan would otherwise report.
__attribute__((noinline, no_sanitize("null"))) bool RunCatchingExceptions(GuardedBody body,
                                                                          void* context,
                                                                          const Region& region) {
  try {
    body(context);
    return true;
  } catch (abi::__forced_unwind&) {
    innermost = region.outer;
    throw;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool RunGuarded(GuardedBody body, void* context) {
  // Installed on first use, once per process (a thread-safe static).
  static const bool installed = InstallFaultHandlers();
  static_cast<void>(installed);

  Region region;
  region.outer = innermost;
  if (sigsetjmp(region.resume, 0) != 0) return false;  // OnFault has popped the region
  innermost = &region;
  const bool finished = RunCatchingExceptions(body, context, region);
  innermost = region.outer;
  return finished;
}

}  // namespace platform
