// What the session tests share: a Logger whose LogText records each call,
// a private store and directory, and a record of every service call made.
#ifndef LOGGER_TESTS_SESSION_SESSION_FIXTURE_H_
#define LOGGER_TESTS_SESSION_SESSION_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "logger/logger_object.h"
#include "platform/env.h"
#include "platform/stream.h"
#include "settings/registry_keys.h"
#include "settings/registry_settings.h"
#include "tests/support/fault_injection.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/scratch_store.h"

namespace session_testing {

inline constexpr char kRoot[] = "Software\\Corvandelle\\Halvex\\";
inline constexpr char kNetKey[] = "Software\\Corvandelle\\Halvex\\Net";
// What a counter reads as when no LogSession is stored.
inline constexpr std::int32_t kNoCounter = 0x7EADBEEF;

// LogText records the call and writes the text as it is to the open stream,
// so the tests see which stream records reach independently of the encoding.
class RecordingLogger : public logger::LoggerObject {
 public:
  struct Call {
    std::int32_t level;
    std::string text;
  };
  void LOGGER_CALL LogText(std::int32_t level, const char* text) override {
    calls.push_back(Call{level, text});
    // Through the component's own write, which is no cancellation point,
    // as the stream's stdio calls may be.
    if (file != nullptr) platform::WriteAndFlushHeldStream(file, text, std::strlen(text));
  }
  std::vector<Call> calls;
};

inline std::int32_t Counter(const std::string& key) {
  return settings::ReadRegistryDword(key.c_str(), settings::kLogSessionValue, kNoCounter,
                                     settings::RootKey::kCurrentUser);
}

inline void SetCounter(const std::string& key, std::int32_t value) {
  ASSERT_TRUE(settings::WriteRegistryDword(key.c_str(), settings::kLogSessionValue, value,
                                           settings::RootKey::kCurrentUser));
}

class SessionTest : public testing::Test {
 protected:
  std::string directoryPath() const { return directory.path(); }
  std::string LogDirectory() const { return directory.Join("Logger"); }
  std::string SessionFile(const std::string& name) const {
    return LogDirectory() + separator + name;
  }
  bool Open(const char* sessionName, std::int32_t level = 1) {
    return logger.OpenSession(directory.path().c_str(), sessionName, level);
  }
  // The arguments of the calls of one service operation, in order.
  std::vector<std::string> Arguments(const std::string& operation) const {
    std::vector<std::string> arguments;
    for (const testing_support::CountedCall& call : spy.plan().log()) {
      if (call.operation == operation) arguments.push_back(call.argument);
    }
    return arguments;
  }

  testing_support::ScratchStore store;
  testing_support::ScratchDirectory directory;
  // Fails nothing; logs every call of the services OpenSession uses.
  testing_support::ScopedFaultyEnv spy{
      0, false,
      testing_support::kFaultyFileSystem | testing_support::kFaultyRegistry |
          testing_support::kFaultyNamedLocks | testing_support::kFaultyTimeText};
  const char separator = platform::CurrentEnv().fileSystem->PathSeparator();
  // Last, so that its stream is closed before the directory goes.
  RecordingLogger logger;
};

}  // namespace session_testing

#endif  // LOGGER_TESTS_SESSION_SESSION_FIXTURE_H_
