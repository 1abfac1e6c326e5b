// The guarded region: runs a piece of code so that no fault inside it can
// reach the caller.
//
// Contract of RunGuarded(body, context):
//   - Calls body(context) once on the calling thread.
//   - Answers true when body returned normally.
//   - Answers false when body raised a fault and was abandoned at that point:
//     a C++ exception of any type, or a processor fault (every structured
//     exception on Windows; SIGSEGV and SIGBUS on POSIX).
//   - On the fault path no destructor of body's own locals runs, so body keeps
//     anything it must undo (a buffer it allocated) in *context, where the
//     caller finds it afterwards.
//   - Regions may nest; a fault is caught by the innermost one.
//   - Faults outside every region are not touched: on POSIX they reach the
//     disposition that was installed before as the kernel would have
//     delivered them to it (its flags and mask honoured; the default action
//     or "ignore" taking effect as for a fault nobody handles). A one-shot
//     (SA_RESETHAND) handler leaves the default action in place, as it
//     would have, and with it faults in regions are no longer contained.
//   - The unwinding of a cancelled or exiting POSIX thread is no fault: it
//     passes through the region, which ends with it. (It cannot be kept: the C
//     library ends the process when it is not passed on.)
#ifndef LOGGER_PLATFORM_GUARD_H_
#define LOGGER_PLATFORM_GUARD_H_

namespace platform {

using GuardedBody = void (*)(void* context);

bool RunGuarded(GuardedBody body, void* context);

}  // namespace platform

#endif  // LOGGER_PLATFORM_GUARD_H_
