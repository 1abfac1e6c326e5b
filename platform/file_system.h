// Directories and session files.
//
// Paths are the platform's own: '\\' between names on Windows, '/' on POSIX;
// PathSeparator() tells which. Every operation reports success only; none
// throws.
#ifndef LOGGER_PLATFORM_FILE_SYSTEM_H_
#define LOGGER_PLATFORM_FILE_SYSTEM_H_

#include <cstdio>

namespace platform {

using DirectoryHandle = void*;

class FileSystem {
 public:

  // The separator that file paths use on this platform.
  virtual char PathSeparator() const noexcept = 0;

  // Creates the last level of path only; fails when it exists already or its
  // parent is missing. On POSIX the new directory is not writable by every
  // user, whatever the umask.
  virtual bool MakeDirectory(const char* path) noexcept = 0;

  // The log directory, opened once for the session's rotation and file: not
  // through a link (nor a junction), checked on what was opened (a real
  // directory; on POSIX not writable by every user unless it is sticky), and
  // held so that every file operation below happens inside that very
  // directory, whatever is renamed or swapped at its path meanwhile. On
  // Windows the handle also keeps the directory from being renamed or
  // deleted while it is held. Answers null, with the refusal noted, when the
  // directory is missing or refused. A trailing separator is allowed.
  virtual DirectoryHandle OpenLogDirectory(const char* path) noexcept = 0;
  // Takes what OpenLogDirectory answered, null included.
  virtual void CloseDirectory(DirectoryHandle directory) noexcept = 0;

  // The operations below take a name relative to a directory from
  // OpenLogDirectory, with the platform's separator between its parts. A part
  // that is empty, "." or ".." is refused; every directory on the way to the
  // file is reached without following a link and checked as the log
  // directory is. A null directory refuses.

  // Deletes one file; fails (and leaves it) when it is missing, read-only or
  // in use, when it is not a regular file (a link, a FIFO, a device; a
  // reparse point on Windows), or when its way is refused as above. A link
  // found there is left, not followed.
  virtual bool RemoveFileIn(DirectoryHandle directory, const char* name) noexcept = 0;

  // Creates the file, or empties it when it exists, for writing in binary
  // mode, buffered so that an fwrite followed by fflush reaches the system in
  // as few writes as the C runtime allows (on POSIX, unbuffered: the fwrite
  // is the write). The writer flushes every record itself.
  // Other streams and processes may read and write the file while it is open.
  // Answers null when the file cannot be opened.
  //
  // Only a regular file of the session's own is emptied and written. Answers
  // null, and leaves what is there untouched, when the name is a link (the
  // final name is never followed), a FIFO, a device or a directory, a
  // read-only file (also where the caller's rights would override that),
  // and on POSIX a file of another user or with a second name; on Windows a
  // reparse point or anything that is not a disk file.
  virtual std::FILE* OpenSessionFileIn(DirectoryHandle directory, const char* name) noexcept = 0;

  // OpenLogDirectory on the directory part of path, OpenSessionFileIn on its
  // final name, and the directory closed again: for tests and benchmarks
  // that want a session stream at a path.
  virtual std::FILE* OpenSessionFile(const char* path) noexcept = 0;

 protected:
  // Protected and trivial: see "Lifetime" in platform/env.h.
  ~FileSystem() = default;
};

FileSystem* DefaultFileSystem() noexcept;

}  // namespace platform

#endif  // LOGGER_PLATFORM_FILE_SYSTEM_H_
