// Shared pieces of the robustness tests: Loggers made through the exports, a
// check that their lock is free, and session files read back decoded. Scratch
// directories and stores come from tests/support.
#ifndef LOGGER_TESTS_ROBUSTNESS_ROBUSTNESS_SUPPORT_H_
#define LOGGER_TESTS_ROBUSTNESS_ROBUSTNESS_SUPPORT_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "format/encoding.h"
#include "format/session_file.h"
#include "logger.h"
#include "logger/logger_object.h"
#include "tests/support/inert_unknown.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/scratch_store.h"

namespace robustness {

namespace fs = std::filesystem;

struct LoggerDeleter {
  void operator()(::Logger* logger) const { KillInterface(LoggerObjectId, logger); }
};
using LoggerPointer = std::unique_ptr<::Logger, LoggerDeleter>;

// A Logger made as a host makes one; null when no memory was obtained.
inline LoggerPointer NewLogger() {
  void* logger = nullptr;
  QueryTarqInterface(LoggerObjectId, &logger);
  return LoggerPointer(static_cast<::Logger*>(logger));
}

inline logger::LoggerObject& ObjectOf(::Logger& logger) {
  return static_cast<logger::LoggerObject&>(logger);
}

// Whether a thread other than the caller can take and leave the Logger's lock
// within a few seconds. A lock left held makes the helper thread wait for
// ever; it is then abandoned.
inline bool LockIsFree(logger::LoggerObject& object) {
  auto taken = std::make_shared<std::atomic<bool>>(false);
  std::thread other([&object, taken] {
    object.lock.Enter();
    object.lock.Leave();
    *taken = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!*taken && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (*taken) {
    other.join();
    return true;
  }
  other.detach();
  return false;
}

// A host XML node that renders the text it points to (or null) and takes it
// back without looking at it.
class TextNode final : public testing_support::InertUnknown<XmlNode> {
 public:
  explicit TextNode(char* text = nullptr) : rendering(text) {}
  LoggerResult LOGGER_CALL RenderText(char** text, int32_t*, int32_t*, int32_t, int32_t, int32_t,
                                      int32_t, int32_t) override {
    *text = rendering;
    return 0;
  }
  LoggerResult LOGGER_CALL ReleaseText(char*) override { return 0; }
  char* rendering;
};

// The host directory's log directory and the file of one session in it.
inline fs::path LogDirectory(const fs::path& directory) {
  return directory / format::kLogDirectoryName;
}
inline fs::path SessionFile(const fs::path& directory, const std::string& name,
                            std::int32_t number) {
  return LogDirectory(directory) / format::SessionFileName(name, number);
}

inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The plain bytes of every record in a session file.
inline std::string ReadRecords(const fs::path& path) { return format::Decode(ReadBytes(path)); }

// Every regular file under directory, as paths relative to it, sorted.
inline std::vector<std::string> FilesUnder(const fs::path& directory) {
  std::vector<std::string> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file()) files.push_back(fs::relative(it->path(), directory).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Prints a measured figure beside the test's result and keeps it in the
// test's properties, for reports; it is never compared with anything.
inline void ReportFigure(const std::string& name, long value) {
  std::printf("[  figure  ] %s: %ld\n", name.c_str(), value);
  testing::Test::RecordProperty(name, std::to_string(value));
}

}  // namespace robustness

#endif  // LOGGER_TESTS_ROBUSTNESS_ROBUSTNESS_SUPPORT_H_
