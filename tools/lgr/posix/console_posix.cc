#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "tools/lgr/text/console.h"

namespace lgr {
namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) { interrupted = 1; }

constexpr int kStatusOfSigpipe = 128 + SIGPIPE;

}  // namespace

void UseBinaryStandardStreams() {}

void CatchInterrupts() {
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool InterruptRequested() { return interrupted != 0; }

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool StandardOutputReaderGone(int errorNumber) { return errorNumber == EPIPE; }

// A write meets EPIPE only where SIGPIPE is ignored or blocked (lgr inherited
// that from its parent); it then ends as if SIGPIPE had not been.
void EndForClosedOutput() {
  signal(SIGPIPE, SIG_DFL);
  sigset_t pipeOnly;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &pipeOnly, nullptr);
  raise(SIGPIPE);
  std::_Exit(kStatusOfSigpipe);
}

}  // namespace lgr
