// A fault walked through every fallible platform call of a Logger's life:
// creation, OpenSession, records of every kind, destruction. For N = 1, 2, ...
// the Nth call fails (once, or with every call after it), until a run makes
// no call fail. Each run must answer its failure as the component promises:
// defaults for what could not be read, a session without a stream when its
// file could not be opened, a record dropped with its message when its copy
// could not be allocated; and it must leave the lock free.
//
// The expected outcome comes from a model of the promised order of calls,
// which sees the same fault plan: a run whose calls differ from the model's
// fails as well, so the order of the steps is checked along the way.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "logger/debug_trace.h"
#include "settings/registry_keys.h"
#include "settings/registry_settings.h"
#include "tests/robustness/robustness_support.h"
#include "tests/support/debug_trace_recorder.h"
#include "tests/support/fault_injection.h"

namespace robustness {
namespace {

using testing_support::CountedCall;
using testing_support::ScopedFaultyEnv;

constexpr char kSession[] = "Sweep";
constexpr std::int32_t kStoredLogLevel = 3;
constexpr std::int32_t kRecordLevel = 2;

// Where a sweep starts from.
struct Scenario {
  const char* name;
  bool logDirectoryExists;  // and holds the file that the opening deletes
  std::int32_t counter;     // LogSession before the opening
};

const Scenario kScenarios[] = {
    {"FreshDirectory", false, 0},
    {"RotatingDirectory", true, 11},
};

// What the component promises for one plan.
struct Expected {
  std::vector<std::string> calls;
  bool created = true;
  std::int32_t level = kStoredLogLevel;
  std::int32_t number = 0;  // of the session file
  std::int32_t counterAfter = 0;
  bool oldFileStays = false;
  bool opened = true;
  bool headerWritten = false;
  bool headerHasDate = true;
  bool headerHasTime = true;
  std::vector<bool> recordWritten;  // one per LogText call after the header
  int faultMessages = 0;
};

// The plain bytes of the LogText calls that the records below make.
const std::vector<std::string> kRecordTexts = {"first text\n", "-7\n", "Retries : 12\n", "<node/>",
                                               "\n"};

void WriteRecords(::Logger& logger) {
  char rendering[] = "<node/>";
  TextNode node(rendering);
  logger.LogText(kRecordLevel, "first text\n");
  logger.LogInteger(kRecordLevel, -7);
  logger.LogNamedInteger(kRecordLevel, "Retries", 12);
  logger.LogXmlNode(kRecordLevel, &node);
}

// The promised calls, in their order, for a plan that fails the calls that
// fails(callNumber) names.
Expected Model(const Scenario& scenario, const std::function<bool(long)>& fails) {
  Expected expected;
  long call = 0;
  const auto next = [&](const char* operation) {
    expected.calls.push_back(operation);
    return fails(++call);
  };
  if (next("Memory.Allocate")) {  // the Logger itself
    expected.created = false;
    return expected;
  }
  // Level -1: LogLevel is read.
  if (next("Registry.CreateKey") || next("Registry.QueryValue")) expected.level = 0;
  const bool directoryMade = !next("FileSystem.MakeDirectory");
  const bool directoryExists = scenario.logDirectoryExists || directoryMade;
  // Opened once for the rotation and the file; without it neither is tried.
  const bool directoryHeld = !next("FileSystem.OpenLogDirectory") && directoryExists;
  // The named lock around the read and write-back of the counter; without it
  // the counter is left alone and the number is the default. So it is when
  // the counter's key cannot be opened: only a value that is not there (the
  // injected "not found") counts as missing.
  expected.oldFileStays = scenario.logDirectoryExists;
  expected.counterAfter = scenario.counter;
  if (!next("NamedLocks.Acquire")) {
    expected.number = scenario.counter;
    const bool keyOpened = !next("Registry.CreateKey");
    if (!keyOpened || next("Registry.QueryValue")) expected.number = 0;
    if (keyOpened) {
      if (expected.number > 10 && directoryHeld) {
        expected.oldFileStays = next("FileSystem.RemoveFile");
      }
      const bool counterWritten = !next("Registry.CreateKey") && !next("Registry.SetDwordValue");
      if (counterWritten) expected.counterAfter = expected.number + 1;
    }
  }
  expected.opened = directoryHeld && !next("FileSystem.OpenSessionFile");
  expected.headerHasTime = !next("TimeText.FormatTime");
  expected.headerHasDate = !next("TimeText.FormatDate");
  // Every LogText that passes its tests allocates its working copy.
  const auto record = [&](std::int32_t level) {
    if (level > expected.level || !expected.opened) return false;
    if (!next("Memory.Allocate")) return true;
    ++expected.faultMessages;
    return false;
  };
  expected.headerWritten = record(1);
  for (std::size_t i = 0; i < kRecordTexts.size(); ++i) {
    expected.recordWritten.push_back(record(kRecordLevel));
  }
  return expected;
}

std::vector<std::string> Operations(const std::vector<CountedCall>& log) {
  std::vector<std::string> operations;
  for (const CountedCall& call : log) operations.push_back(call.operation);
  return operations;
}

std::string FailedCalls(const std::vector<CountedCall>& log) {
  std::string failed;
  for (const CountedCall& call : log) {
    if (call.failed) failed += call.operation + "(" + call.argument + ") ";
  }
  return failed;
}

// A header is the date text, the time text and a line feed; either text may
// be missing when it could not be formatted.
void ExpectHeader(const std::string& header, const Expected& expected) {
  ASSERT_FALSE(header.empty());
  EXPECT_EQ(header.back(), '\n');
  EXPECT_EQ(header.find(" - ") != std::string::npos, expected.headerHasDate) << header;
  EXPECT_EQ(header.find(':') != std::string::npos, expected.headerHasTime) << header;
}

void ExpectFileContent(const fs::path& file, const Expected& expected) {
  const std::string plain = ReadRecords(file);
  std::string records;
  for (std::size_t i = 0; i < kRecordTexts.size(); ++i) {
    if (expected.recordWritten[i]) records += kRecordTexts[i];
  }
  if (!expected.headerWritten) {
    EXPECT_EQ(plain, records);
    return;
  }
  const std::size_t headerEnd = plain.find('\n');
  ASSERT_NE(headerEnd, std::string::npos) << plain;
  ExpectHeader(plain.substr(0, headerEnd + 1), expected);
  EXPECT_EQ(plain.substr(headerEnd + 1), records);
}

class FaultSweepTest : public testing::TestWithParam<std::tuple<Scenario, bool>> {
 protected:
  const Scenario& scenario() const { return std::get<0>(GetParam()); }
  bool persistent() const { return std::get<1>(GetParam()); }
  std::string keyPath() const { return std::string(settings::kDefaultRegistryRoot) + kSession; }

