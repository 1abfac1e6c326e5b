// Why a service on the session-opening path refused, for the debug trace.
//
// Structure: each refusal notes one fixed text below on the calling thread;
// the core takes the latest note after the step that failed and passes it to
// DebugTrace. The host sees no change (the shipped DebugTrace does nothing);
// tests see which check fired. Noting neither allocates nor fails, so it is
// safe on every path, out of memory included. The texts are static and a
// note is a plain pointer: nothing here is ever destroyed.
#ifndef LOGGER_PLATFORM_REFUSAL_H_
#define LOGGER_PLATFORM_REFUSAL_H_

namespace platform {

namespace refusal {
// Every text below begins with it.
inline constexpr char kPrefix[] = "Logger refused: ";
// The directory that holds the session file.
inline constexpr char kDirectoryUnopened[] =
    "Logger refused: log directory missing, a link, or not a directory\n";
inline constexpr char kDirectoryOpenToAll[] =
    "Logger refused: log directory writable by every user and not sticky\n";
// The session file itself.
inline constexpr char kFileIsLink[] = "Logger refused: session file is a link\n";
inline constexpr char kFileUnopened[] = "Logger refused: session file cannot be opened\n";
inline constexpr char kFileNotRegular[] =
    "Logger refused: session file is not a regular file\n";
inline constexpr char kFileOfAnotherUser[] =
    "Logger refused: session file belongs to another user\n";
inline constexpr char kFileHasSecondName[] = "Logger refused: session file has a second name\n";
inline constexpr char kFileReadOnly[] = "Logger refused: session file is read-only\n";
inline constexpr char kFileReachedElsewhere[] =
    "Logger refused: session file reaches another place\n";
inline constexpr char kFileNotEmptied[] = "Logger refused: session file cannot be emptied\n";
inline constexpr char kNoStream[] = "Logger refused: no stream over the session file\n";
// The session number's key and its lock.
inline constexpr char kLockKeyUncreated[] =
    "Logger refused: session key cannot be created in the store\n";
inline constexpr char kLockUnopened[] =
    "Logger refused: session lock cannot be opened, or is not a regular file\n";
inline constexpr char kLockNotTaken[] = "Logger refused: session lock cannot be taken\n";
inline constexpr char kLockHeldTooLong[] =
    "Logger refused: session lock held elsewhere past the wait; number 0, nothing rotated\n";
// The session number could not be read (not absent: unreadable).
inline constexpr char kCounterUnreadable[] =
    "Logger refused: session number cannot be read; number 0, nothing rotated\n";
// The session name leaves the log directory (a ".." part, a drive, a root).
inline constexpr char kNameLeavesDirectory[] =
    "Logger refused: session name leads out of the log directory\n";
// A directory on the way from the log directory to the file.
inline constexpr char kSubDirectoryUnopened[] =
    "Logger refused: sub-directory of the session name missing, a link, or open to all\n";
// The core's own steps.
inline constexpr char kNoLock[] =
    "Logger refused: no lock on the session number; number 0, nothing rotated\n";
inline constexpr char kNoMemory[] = "Logger refused: no memory for the session's paths\n";
// A service refused without saying why (a test's injected fault, say).
inline constexpr char kUnstated[] = "Logger refused: reason not stated\n";
}  // namespace refusal

// Notes reason, one of the texts above, as this thread's latest refusal.
void NoteRefusal(const char* reason) noexcept;

// This thread's latest refusal since the last call, or null; clears it.
const char* TakeRefusal() noexcept;

}  // namespace platform

#endif  // LOGGER_PLATFORM_REFUSAL_H_
