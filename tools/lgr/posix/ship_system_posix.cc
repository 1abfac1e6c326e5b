/*
 * Supplies what the shipper needs from the system: the machine's name, a per-user state directory,
 * and the replacing and reading of small files. ReplaceFileDurably writes a temporary file beside
 * the target and renames it over, so a reader finds the old bytes or the new ones, never a part.
 * Fail builds its message from errno, so the clean-up there saves and restores errno first.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tools/lgr/read/input_file.h"
#include "tools/lgr/ship/ship_system.h"
#include "tools/lgr/tool_error.h"

namespace lgr {
namespace fs = std::filesystem;
namespace {

[[noreturn]] void Fail(const fs::path& path, const char* what) {
  throw ToolError(ExitCode::kFailure, AboutPath(path) + what + ": " + std::strerror(errno));
}

// write may take fewer bytes than offered: if it takes 4 of 10, the next call starts at byte 4
// with 6 left.
bool WriteAll(int descriptor, const std::string& bytes) {
  for (std::size_t written = 0; written < bytes.size();) {
    const ssize_t count = write(descriptor, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    written += static_cast<std::size_t>(count);
  }
  return true;
}

// The rename itself lasts only once the directory's entry is on the disk.
void SyncDirectory(const fs::path& directory) {
  const int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  fsync(descriptor);
  close(descriptor);
}

}  // namespace

// The buffer starts zeroed and its last byte is withheld from gethostname, so a name that was cut
// off still ends in a zero.
std::string MachineName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "-";
  return name;
}

fs::path UserStateDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative path is ignored like an unset one; it would make the state depend on the working
  // directory.
  if (state != nullptr && state[0] == '/') return state;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    throw ToolError(ExitCode::kUsage, "neither XDG_STATE_HOME nor HOME is set: give --state");
  }
  return fs::path(home) / ".local" / "state";
}

fs::path PathFromString(const std::string& text) { return text; }

void ReplaceFileDurably(const fs::path& path, const std::string& bytes, bool durable) {
  // mkostemp creates with O_EXCL, which no link in the name's place survives.
  std::string name = path.string() + ".tmp-XXXXXX";
  // mkostemp writes the chosen name over the X's in place, so temporary can be built only after
  // this call.
  const int descriptor = mkostemp(name.data(), O_CLOEXEC);
  const fs::path temporary = name;
  if (descriptor < 0) Fail(temporary, "cannot create");
  // The bytes must be on the disk before the rename; otherwise a crash could leave the final name
  // on an empty or partial file.
  const bool written = WriteAll(descriptor, bytes) && (!durable || fsync(descriptor) == 0);
  const int savedError = errno;
  close(descriptor);
  errno = savedError;
  if (!written) {
    unlink(temporary.c_str());
    errno = savedError;
    Fail(temporary, "cannot write");
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int renameError = errno;
    unlink(temporary.c_str());
    errno = renameError;
    Fail(path, "cannot replace");
  }
  // A bare name such as "state" has no parent path, so the working directory is synced.
  if (durable) SyncDirectory(path.has_parent_path() ? path.parent_path() : fs::path("."));
}

// Nothing is returned only for a file that does not exist; every other failure throws, so it
// cannot pass for a first start. An empty file gives an empty string.
std::optional<std::string> ReadSmallRegularFile(const fs::path& path, std::size_t limit) {
  // Without O_NONBLOCK the open of a FIFO would wait for a writer before the check below could
  // refuse it.
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    if (errno == ENOENT) return std::nullopt;
    Fail(path, "cannot open");
  }
  struct stat status;
  // The size is checked before the buffer is allocated, so limit bounds the memory too; a file of
  // exactly limit bytes is accepted.
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uint64_t>(status.st_size) > limit) {
    close(descriptor);
    throw ToolError(ExitCode::kFailure, AboutPath(path) + "not a regular file of at most " +
                                            std::to_string(limit) + " bytes");
  }
  std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = read(descriptor, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(descriptor);
      Fail(path, "cannot read");
    }
    // The file shrank after fstat; the resize below cuts off the zeros that were not filled. Bytes
    // appended since then are not read.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  close(descriptor);
  bytes.resize(done);
  return bytes;
}

}  // namespace lgr
