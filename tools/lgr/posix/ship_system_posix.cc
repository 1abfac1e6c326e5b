#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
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

std::string MachineName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "-";
  return name;
}

fs::path UserStateDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return state;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    throw ToolError(ExitCode::kUsage, "neither XDG_STATE_HOME nor HOME is set: give --state");
  }
  return fs::path(home) / ".local" / "state";
}

fs::path PathFromString(const std::string& text) { return text; }

void ReplaceFileDurably(const fs::path& path, const std::string& bytes) {
  const fs::path temporary = path.string() + ".tmp";
  const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descriptor < 0) Fail(temporary, "cannot create");
  const bool written = WriteAll(descriptor, bytes) && fsync(descriptor) == 0;
  const int savedError = errno;
  close(descriptor);
  errno = savedError;
  if (!written) Fail(temporary, "cannot write");
  if (std::rename(temporary.c_str(), path.c_str()) != 0) Fail(path, "cannot replace");
  SyncDirectory(path.has_parent_path() ? path.parent_path() : fs::path("."));
}

}  // namespace lgr
