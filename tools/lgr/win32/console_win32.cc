#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "tools/lgr/text/console.h"

namespace lgr {
namespace {

volatile LONG interrupted = 0;

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  InterlockedExchange(&interrupted, 1);
  return TRUE;
}

// What a shell shows for a POSIX program that SIGPIPE (13) ended.
constexpr int kStatusOfSigpipe = 128 + 13;

}  // namespace

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

void CatchInterrupts() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool InterruptRequested() { return InterlockedCompareExchange(&interrupted, 0, 0) != 0; }

bool StandardOutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// The C runtime maps a closed pipe to EPIPE or, under Wine, to EINVAL; the
// system's own error tells it apart from other failures.
bool StandardOutputReaderGone(int errorNumber) {
  const DWORD error = GetLastError();
  return errorNumber == EPIPE || error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ||
         error == ERROR_PIPE_NOT_CONNECTED;
}

void EndForClosedOutput() { std::_Exit(kStatusOfSigpipe); }

}  // namespace lgr
