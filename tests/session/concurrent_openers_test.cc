// Processes that open sessions of one name at the same moment never take
// the same number: each file belongs to one opening alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "tests/session/opener_processes.h"
#include "tests/session/session_fixture.h"

namespace session_testing {

bool OpenSessionsAsOpener(const OpenerPlan& plan, int index) {
  RecordingLogger logger;
  logger.SetRegistryRoot(plan.registryRoot.c_str());
  bool allOpened = true;
  for (int opening = 0; opening < plan.openingsEach; ++opening) {
    logger.OpenSession(plan.directory.c_str(), "Net", 1);
    allOpened = allOpened && logger.file != nullptr;
    const std::string record = std::to_string(index) + ":" + std::to_string(opening) + "\n";
    logger.LogText(1, record.c_str());
  }
  return allOpened;
}

namespace {

TEST(ConcurrentOpenersTest, TakeDistinctNumbersAndKeepTheirFilesWhole) {
  testing_support::ScratchStore store;
  testing_support::ScratchDirectory directory;
  // Numbers below 11 delete nothing, so every file stays to be looked at.
  constexpr std::int32_t kFirst = -1000;
  SetCounter(kNetKey, kFirst);
  const OpenerPlan plan{store.AbsoluteKey(kRoot), directory.path(), 4, 100};
  ASSERT_EQ(RunOpenerProcesses(plan), plan.processes);

  const int total = plan.processes * plan.openingsEach;
  EXPECT_EQ(Counter(kNetKey), kFirst + total);
  const std::string logDirectory = directory.Join("Logger");
  std::set<std::string> expectedFiles;
  for (int n = 0; n < total; ++n) expectedFiles.insert("Net" + std::to_string(kFirst + n) + ".lgr");
  EXPECT_EQ(testing_support::FileNamesIn(logDirectory), expectedFiles);

  // Each file: its header line, then the one record of its opening.
  std::set<std::string> records;
  for (const std::string& name : expectedFiles) {
    const std::string content =
        testing_support::ReadWholeFile((std::filesystem::path(logDirectory) / name).string())
            .value_or("");
    const std::size_t headerEnd = content.find('\n');
    ASSERT_NE(headerEnd, std::string::npos) << name;
    const std::string record = content.substr(headerEnd + 1);
    EXPECT_TRUE(records.insert(record).second) << name << " repeats " << record;
  }
  std::set<std::string> expectedRecords;
  for (int index = 0; index < plan.processes; ++index) {
    for (int opening = 0; opening < plan.openingsEach; ++opening) {
      expectedRecords.insert(std::to_string(index) + ":" + std::to_string(opening) + "\n");
    }
  }
  EXPECT_EQ(records, expectedRecords);
}

}  // namespace
}  // namespace session_testing
