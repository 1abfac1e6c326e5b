// OpenSession: the level, the counter and its rotation, the paths it builds,
// the stream it leaves, and its failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "tests/session/session_fixture.h"
#include "tests/support/held_files.h"

namespace session_testing {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::FileNamesIn;
using testing_support::ReadWholeFile;
using testing_support::ScopedFaultyEnv;

// One opening with a given level argument. When storedLogLevel is empty nothing is written, so the
// case also covers a store without the value.
struct LevelCase {
  const char* name;
  std::int32_t argument;
  std::optional<std::int32_t> storedLogLevel;
  std::int32_t sessionLevel;
};

// GoogleTest constructs the fixture anew for each case, so the cases share no logger, store or
// directory object.
class SessionLevelTest : public SessionTest, public testing::WithParamInterface<LevelCase> {};

TEST_P(SessionLevelTest, IsTheArgumentOrForMinusOneTheStoredLogLevel) {
  if (GetParam().storedLogLevel) {
    // LogLevel sits one key above kRoot, outside the keys that hold the session counters.
    ASSERT_TRUE(settings::WriteRegistryDword("Software\\Corvandelle\\", "LogLevel",
                                             *GetParam().storedLogLevel,
                                             settings::RootKey::kCurrentUser));
  }
  EXPECT_TRUE(Open("Net", GetParam().argument));
  EXPECT_EQ(logger.level, GetParam().sessionLevel);
  // The header is offered at level 1 whatever the level; LogText filters it.
  ASSERT_EQ(logger.calls.size(), 1u);
  EXPECT_EQ(logger.calls[0].level, 1);
}

// Only -1 asks for the stored level, and it falls back to 0 when none is stored. The -2 case shows
// that other negative numbers are plain levels: with 3 stored, the session still runs at -2.
INSTANTIATE_TEST_SUITE_P(Levels, SessionLevelTest,
                         testing::Values(LevelCase{"MinusOneWithoutLogLevel", -1, std::nullopt, 0},
                                         LevelCase{"MinusOneWithLogLevel", -1, 3, 3},
                                         LevelCase{"MinusTwoIgnoresLogLevel", -2, 3, -2},
                                         LevelCase{"ZeroIgnoresLogLevel", 0, 3, 0},
                                         LevelCase{"FiveIgnoresLogLevel", 5, 3, 5}),
                         [](const testing::TestParamInfo<LevelCase>& info) {
                           return info.param.name;
                         });

TEST_F(SessionTest, TheFirstSessionOfANameCreatesItsKeyAndTakesNumberZero) {
  ASSERT_FALSE(store.KeyExists(kNetKey));
  EXPECT_TRUE(Open("Net"));
  EXPECT_TRUE(store.KeyExists(kNetKey));
  // The counter holds the number of the next session, not of the last: after Net0.lgr it reads 1.
  EXPECT_EQ(Counter(kNetKey), 1);
  EXPECT_NE(logger.file, nullptr);
  EXPECT_EQ(FileNamesIn(LogDirectory()), std::set<std::string>{"Net0.lgr"});
}

// The value stored before an opening is the number that the opening takes. The field deleted is
// the number of the file due to go, or empty when no deletion may even be tried.
struct CounterCase {
  const char* name;
  std::int32_t stored;
  std::optional<std::int32_t> deleted;
  std::int32_t next;
};

class SessionCounterTest : public SessionTest, public testing::WithParamInterface<CounterCase> {};

TEST_P(SessionCounterTest, NamesTheFileDeletesTenBackAndAdvances) {
  const CounterCase& c = GetParam();
  SetCounter(kNetKey, c.stored);
  std::filesystem::create_directories(LogDirectory());
  // The old file is planted first, so that its absence afterwards proves a real deletion and not
  // just a call.
  if (c.deleted)
    testing_support::WriteWholeFile(SessionFile("Net" + std::to_string(*c.deleted) + ".lgr"),
                                    "old");
  EXPECT_TRUE(Open("Net"));
  const std::string opened = SessionFile("Net" + std::to_string(c.stored) + ".lgr");
  EXPECT_THAT(Arguments("FileSystem.OpenSessionFile"), ElementsAre(opened));
  EXPECT_EQ(Counter(kNetKey), c.next);
  if (c.deleted) {
    const std::string old = SessionFile("Net" + std::to_string(*c.deleted) + ".lgr");
    EXPECT_THAT(Arguments("FileSystem.RemoveFile"), ElementsAre(old));
    EXPECT_FALSE(std::filesystem::exists(old));
  } else {
    // The rule is that no call is made at all; a deletion that was tried and failed would also
    // break this check.
    EXPECT_THAT(Arguments("FileSystem.RemoveFile"), IsEmpty());
  }
  EXPECT_TRUE(std::filesystem::exists(opened));
}

// The file to delete is the stored number minus ten, and only when that is above zero. So 10 gives
// 0 and deletes nothing, 11 gives 1 and removes Net1.lgr, and -3 deletes nothing and moves on to
// -2. After the largest number, 2147483647, the file 2147483637 goes and the counter wraps round
// to -2147483648.
INSTANTIATE_TEST_SUITE_P(
    Counters, SessionCounterTest,
    testing::Values(CounterCase{"Ten", 10, std::nullopt, 11}, CounterCase{"Eleven", 11, 1, 12},
                    CounterCase{"Negative", -3, std::nullopt, -2},
                    CounterCase{"Largest", INT32_MAX, INT32_MAX - 10, INT32_MIN}),
    [](const testing::TestParamInfo<CounterCase>& info) { return info.param.name; });

// Thirteen openings take the numbers 0 to 12. The opening numbered 11 deletes file 1 and the one
// numbered 12 deletes file 2, while number 10 leaves file 0 alone, so eleven files remain.
TEST_F(SessionTest, OpeningsZeroToTwelveLeaveFilesZeroAndThreeToTwelve) {
  for (int opening = 0; opening <= 12; ++opening) ASSERT_TRUE(Open("Net"));
  std::set<std::string> expected = {"Net0.lgr"};
  for (int number = 3; number <= 12; ++number)
    expected.insert("Net" + std::to_string(number) + ".lgr");
  EXPECT_EQ(FileNamesIn(LogDirectory()), expected);
  EXPECT_EQ(Counter(kNetKey), 13);
}

TEST_F(SessionTest, AFileThatCannotBeDeletedStaysAndIsNotTriedAgain) {
  SetCounter(kNetKey, 11);
  std::filesystem::create_directories(LogDirectory());
  testing_support::WriteWholeFile(SessionFile("Net1.lgr"), "kept");
  {
    // The file-system calls of an opening: MakeDirectory, OpenLogDirectory,
    // RemoveFile, ...
    ScopedFaultyEnv refuseDelete(3, false, testing_support::kFaultyFileSystem);
    ASSERT_TRUE(Open("Net"));
    const std::vector<testing_support::CountedCall> calls = refuseDelete.plan().log();
    // The fourth call is the one that opens the new session file: a refused deletion does not stop
    // the opening.
    ASSERT_EQ(calls.size(), 4u);
    // The plan counts calls from 1 and the log is indexed from 0, so the third call is calls[2].
    EXPECT_EQ(calls[2].argument, SessionFile("Net1.lgr"));
    EXPECT_TRUE(calls[2].failed);
  }
  // The counter moved on despite the refusal, so these two openings take 12 and 13 and are due to
  // delete files 2 and 3. Nothing goes back to file 1.
  ASSERT_TRUE(Open("Net"));
  ASSERT_TRUE(Open("Net"));
  // The refused call was logged by refuseDelete and not by the spy, so only the later two appear
  // here. Both are made although neither file exists.
  EXPECT_THAT(Arguments("FileSystem.RemoveFile"),
              ElementsAre(SessionFile("Net2.lgr"), SessionFile("Net3.lgr")));
  EXPECT_EQ(ReadWholeFile(SessionFile("Net1.lgr")), "kept");
}

TEST_F(SessionTest, ADirectoryWithOrWithoutATrailingSeparatorGivesTheSamePaths) {
  const std::string plain = directory.path();
  // Both rounds use the same session name, so the second takes number 1. What must agree is the
  // directory part of the paths.
  for (const std::string& given : {plain, plain + separator}) {
    ASSERT_TRUE(logger.OpenSession(given.c_str(), "Net", 1));
  }
  EXPECT_THAT(Arguments("FileSystem.MakeDirectory"),
              ElementsAre(LogDirectory() + separator, LogDirectory() + separator));
  EXPECT_THAT(Arguments("FileSystem.OpenSessionFile"),
              ElementsAre(SessionFile("Net0.lgr"), SessionFile("Net1.lgr")));
}

// The expected places of one session name. The file is relative to the log directory, the key is
// complete, and opens tells whether a stream is expected.
struct NameCase {
  const char* name;
  const char* sessionName;
  std::string fileInLogDirectory;  // '/' for the platform's separator
  std::string key;
  bool opens;
};

class SessionNameTest : public SessionTest, public testing::WithParamInterface<NameCase> {};

TEST_P(SessionNameTest, PlacesTheFileAndTheCounter) {
  const NameCase& c = GetParam();
  std::string file = c.fileInLogDirectory;
  for (char& ch : file) {
    if (ch == '/') ch = separator;
  }
  // The answer is true even for the case whose file cannot open; only logger.file tells the two
  // apart.
  EXPECT_TRUE(Open(c.sessionName));
  EXPECT_THAT(Arguments("FileSystem.OpenSessionFile"), ElementsAre(SessionFile(file)));
  EXPECT_EQ(logger.file != nullptr, c.opens);
  // The number is used up whether or not the file opened.
  EXPECT_EQ(Counter(c.key), 1);
}

// A leading backslash is dropped from both the file name and the key. An empty name leaves just
// the number for the file, 0.lgr, and keeps its counter in the root key itself.
INSTANTIATE_TEST_SUITE_P(
    Names, SessionNameTest,
    testing::Values(NameCase{"Plain", "Net", "Net0.lgr", kNetKey, true},
                    NameCase{"LeadingBackslash", "\\Net", "Net0.lgr", kNetKey, true},
                    // The sub-directory is not created, so that file does not open; the
                    // key is nested, and the read creates it.
                    NameCase{"InnerBackslash", "Sub\\Net", "Sub/Net0.lgr",
                             std::string(kRoot) + "Sub\\Net", false},
                    NameCase{"Empty", "", "0.lgr", kRoot, true}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

TEST_F(SessionTest, AnExistingFileOfTheNewNumberIsEmptied) {
  std::filesystem::create_directories(LogDirectory());
  testing_support::WriteWholeFile(SessionFile("Net0.lgr"), "records of an older session");
  ASSERT_TRUE(Open("Net"));
  ASSERT_EQ(logger.calls.size(), 1u);
  // The header is the whole content, so the old text was neither kept in front of it nor left
  // behind it.
  EXPECT_EQ(ReadWholeFile(SessionFile("Net0.lgr")), logger.calls[0].text);
}

TEST_F(SessionTest, ASecondOpeningClosesTheFirstStreamAndTakesTheRecords) {
  ASSERT_TRUE(Open("Net"));
  ASSERT_TRUE(Open("Net"));
  EXPECT_FALSE(testing_support::IsFileHeldOpen(SessionFile("Net0.lgr")));
  EXPECT_TRUE(testing_support::IsFileHeldOpen(SessionFile("Net1.lgr")));
  logger.LogText(1, "after\n");
  // The three calls are the header of each opening and then the record. The first file must end
  // with its own header, and the record must follow the second one.
  ASSERT_EQ(logger.calls.size(), 3u);
  EXPECT_EQ(ReadWholeFile(SessionFile("Net0.lgr")), logger.calls[0].text);
  EXPECT_EQ(ReadWholeFile(SessionFile("Net1.lgr")), logger.calls[1].text + "after\n");
}

// Each flag set to false passes a null pointer for that argument.
struct NullCase {
  const char* name;
  bool withDirectory;
  bool withSessionName;
};

class NullArgumentTest : public SessionTest, public testing::WithParamInterface<NullCase> {};

TEST_P(NullArgumentTest, StoresTheLevelAndTouchesNoCounterOrFile) {
  // A normal opening comes first, so that there is a stream to close, a counter to leave at 1 and
  // a file to leave alone.
  ASSERT_TRUE(Open("Net"));
  const std::string dir = directory.path();
  EXPECT_TRUE(logger.OpenSession(GetParam().withDirectory ? dir.c_str() : nullptr,
                                 GetParam().withSessionName ? "Other" : nullptr, 4));
  EXPECT_EQ(logger.level, 4);
  // An opening with a null argument still ends the earlier session: its stream is closed and no
  // new one takes its place, though the answer is true.
  EXPECT_EQ(logger.file, nullptr);
  EXPECT_FALSE(testing_support::IsFileHeldOpen(SessionFile("Net0.lgr")));
  EXPECT_FALSE(store.KeyExists(std::string(kRoot) + "Other"));
  EXPECT_EQ(Counter(kNetKey), 1);
  EXPECT_EQ(FileNamesIn(LogDirectory()), std::set<std::string>{"Net0.lgr"});
}

INSTANTIATE_TEST_SUITE_P(Nulls, NullArgumentTest,
                         testing::Values(NullCase{"NoDirectory", false, true},
                                         NullCase{"NoSessionName", true, false},
                                         NullCase{"Neither", false, false}),
                         [](const testing::TestParamInfo<NullCase>& info) {
                           return info.param.name;
                         });

TEST_F(SessionTest, WithoutAStoreEveryOpeningReusesNumberZero) {
  // The counter can be neither read nor stored below a key that cannot be created, so each opening
  // starts from 0 again.
  logger.SetRegistryRoot(store.UncreatableKey().c_str());
  // Twelve openings are enough to reach a deletion if the numbers did advance: the last would take
  // 11 and remove file 1.
  for (int opening = 0; opening < 12; ++opening) ASSERT_TRUE(Open("Net"));
  EXPECT_EQ(FileNamesIn(LogDirectory()), std::set<std::string>{"Net0.lgr"});
  EXPECT_THAT(Arguments("FileSystem.RemoveFile"), IsEmpty());
  EXPECT_NE(logger.file, nullptr);
}

TEST_F(SessionTest, WithoutItsLogDirectoryTheSessionHasNoStreamButUsesItsNumber) {
  const std::string missing = directory.Join("missing");
  // Neither the missing directory nor a log directory below it is made, yet the opening answers
  // true and the counter advances.
  ASSERT_TRUE(logger.OpenSession(missing.c_str(), "Net", 1));
  EXPECT_EQ(logger.file, nullptr);
  EXPECT_EQ(Counter(kNetKey), 1);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// Paths grow as needed: a directory far longer than the 260 bytes of a
// fixed path buffer reaches the file system whole.
TEST_F(SessionTest, ALongDirectoryReachesTheFileSystemUncut) {
  std::string longDirectory = directory.path();
  while (longDirectory.size() < 300) longDirectory += separator + std::string(40, 'd');
  // The long directory is never created, so the test looks at the path handed to the file system
  // and not at a file.
  ASSERT_TRUE(logger.OpenSession(longDirectory.c_str(), "Net", 1));
  const std::string expected = longDirectory + separator + "Logger" + separator;
  EXPECT_THAT(Arguments("FileSystem.OpenLogDirectory"), ElementsAre(expected));
  EXPECT_EQ(Counter(kNetKey), 1);
}

// The log directory is opened once, before the number is taken; the counter
// is read and written back under the named lock of its key, and the old file
// is deleted in between; the clock is read last, time first.
TEST_F(SessionTest, StepsRunInTheirOrder) {
  // With 11 stored, file 1 is due for deletion, which brings the RemoveFile step into the
  // sequence.
  SetCounter(kNetKey, 11);
  // The spy has been logging since the fixture was built, so calls made by the set-up are skipped.
  const std::size_t before = spy.plan().log().size();
  ASSERT_TRUE(Open("Net"));
  std::vector<std::string> steps;
  const auto log = spy.plan().log();
  for (std::size_t i = before; i < log.size(); ++i) {
    steps.push_back(log[i].operation + " " + log[i].argument);
  }
  // The match is exact, so an added, repeated or moved call fails the test. CreateKey stands twice
  // because the read and the write each open the key. The clock calls have empty arguments, which
  // leaves the space at the end of their names.
  EXPECT_THAT(
      steps,
      ElementsAre("FileSystem.MakeDirectory " + LogDirectory() + separator,
                  "FileSystem.OpenLogDirectory " + LogDirectory() + separator,
                  std::string("NamedLocks.Acquire ") + kNetKey,
                  std::string("Registry.CreateKey ") + kNetKey, "Registry.QueryValue LogSession",
                  "FileSystem.RemoveFile " + SessionFile("Net1.lgr"),
                  std::string("Registry.CreateKey ") + kNetKey, "Registry.SetDwordValue LogSession",
                  "FileSystem.OpenSessionFile " + SessionFile("Net11.lgr"), "TimeText.FormatTime ",
                  "TimeText.FormatDate "));
}

}  // namespace
}  // namespace session_testing
