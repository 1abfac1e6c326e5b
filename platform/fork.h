// Work that runs around every fork() of the process.
//
// Contract of RunAroundForks(prepare, parent, child):
//   - From the call on, every fork() runs prepare in the forking thread just
//     before the process is copied, then parent in the parent and child in
//     the child, each in that one thread, right after it. Prepare typically
//     takes locks so that no other thread holds them mid-change at the copy;
//     parent releases them and child makes them free again, since the
//     threads that could release them do not exist in the child.
//   - The registration lasts for the life of the process and cannot be
//     undone, so the three functions must stay loaded that long (the
//     component is linked so that unloading it leaves it mapped).
//   - Call it once per set of functions; it never fails the caller, and where
//     the system has no fork() (Windows) it does nothing.
#ifndef LOGGER_PLATFORM_FORK_H_
#define LOGGER_PLATFORM_FORK_H_

namespace platform {

using ForkStep = void (*)();

void RunAroundForks(ForkStep prepare, ForkStep parent, ForkStep child) noexcept;

}  // namespace platform

#endif  // LOGGER_PLATFORM_FORK_H_
