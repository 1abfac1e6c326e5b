// A Logger whose stream is a session file of its own, opened as sessions open
// theirs, and what that file holds.
#ifndef LOGGER_TESTS_RECORD_WRITER_SESSION_STREAM_H_
#define LOGGER_TESTS_RECORD_WRITER_SESSION_STREAM_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "format/encoding.h"
#include "logger/logger_object.h"
#include "platform/file_system.h"
#include "tests/support/debug_trace_recorder.h"

namespace record_writer_test {

// Every text LogText received, with its level.
struct ReceivedRecord {
  int32_t level;
  std::string text;
  bool operator==(const ReceivedRecord&) const = default;
};

// A Logger type whose table holds another LogText.
class RecordingLogger : public logger::LoggerObject {
 public:
  void LOGGER_CALL LogText(int32_t recordLevel, const char* text) override {
    received.push_back({recordLevel, text});
  }
  std::vector<ReceivedRecord> received;
};

class SessionStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::TakeDebugTraces();
    std::string testName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(testName.begin(), testName.end(), '/', '_');  // parameterised tests
    path_ = std::filesystem::temp_directory_path() / ("record_writer_" + testName + ".lgr");
    logger_.file = platform::DefaultFileSystem()->OpenSessionFile(path_.string().c_str());
    ASSERT_NE(logger_.file, nullptr) << path_;
  }

  void TearDown() override {
    std::fclose(logger_.file);
    logger_.file = nullptr;
    std::filesystem::remove(path_);
  }

  // The file's bytes as stored.
  std::string Stored() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The plain bytes of the records in the file.
  std::string Plain() const { return format::Decode(Stored()); }

  std::filesystem::path path_;
  logger::LoggerObject logger_;
};

}  // namespace record_writer_test

#endif  // LOGGER_TESTS_RECORD_WRITER_SESSION_STREAM_H_
