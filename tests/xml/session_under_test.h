// A Logger in automatic storage with a session file of its own, given to it
// directly, and the file's records read back decoded.
#ifndef LOGGER_TESTS_XML_SESSION_UNDER_TEST_H_
#define LOGGER_TESTS_XML_SESSION_UNDER_TEST_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "format/encoding.h"
#include "logger/logger_object.h"
#include "platform/file_system.h"

namespace xml_testing {

class SessionUnderTest {
 public:
  explicit SessionUnderTest(int32_t sessionLevel) : path_(UniquePath()) {
    logger.file = platform::DefaultFileSystem()->OpenSessionFile(path_.string().c_str());
    logger.level = sessionLevel;
  }
  ~SessionUnderTest() {
    if (logger.file != nullptr) std::fclose(logger.file);
    logger.file = nullptr;
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  SessionUnderTest(const SessionUnderTest&) = delete;
  SessionUnderTest& operator=(const SessionUnderTest&) = delete;

  bool open() const { return logger.file != nullptr; }

  // The plain text of every record so far.
  std::string Written() const {
    std::ifstream in(path_, std::ios::binary);
    const std::string stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return format::Decode(stored);
  }

  logger::LoggerObject logger;

 private:
  static std::filesystem::path UniquePath() {
    static std::atomic<int> serial{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::filesystem::temp_directory_path() /
           ("xml_records_" + std::to_string(stamp) + "_" + std::to_string(++serial) + ".lgr");
  }

  std::filesystem::path path_;
};

// A Logger whose table holds a LogText of its own, which keeps each record.
class RecordingLogger final : public logger::LoggerObject {
 public:
  void LOGGER_CALL LogText(int32_t recordLevel, const char* text) override {
    records.emplace_back(recordLevel, text == nullptr ? "(null)" : text);
  }
  std::vector<std::pair<int32_t, std::string>> records;
};

}  // namespace xml_testing

#endif  // LOGGER_TESTS_XML_SESSION_UNDER_TEST_H_
