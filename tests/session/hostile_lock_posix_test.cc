// A lock file of the store that is not a lock file: the opening neither skips
// the lock nor makes a file where a link points; it leaves the counter and the
// rotation alone and takes the default number, as for a store it cannot open.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/posix/registry_store_layout.h"
#include "platform/refusal.h"
#include "tests/session/session_fixture.h"
#include "tests/support/debug_trace_recorder.h"

namespace session_testing {
namespace {

namespace fs = std::filesystem;
namespace layout = platform::store_layout;

struct PlantedLock {
  const char* name;
  std::function<void(const std::string& lockPath, const std::string& outside)> plant;
  friend void PrintTo(const PlantedLock& planted, std::ostream* out) { *out << planted.name; }
};

const PlantedLock kPlantedLocks[] = {
    {"Directory", [](const std::string& path, const std::string&) { fs::create_directory(path); }},
    {"DanglingSymlink", [](const std::string& path,
                           const std::string& outside) { fs::create_symlink(outside, path); }},
    {"Fifo", [](const std::string& path, const std::string&) { mkfifo(path.c_str(), 0600); }},
};

class HostileLockTest : public SessionTest, public testing::WithParamInterface<PlantedLock> {
 protected:
  testing_support::ScratchDirectory elsewhere;
};

TEST_P(HostileLockTest, LeavesTheCounterAndTheOutsideAlone) {
  SetCounter(kNetKey, 12);
  fs::create_directories(LogDirectory());
  testing_support::WriteWholeFile(SessionFile("Net2.lgr"), "ten back");
  const std::string lock =
      layout::KeyDirectoryPath(layout::StoreDirectory().value(), kNetKey).value() + "/" +
      layout::kLockFileName;
  const std::string outside = elsewhere.Join("made-through-the-link");
  GetParam().plant(lock, outside);
  testing_support::TakeDebugTraces();

  ASSERT_TRUE(Open("Net"));
  EXPECT_EQ(testing_support::TakeDebugTraces(),
            std::vector<std::string>{platform::refusal::kLockUnopened});
  EXPECT_EQ(Counter(kNetKey), 12);
  EXPECT_TRUE(fs::exists(SessionFile("Net2.lgr")));
  EXPECT_TRUE(fs::exists(SessionFile("Net0.lgr")));
  EXPECT_NE(logger.file, nullptr);
  EXPECT_FALSE(fs::exists(outside));
}

INSTANTIATE_TEST_SUITE_P(Planted, HostileLockTest, testing::ValuesIn(kPlantedLocks),
                         [](const testing::TestParamInfo<PlantedLock>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace session_testing
