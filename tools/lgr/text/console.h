// The few things lgr needs from the console that differ between systems.
#ifndef LOGGER_TOOLS_LGR_TEXT_CONSOLE_H_
#define LOGGER_TOOLS_LGR_TEXT_CONSOLE_H_

namespace lgr {

// Standard input and output carry bytes unchanged (no line-end translation).
void UseBinaryStandardStreams();

// From now on Ctrl-C (SIGINT, or the console's Ctrl-C and Ctrl-Break events)
// only sets a flag, so that a following reader can stop at a clean point.
void CatchInterrupts();
bool InterruptRequested();

// Whether standard output is a terminal (a console on Windows), where bytes
// can act as commands rather than show as text.
bool StandardOutputIsTerminal();

// Whether a write to standard output that has just failed with errorNumber
// failed because nothing reads the other end any more (a closed pipe). Call
// it right after the failure: on Windows it also looks at the last error.
bool StandardOutputReaderGone(int errorNumber);

// Ends lgr at once and without a word, as a closed pipe ends other programs:
// by SIGPIPE on POSIX (a shell shows status 141), and with exit status 141 on
// Windows, so that scripts see the same status from both.
[[noreturn]] void EndForClosedOutput();

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_TEXT_CONSOLE_H_
