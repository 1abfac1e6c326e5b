// The POSIX file store: where keys and values lie, that names from the host
// cannot leave the store, and that writes replace a value whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/named_lock.h"
#include "platform/posix/registry_store_layout.h"
#include "settings/registry_settings.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/scratch_store.h"
#include "tests/support/scoped_variable_posix.h"

namespace {

namespace layout = platform::store_layout;
using settings::ReadRegistryDword;
using settings::RootKey;
using settings::WriteRegistryDword;
using testing_support::ReadWholeFile;
using testing_support::ScratchDirectory;
using testing_support::ScratchStore;

constexpr RootKey kUser = RootKey::kCurrentUser;

using testing_support::ScopedVariable;

// Asks the layout anew on each call, because the tests change the environment between calls.
std::string StoreDirectory() { return layout::StoreDirectory().value(); }

// Each part of the key path becomes a directory and the value a file marked with a leading @. The
// trailing backslash adds no further level. The ScratchStore must be alive here, since the path is
// built from XDG_CONFIG_HOME.
TEST(StoreLayoutTest, AValueIsAFileOfItsRawBytesInItsKeysDirectory) {
  ScratchStore store;
  ASSERT_TRUE(WriteRegistryDword("Software\\Corvandelle\\", "LogLevel", 3, kUser));
  EXPECT_EQ(ReadWholeFile(std::string(std::getenv("XDG_CONFIG_HOME")) +
                          "/logger-registry/Software/Corvandelle/@LogLevel"),
            std::string("\x03\0\0\0", 4));
}

// HOME stays on the scratch directory throughout, while each XDG_CONFIG_HOME lasts for one scope
// only, so that the cases do not affect one another.
TEST(StoreLayoutTest, TheStoreFollowsXdgConfigHomeOrElseHome) {
  ScratchDirectory home;
  const ScopedVariable homeVariable("HOME", home.path().c_str());
  {
    const ScopedVariable xdg("XDG_CONFIG_HOME", "/somewhere/config");
    EXPECT_EQ(StoreDirectory(), "/somewhere/config/logger-registry");
  }
  // The cast gives the list a single element type, which nullptr beside string literals would not
  // have. A relative path is passed over in favour of HOME, so the store does not depend on the
  // working directory.
  for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/config"}) {
    const ScopedVariable xdg("XDG_CONFIG_HOME", ignored);
    EXPECT_EQ(StoreDirectory(), home.path() + "/.config/logger-registry");
  }
}

struct NameCase {
  std::string name;
  std::string keyDirectory;
  std::string valueFile;
};

class NameMappingTest : public testing::TestWithParam<NameCase> {};

// Checks both directions, since an encoding that merges two names would show only when an entry is
// turned back into its name.
TEST_P(NameMappingTest, MapsOneToOneOntoSafeEntryNames) {
  const NameCase& c = GetParam();
  EXPECT_EQ(layout::KeyDirectoryName(c.name), c.keyDirectory);
  EXPECT_EQ(layout::ValueFileName(c.name), c.valueFile);
  EXPECT_EQ(layout::KeyNameOfDirectory(c.keyDirectory), c.name);
  EXPECT_EQ(layout::ValueNameOfFile(c.valueFile), c.name);
}

// As a key, "." would mean the directory itself, so its byte 0x2E is written %2E; as a value, "@."
// is already an ordinary name. A key's leading @ becomes %40, which keeps key directories apart
// from value files. The percent sign is escaped because it starts an escape.
INSTANTIATE_TEST_SUITE_P(
    Names, NameMappingTest,
    testing::Values(NameCase{"LogSession", "LogSession", "@LogSession"}, NameCase{".", "%2E", "@."},
                    NameCase{"..", "%2E%2E", "@.."}, NameCase{"a/b", "a%2Fb", "@a%2Fb"},
                    NameCase{"100%", "100%25", "@100%25"}, NameCase{"@home", "%40home", "@@home"},
                    NameCase{"...", "...", "@..."}));

// The store's own %lock and %tmp- entries have no two hex digits after the percent sign, so no
// encoded name can equal them. Lower-case %2e is refused because it would be a second spelling of
// the name that %2E stands for.
TEST(StoreLayoutTest, EntriesTheMappingCannotMakeAreNotKeysOrValues) {
  for (const char* entry : {"%lock", "%tmp-ab12CD", "%2e", "%4", "@value", "", "a%2fb"}) {
    EXPECT_EQ(layout::KeyNameOfDirectory(entry), std::nullopt) << entry;
  }
  for (const char* entry : {"%lock", "LogSession", "@%2", "@a%2fb", ""}) {
    EXPECT_EQ(layout::ValueNameOfFile(entry), std::nullopt) << entry;
  }
  EXPECT_EQ(layout::ValueNameOfFile("@"), "");
}

// A leading backslash makes the whole path invalid, which is a different answer from the empty
// list of an empty path. Through the settings functions it shows as the default 4 and a refused
// write.
TEST(StoreLayoutTest, KeyPathsSplitAtRunsOfBackslashesAndRefuseALeadingOne) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(layout::SplitKeyPath("A\\B"), Names({"A", "B"}));
  EXPECT_EQ(layout::SplitKeyPath("A\\\\B\\"), Names({"A", "B"}));
  EXPECT_EQ(layout::SplitKeyPath(""), Names());
  EXPECT_EQ(layout::SplitKeyPath("\\A"), std::nullopt);
  ScratchStore store;
  EXPECT_EQ(ReadRegistryDword("\\A", "Value", 4, kUser), 4);
  EXPECT_FALSE(WriteRegistryDword("\\A", "Value", 5, kUser));
}

