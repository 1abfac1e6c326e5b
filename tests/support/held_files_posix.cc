/*
 * Resolves the path once, then compares it with the target of each descriptor link until one
 * matches.
 */
#include <filesystem>
#include <system_error>

#include "tests/support/held_files.h"

namespace testing_support {

bool IsFileHeldOpen(const std::string& path) {
  std::error_code error;
  const std::filesystem::path wanted = std::filesystem::canonical(path, error);
  if (error) return false;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    // A link that cannot be read gives an empty path, which never equals the absolute one wanted,
    // so the scan goes on.
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path(), unreadable) == wanted) return true;
  }
  return false;
}

}  // namespace testing_support