  void Prepare(const fs::path& directory) {
    settings::WriteRegistryDword(settings::kLogLevelKey, settings::kLogLevelValue, kStoredLogLevel,
                                 settings::RootKey::kCurrentUser);
    settings::WriteRegistryDword(keyPath().c_str(), settings::kLogSessionValue, scenario().counter,
                                 settings::RootKey::kCurrentUser);
    if (scenario().logDirectoryExists) {
      fs::create_directories(LogDirectory(directory));
      std::ofstream(SessionFile(directory, kSession, scenario().counter - 10)) << "old";
    }
  }

  // One Logger's life with call number failAt failing; answers how many
  // calls the plan made fail.
  long RunOnce(long failAt) {
    testing_support::ScratchDirectory directory;
    testing_support::ScratchStore store;
    Prepare(directory.path());
    testing_support::TakeDebugTraces();

    std::vector<CountedCall> log;
    bool lockFree = true;
    bool created = false;
    std::int32_t level = 0;
    bool opened = false;
    {
      ScopedFaultyEnv faults(failAt, persistent());
      LoggerPointer logger = NewLogger();
      created = logger != nullptr;
      if (created) {
        EXPECT_TRUE(logger->OpenSession(directory.path().c_str(), kSession, -1));
        level = ObjectOf(*logger).level;
        opened = ObjectOf(*logger).file != nullptr;
        WriteRecords(*logger);
        lockFree = LockIsFree(ObjectOf(*logger));
      }
      logger.reset();
      log = faults.plan().log();
    }
    const long failures =
        std::count_if(log.begin(), log.end(), [](const CountedCall& call) { return call.failed; });
    const Expected expected = Model(
        scenario(), [&](long call) { return persistent() ? call >= failAt : call == failAt; });
    SCOPED_TRACE("fault at call " + std::to_string(failAt) + ": " + FailedCalls(log));

    EXPECT_EQ(Operations(log), expected.calls);
    EXPECT_TRUE(lockFree);
    EXPECT_EQ(created, expected.created);
    const std::vector<std::string> traces(expected.faultMessages, logger::kRecordFaultMessage);
    std::vector<std::string> taken = testing_support::TakeDebugTraces();
    const std::vector<std::string> refusals = testing_support::TakeRefusals(taken);
    EXPECT_EQ(taken, traces);
    // A session left without its file says why.
    if (expected.created && !expected.opened) {
      EXPECT_FALSE(refusals.empty());
    }
    if (!expected.created) return failures;

    EXPECT_EQ(level, expected.level);
    EXPECT_EQ(opened, expected.opened);
    EXPECT_EQ(settings::ReadRegistryDword(keyPath().c_str(), settings::kLogSessionValue, -99,
                                          settings::RootKey::kCurrentUser),
              expected.counterAfter);
    if (scenario().logDirectoryExists) {
      EXPECT_EQ(fs::exists(SessionFile(directory.path(), kSession, scenario().counter - 10)),
                expected.oldFileStays);
    }
    const fs::path file = SessionFile(directory.path(), kSession, expected.number);
    EXPECT_EQ(fs::exists(file), expected.opened);
    if (expected.opened) ExpectFileContent(file, expected);
    return failures;
  }
};

TEST_P(FaultSweepTest, EveryFaultPointIsAnsweredAsPromised) {
  long faultPoints = 0;
  for (long failAt = 1; RunOnce(failAt) > 0; ++failAt) {
    ++faultPoints;
    if (HasFailure()) break;  // the first wrong answer tells enough
  }
  ReportFigure("fault points injected", faultPoints);
}

INSTANTIATE_TEST_SUITE_P(Plans, FaultSweepTest,
                         testing::Combine(testing::ValuesIn(kScenarios), testing::Bool()),
                         [](const testing::TestParamInfo<FaultSweepTest::ParamType>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "FromThenOn" : "Once");
                         });

}  // namespace
}  // namespace robustness
