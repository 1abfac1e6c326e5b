/*
 * Switches the standard streams to binary and keeps one flag, which the console's handler thread
 * sets and InterruptRequested polls, hence the interlocked access.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "tools/lgr/console.h"

namespace lgr {
namespace {

volatile LONG interrupted = 0;

BOOL WINAPI OnConsoleControl(DWORD event) {
  // FALSE passes other events, such as closing the console, to the next handler.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  InterlockedExchange(&interrupted, 1);
  return TRUE;
}

}  // namespace

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

void CatchInterrupts() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool InterruptRequested() { return InterlockedCompareExchange(&interrupted, 0, 0) != 0; }

}  // namespace lgr
