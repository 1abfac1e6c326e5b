/*
 * Keeps one directory path in a function-local static, where an empty string means that none has
 * been made yet.
 */
#include "bench/scratch.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace bench {
namespace {

std::string& MadeDirectory() {
  static std::string directory;
  return directory;
}

}  // namespace

const std::string& ScratchDirectory() {
  std::string& directory = MadeDirectory();
  if (directory.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "logger-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch directory");
    // Stored only after mkdtemp has filled in the pattern, so a failed attempt leaves the path
    // empty and the next call tries again.
    directory = pattern;
  }
  return directory;
}

std::string ScratchPath(const std::string& name) { return ScratchDirectory() + "/" + name; }

void RemoveScratchDirectory() {
  std::string& directory = MadeDirectory();
  if (directory.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  directory.clear();
}

}  // namespace bench
