#include "platform/posix/file_size_limit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>

namespace platform {
namespace {

// Process-wide, as the limit is; relaxed, since a stale answer only means
// one more look at the limit or one record that meets it unprepared, which
// the writer's short-write path then catches.
std::atomic<bool> fileSizeLimitNoted{false};

bool CurrentLimit(rlim_t* limit) {
  struct rlimit current;
  if (getrlimit(RLIMIT_FSIZE, &current) != 0 || current.rlim_cur == RLIM_INFINITY) return false;
  *limit = current.rlim_cur;
  return true;
}

}  // namespace

void NoteFileSizeLimit() noexcept {
  rlim_t limit = 0;
  fileSizeLimitNoted.store(CurrentLimit(&limit), std::memory_order_relaxed);
}

bool FileSizeLimitNoted() noexcept { return fileSizeLimitNoted.load(std::memory_order_relaxed); }

bool FitsFileSizeLimit(int descriptor, std::size_t size) noexcept {
  rlim_t limit = 0;
  if (!CurrentLimit(&limit)) return true;
  const off_t offset = lseek(descriptor, 0, SEEK_CUR);
  if (offset < 0) return true;
  const auto start = static_cast<rlim_t>(offset);
  return start < limit && size <= limit - start;
}

}  // namespace platform