// Every name a host might pass, each written with a value of its own: all
// land inside the store, and none overwrites another.
TEST(StoreLayoutTest, HostileNamesStayInsideTheStoreAndApart) {
  // Ten keys with seven values each give 70 writes, numbered 100 to 169. The reads start only
  // after the last write, so a pair that had overwritten another would show as a wrong number.
  // Host\. and Host\%2E are such a pair: they stay apart only if the percent sign is itself
  // escaped. The fallback -1 is never written, so a lost value shows as well.
  ScratchStore store;
  const std::string configHome = std::getenv("XDG_CONFIG_HOME");
  const std::vector<std::string> keys = {"Host\\.",      "Host\\..",  "Host\\..\\..", "Host\\a/b",
                                         "Host\\../x",   "Host\\%2E", "Host\\@x",     "Host\\%",
                                         "..\\..\\Host", "Host"};
  const std::vector<std::string> values = {".", "..", "../../escape", "/tmp/escape",
                                           "",  "@",  "%40"};
  std::map<std::pair<std::string, std::string>, std::int32_t> written;
  std::int32_t next = 100;
  for (const std::string& key : keys) {
    for (const std::string& value : values) {
      ASSERT_TRUE(WriteRegistryDword(key.c_str(), value.c_str(), next, kUser)) << key << value;
      written[{key, value}] = next++;
    }
  }
  for (const auto& [where, number] : written) {
    EXPECT_EQ(ReadRegistryDword(where.first.c_str(), where.second.c_str(), -1, kUser), number)
        << where.first << " " << where.second;
  }
  // A name that climbed one level out of the store would leave an entry here, beside the store's
  // directory.
  for (const auto& entry : std::filesystem::directory_iterator(configHome)) {
    EXPECT_EQ(entry.path().filename(), "logger-registry");
  }
  EXPECT_FALSE(std::filesystem::exists("/tmp/escape"));
}

TEST(StoreLayoutTest, AWriteReplacesTheValueFileAndLeavesNoTemporaryFile) {
  ScratchStore store;
  ASSERT_TRUE(WriteRegistryDword("Key", "Value", 1, kUser));
  const std::string directory = StoreDirectory() + "/Key";
  // A second name for the old file keeps the old bytes if the write goes to
  // a new file renamed over it, and sees the new bytes if it is written over.
  ASSERT_EQ(link((directory + "/@Value").c_str(), (directory + "/old").c_str()), 0);
  ASSERT_TRUE(WriteRegistryDword("Key", "Value", 2, kUser));
  // The old inode still holds 1 while @Value holds 2, so the write went to a new file. A reader
  // therefore finds either the old four bytes or the new ones, not a mixture.
  EXPECT_EQ(ReadWholeFile(directory + "/old"), std::string("\x01\0\0\0", 4));
  EXPECT_EQ(ReadWholeFile(directory + "/@Value"), std::string("\x02\0\0\0", 4));
  std::set<std::string> names = testing_support::FileNamesIn(directory);
  EXPECT_EQ(names, (std::set<std::string>{"@Value", "old"}));
}

// Mode 0500 still lets the owner list and enter the directory but not create entries in it. The
// read gives the default 8 although the stored 1 is there, so reading a value also depends on
// write access to its key.
TEST(StoreLayoutTest, AKeyWithoutWriteAccessGivesTheDefaultAndRefusesWrites) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes in read-only directories";
  ScratchStore store;
  ASSERT_TRUE(WriteRegistryDword("Locked", "Value", 1, kUser));
  const std::string directory = StoreDirectory() + "/Locked";
  ASSERT_EQ(chmod(directory.c_str(), 0500), 0);
  EXPECT_EQ(ReadRegistryDword("Locked", "Value", 8, kUser), 8);
  EXPECT_FALSE(WriteRegistryDword("Locked", "Value", 2, kUser));
  // Restored before the last read, which then finds 1 and so proves that the refused write changed
  // nothing. Deleting the directory's contents also needs this access.
  chmod(directory.c_str(), 0700);
  EXPECT_EQ(ReadRegistryDword("Locked", "Value", 8, kUser), 1);
}

// The lock of a key path is a flock on the key's lock file, the same file
// for the path with and without its trailing backslash.
TEST(StoreLayoutTest, ANamedLockHoldsTheLockFileOfItsKey) {
  ScratchStore store;
  platform::NamedLocks& locks = *platform::DefaultNamedLocks();
  const platform::NamedLockHandle held = locks.Acquire("Software\\Host\\Net\\");
  ASSERT_NE(held, nullptr);
  const std::string lockFile = StoreDirectory() + "/Software/Host/Net/%lock";
  // Opened without O_CREAT, so it succeeds only if Acquire made the file. A flock belongs to the
  // open file description, so this second one competes with the held lock even within one process.
  // LOCK_NB turns the wait into a failure that can be checked.
  const int other = open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  locks.Release(held);
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
}

}  // namespace
