// The few things lgr needs from the console that differ between systems.
#ifndef LOGGER_TOOLS_LGR_CONSOLE_H_
#define LOGGER_TOOLS_LGR_CONSOLE_H_

namespace lgr {

// Standard input and output carry bytes unchanged (no line-end translation).
void UseBinaryStandardStreams();

// From now on Ctrl-C (SIGINT, or the console's Ctrl-C and Ctrl-Break events)
// only sets a flag, so that a following reader can stop at a clean point.
void CatchInterrupts();
bool InterruptRequested();

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_CONSOLE_H_
