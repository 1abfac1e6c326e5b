/*
 * Keeps one process-wide flag that a signal handler sets and InterruptRequested polls; SIGTERM
 * sets it just as SIGINT does.
 */
#include <signal.h>

#include <csignal>

#include "tools/lgr/console.h"

namespace lgr {
namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) { interrupted = 1; }

}  // namespace

void UseBinaryStandardStreams() {}

void CatchInterrupts() {
  // Zeroed flags leave SA_RESTART off, so a signal can end a blocking wait early.
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool InterruptRequested() { return interrupted != 0; }

}  // namespace lgr
