// What may lie in the POSIX store where a value is expected, and what killed
// writers leave behind: a value is only ever a regular file of the store, and
// nothing outside the store is read, written or waited on.
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/posix/registry_store_layout.h"
#include "settings/registry_settings.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/scratch_store.h"

namespace {

namespace fs = std::filesystem;
namespace layout = platform::store_layout;
using settings::ReadRegistryDword;
using settings::RootKey;
using settings::WriteRegistryDword;
using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

constexpr RootKey kUser = RootKey::kCurrentUser;
constexpr char kKey[] = "Software\\Host\\Net";
constexpr std::int32_t kDefault = 41;
// What the file outside the store holds: the 4 bytes of the value 7.
const std::string kOutsideData("\x07\x00\x00\x00", 4);

std::string KeyDirectory() {
  return layout::KeyDirectoryPath(layout::StoreDirectory().value(), kKey).value();
}

struct PlantedValue {
  const char* name;
  std::function<void(const std::string& valuePath, const std::string& outside)> plant;
  friend void PrintTo(const PlantedValue& planted, std::ostream* out) { *out << planted.name; }
};

const PlantedValue kPlantedValues[] = {
    {"Fifo", [](const std::string& path, const std::string&) { mkfifo(path.c_str(), 0600); }},
    {"Directory", [](const std::string& path, const std::string&) { fs::create_directory(path); }},
    {"SymlinkOutOfTheStore", [](const std::string& path,
                                const std::string& outside) { fs::create_symlink(outside, path); }},
};

class HostileValueTest : public testing::TestWithParam<PlantedValue> {
 protected:
  testing_support::ScratchStore store;
  testing_support::ScratchDirectory elsewhere;
  const std::string outside = elsewhere.Join("outside");
};

// Run in a child with an alarm, so that a read that waits for ever fails the
// test instead of hanging it.
TEST_P(HostileValueTest, ReadsAsTheDefaultAtOnceAndLeavesTheOutsideAlone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WriteWholeFile(outside, kOutsideData);
  fs::create_directories(KeyDirectory());
  GetParam().plant(KeyDirectory() + "/@LogSession", outside);

  EXPECT_EXIT(
      {
        alarm(5);
        std::_Exit(ReadRegistryDword(kKey, "LogSession", kDefault, kUser) == kDefault ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  WriteRegistryDword(kKey, "LogSession", 9, kUser);
  EXPECT_EQ(ReadWholeFile(outside), kOutsideData);
}

INSTANTIATE_TEST_SUITE_P(Planted, HostileValueTest, testing::ValuesIn(kPlantedValues),
                         [](const testing::TestParamInfo<PlantedValue>& info) {
                           return info.param.name;
                         });

// Opening an existing key follows no link at the key's own name and takes no
// file for a key, so a reader's question cannot reach outside the store.
TEST(HostileKeyTest, ALinkOrAFileInAKeysPlaceIsNoKeyToOpen) {
  testing_support::ScratchStore store;
  testing_support::ScratchDirectory elsewhere;
  const std::string parent = fs::path(KeyDirectory()).parent_path();
  fs::create_directories(parent);
  fs::create_directory_symlink(elsewhere.path(), KeyDirectory());
  WriteWholeFile(parent + "/" + layout::KeyDirectoryName("File"), kOutsideData);

  platform::Registry& registry = *platform::CurrentEnv().registry;
  platform::RegistryKey key = nullptr;
  EXPECT_NE(registry.OpenKey(kKey, &key), 0);
  EXPECT_NE(registry.OpenKey("Software\\Host\\File", &key), 0);
  EXPECT_EQ(registry.OpenKey("Software\\Host", &key), 0);
  registry.CloseKey(key);
}

pid_t ProcessThatIsGone() {
  const pid_t child = fork();
  if (child == 0) std::_Exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

void MakeOlder(const std::string& path, int seconds) {
  struct stat status {};
  stat(path.c_str(), &status);
  const timeval times[2] = {{status.st_atime - seconds, 0}, {status.st_mtime - seconds, 0}};
  utimes(path.c_str(), times);
}

TEST(AbandonedWriteTest, AWriteRemovesTheTemporaryFilesOfWritersThatAreGone) {
  testing_support::ScratchStore store;
  fs::create_directories(KeyDirectory());
  const std::string prefix = KeyDirectory() + "/" + layout::kTemporaryFilePrefix;
  const std::string gone = std::to_string(ProcessThatIsGone());
  const std::string alive = std::to_string(getpid());
  for (const std::string& name :
       std::vector<std::string>{gone + "-a1b2c3", alive + "-d4e5f6", "OLDone", "NEWone"}) {
    WriteWholeFile(prefix + name, "part");
  }
  MakeOlder(prefix + "OLDone", 2 * 3600);

  ASSERT_TRUE(WriteRegistryDword(kKey, "LogSession", 3, kUser));
  EXPECT_EQ(testing_support::FileNamesIn(KeyDirectory()),
            (std::set<std::string>{"@LogSession", "%tmp-" + alive + "-d4e5f6", "%tmp-NEWone"}));
  EXPECT_EQ(ReadRegistryDword(kKey, "LogSession", kDefault, kUser), 3);
}

TEST(AbandonedWriteTest, TemporaryFilesNameTheirWriter) {
  EXPECT_EQ(layout::WriterOfTemporaryFile(layout::TemporaryFileTemplate(4321)), 4321);
  for (const char* name :
       {"%tmp-ab12CD", "%tmp--x", "%tmp-12", "%lock", "@LogSession", "%tmp-123456789-abc"}) {
    EXPECT_EQ(layout::WriterOfTemporaryFile(name), std::nullopt) << name;
  }
}

}  // namespace
