// A fresh directory for one test's session files, removed with all it holds
// when the test ends; and small readers for what a test finds in it.
#ifndef LOGGER_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_
#define LOGGER_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <system_error>

namespace testing_support {

class ScratchDirectory {
 public:
  ScratchDirectory() {
    static std::atomic<unsigned> made{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            ("logger-test-" + std::to_string(stamp) + "-" + std::to_string(++made));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // The directory in the platform's own form, without a trailing separator.
  std::string path() const { return path_.string(); }
  // A path inside it, pieces joined with the platform's separator.
  std::string Join(const std::string& relative) const { return (path_ / relative).string(); }

 private:
  std::filesystem::path path_;
};

// The whole content of a file in binary, or nothing when it cannot be read.
inline std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// The names of the regular files directly in a directory.
inline std::set<std::string> FileNamesIn(const std::string& directory) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    if (entry.is_regular_file()) names.insert(entry.path().filename().string());
  }
  return names;
}

}  // namespace testing_support

#endif  // LOGGER_TESTS_SUPPORT_SCRATCH_DIRECTORY_H_
