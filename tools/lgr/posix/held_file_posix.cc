/*
 * Keeps a session file open by its descriptor, so that its state and bytes stay within reach after
 * its name is removed or given to another file. Open admits only a regular file and hands its
 * status to PosixHeldFile, which owns the descriptor from then on. The device and inode taken
 * there are the file's identity, which IsAt compares with whatever a path names later.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tools/lgr/ship/held_file.h"

namespace lgr {
namespace {

class PosixHeldFile final : public HeldFile {
 public:
  PosixHeldFile(int descriptor, const struct stat& status)
      : descriptor_(descriptor), device_(status.st_dev), inode_(status.st_ino) {}
  ~PosixHeldFile() override { close(descriptor_); }

  std::optional<FileLook> Look() override {
    struct stat status;
    if (fstat(descriptor_, &status) != 0) return std::nullopt;
    FileLook look;
    look.size = static_cast<std::uint64_t>(status.st_size);
    // Whole nanoseconds since the epoch: 5 s and 7 ns give 5000000007.
    look.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                    status.st_mtim.tv_nsec;
    // A rename, or another hard link, keeps the count above zero; only the loss of the last name
    // makes the file unlinked.
    look.unlinked = status.st_nlink == 0;
    return look;
  }

  // A count below the one asked for means the end of the file or an error, which the result does
  // not tell apart. pread leaves the descriptor's own position alone.
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t count) override {
    std::size_t done = 0;
    while (done < count) {
      const ssize_t got = pread(descriptor_, buffer + done, count - done,
                                static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

  // lstat looks at the name itself, so a symbolic link to the held file does not match. The inode
  // number cannot pass to another file while the descriptor is open.
  bool IsAt(const std::filesystem::path& path) override {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && status.st_dev == device_ &&
           status.st_ino == inode_;
  }

 private:
  int descriptor_;
  dev_t device_;
  ino_t inode_;
};

// One descriptor per session file held: a shipper of many names needs more
// than the usual soft limit of 1024.
void RaiseDescriptorLimit() {
  // The static makes this run once per process, at the first Open; a process may raise its soft
  // limit up to the hard one without privileges.
  static const bool raised = [] {
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return false;
    limit.rlim_cur = limit.rlim_max;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
  }();
  (void)raised;
}

}  // namespace

// Non-blocking, so that a FIFO planted under a session's name cannot stop
// the shipper in open; not through a final link.
std::unique_ptr<HeldFile> HeldFile::Open(const std::filesystem::path& path) {
  RaiseDescriptorLimit();
  const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    return nullptr;
  }
  return std::make_unique<PosixHeldFile>(descriptor, status);
}

}  // namespace lgr
