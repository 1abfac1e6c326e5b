// Directories and session files.
//
// Paths are the platform's own: '\\' between names on Windows, '/' on POSIX;
// PathSeparator() tells which. Every operation reports success only; none
// throws.
#ifndef LOGGER_PLATFORM_FILE_SYSTEM_H_
#define LOGGER_PLATFORM_FILE_SYSTEM_H_

#include <cstdio>

namespace platform {

class FileSystem {
 public:

  // The separator that file paths use on this platform.
  virtual char PathSeparator() const noexcept = 0;

  // Creates the last level of path only; fails when it exists already or its
  // parent is missing. On POSIX the new directory is not writable by every
  // user, whatever the umask.
  virtual bool MakeDirectory(const char* path) noexcept = 0;

  // Deletes one file; fails (and leaves it) when it is missing, read-only or
  // in use, when it is not a regular file (a link, a FIFO, a device; a
  // reparse point on Windows), or when its directory is refused as for
  // OpenSessionFile. A link found there is left, not followed.
  virtual bool RemoveFile(const char* path) noexcept = 0;

  // Creates path, or empties it when it exists, for writing in binary mode,
  // buffered so that an fwrite followed by fflush reaches the system in as
  // few writes as the C runtime allows (on POSIX, unbuffered: the fwrite is
  // the write). The writer flushes every record itself.
  // Other streams and processes may read and write the file while it is open.
  // Answers null when the file cannot be opened.
  //
  // Only a regular file of the session's own is emptied and written. Answers
  // null, and leaves what is there untouched, when path names a link (the
  // final name is never followed), a FIFO, a device or a directory, a
  // read-only file (also where the caller's rights would override that),
  // and on POSIX a file of another user or with a second name; on Windows a
  // reparse point or anything that is not a disk file. The directory that
  // holds the file must be a real directory, not a link (nor a junction);
  // on POSIX also not writable by every user unless it is sticky.
  virtual std::FILE* OpenSessionFile(const char* path) noexcept = 0;

 protected:
  // Protected and trivial: see "Lifetime" in platform/env.h.
  ~FileSystem() = default;
};

FileSystem* DefaultFileSystem() noexcept;

}  // namespace platform

#endif  // LOGGER_PLATFORM_FILE_SYSTEM_H_
