// Bad input from the host, through a Logger made by the exports and opened
// by OpenSession: texts that run into unreadable memory wherever they end,
// null pointers where they are allowed, names, directories and roots at and
// past their buffers' sizes, levels at the 32-bit limits.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "format/path_join.h"
#include "logger/debug_trace.h"
#include "settings/registry_keys.h"
#include "settings/registry_settings.h"
#include "tests/robustness/robustness_support.h"
#include "tests/support/debug_trace_recorder.h"
#include "tests/support/loaded_component.h"
#include "tests/support/unreadable_memory.h"
#include "tests/xml/host_objects.h"

namespace robustness {
namespace {

using testing_support::TakeDebugTraces;
using Strings = std::vector<std::string>;

// Far enough back from the page end to cross every word and vector width a
// string routine may read at.
constexpr std::size_t kOffsetsBeforeThePageEnd = 64;

class BadInputTest : public testing::Test {
 protected:
  void SetUp() override { TakeDebugTraces(); }

  LoggerPointer Open(const char* name, std::int32_t level) {
    LoggerPointer logger = NewLogger();
    logger->OpenSession(directory.path().c_str(), name, level);
    EXPECT_NE(ObjectOf(*logger).file, nullptr);
    return logger;
  }
  std::string Records(const char* name, std::int32_t number = 0) {
    return ReadRecords(SessionFile(directory.path(), name, number));
  }

  testing_support::ScratchDirectory directory;
  testing_support::ScratchStore store;
  testing_support::GuardedPages pages;
};

// However many bytes a text has before the unreadable page, the fault is
// contained while the text is measured: the record is dropped with one
// message, the lock is left, and the next record is written.
TEST_F(BadInputTest, ATextRunningIntoUnreadableMemoryAtAnyOffsetIsDropped) {
  LoggerPointer logger = Open("Cut", 0);
  std::string expected;
  for (std::size_t length = 1; length <= kOffsetsBeforeThePageEnd; ++length) {
    SCOPED_TRACE("readable bytes: " + std::to_string(length));
    logger->LogText(0, pages.PlaceAtEnd(std::string(length, 'u')));
    EXPECT_EQ(TakeDebugTraces(), Strings{logger::kRecordFaultMessage});
    ASSERT_TRUE(LockIsFree(ObjectOf(*logger)));
    const std::string next = "after " + std::to_string(length) + "\n";
    logger->LogText(0, next.c_str());
    expected += next;
  }
  EXPECT_EQ(Records("Cut"), expected);
}

// A rendering that runs into unreadable memory faults inside LogText, which
// reports it and lets the XML operation go on to its line end and to
// ReleaseText; one that starts there faults in LogText's first test, which
// the XML operation contains with its own message.
template <typename Kind>
class XmlRenderingTest : public BadInputTest {};
using Kinds = testing::Types<xml_testing::DocumentKind, xml_testing::NodeKind>;
TYPED_TEST_SUITE(XmlRenderingTest, Kinds);

TYPED_TEST(XmlRenderingTest, RunningIntoUnreadableMemoryAtAnyOffsetIsContained) {
  LoggerPointer logger = this->Open("Xml", 0);
  std::string expected;
  for (std::size_t length = 0; length <= kOffsetsBeforeThePageEnd; ++length) {
    SCOPED_TRACE("readable bytes: " + std::to_string(length));
    typename TypeParam::Host host;
    host.script.rendering = this->pages.PlaceAtEnd(std::string(length, '<'));
    TypeParam::Log(*logger, 0, &host);
    const bool startsUnreadable = length == 0;
    EXPECT_EQ(TakeDebugTraces(),
              Strings{startsUnreadable ? TypeParam::kFaultMessage : logger::kRecordFaultMessage});
    EXPECT_EQ(host.released.size(), startsUnreadable ? 0u : 1u);
    if (!startsUnreadable) expected += "\n";
    ASSERT_TRUE(LockIsFree(ObjectOf(*logger)));
  }
  EXPECT_EQ(this->Records("Xml"), expected);
}

// Every pointer that a host may pass as null, through the table as a C host
// calls it: nothing is reported and nothing breaks.
TEST_F(BadInputTest, NullPointersWhereverAllowedAreAnsweredAsDecided) {
  std::int32_t index = -1;
  EXPECT_TRUE(GetSupportedObjects(&index, nullptr, nullptr));
  EXPECT_TRUE(KillInterface(LoggerObjectId, nullptr));

  LoggerPointer logger = NewLogger();
  const LoggerVtbl& table = testing_support::TableOf(logger.get());
  table.SetRegistryRoot(logger.get(), nullptr);
  EXPECT_STREQ(ObjectOf(*logger).registryRoot, settings::kDefaultRegistryRoot);
  // Without a directory or a name: the level is kept, no number is taken.
  EXPECT_TRUE(table.OpenSession(logger.get(), nullptr, "Nulls", 2));
  EXPECT_TRUE(table.OpenSession(logger.get(), directory.path().c_str(), nullptr, 2));
  EXPECT_EQ(ObjectOf(*logger).level, 2);
  EXPECT_EQ(ObjectOf(*logger).file, nullptr);
  EXPECT_TRUE(table.OpenSession(logger.get(), directory.path().c_str(), "Nulls", 0));

  xml_testing::FakeNode nullRendering;  // RenderText leaves the text pointer null
  table.LogText(logger.get(), 0, nullptr);
  table.LogNamedInteger(logger.get(), 0, nullptr, 5);
  table.LogXmlDocument(logger.get(), 0, nullptr);
  table.LogXmlNode(logger.get(), 0, nullptr);
  table.LogXmlNode(logger.get(), 0, &nullRendering);
  EXPECT_EQ(nullRendering.released, std::vector<char*>{nullptr});
  EXPECT_EQ(TakeDebugTraces(), Strings{});
  EXPECT_EQ(Records("Nulls"), "(null) : 5\n\n");
}

// A directory of exactly length characters that exists, made of names no
// longer than a file system allows; answers false when it cannot be made.
bool MakeDirectoryOfLength(const std::string& base, std::size_t length, std::string& made) {
  const char separator = static_cast<char>(fs::path::preferred_separator);
  made = base;
  while (made.size() + 1 < length) {
    made += separator;
    made += std::string(std::min<std::size_t>(100, length - made.size()), 'd');
  }
  if (made.size() + 1 == length) made += 'e';
  std::error_code error;
  fs::create_directories(made, error);
  return !error;
}

// Long texts must reach the system whole or not at all: if the session has a
// stream, its file is the one at the whole path; if the system refused the
// path, there is no file anywhere, not one at a shortened path.
void ExpectWholeOrNothing(::Logger& logger, const fs::path& scratch, const fs::path& expected) {
  const std::vector<std::string> files = FilesUnder(scratch);
  if (ObjectOf(logger).file == nullptr) {
    EXPECT_EQ(files, Strings{});
    return;
  }
  EXPECT_EQ(files, Strings{fs::relative(expected, scratch).string()});
  logger.LogText(0, "whole\n");
  EXPECT_EQ(ReadRecords(expected), "whole\n");
}

TEST_F(BadInputTest, LongDirectoriesReachTheFileSystemWholeOrNotAtAll) {
  for (std::size_t length : {259u, 260u, 261u, 1000u, 4095u, 4096u, 5000u}) {
    SCOPED_TRACE("directory length " + std::to_string(length));
    testing_support::ScratchDirectory scratch;
    std::string longDirectory;
    MakeDirectoryOfLength(scratch.path(), length, longDirectory);
    ASSERT_EQ(longDirectory.size(), length);
    const std::string name = "Long" + std::to_string(length);  // a counter of its own
    LoggerPointer logger = NewLogger();
    EXPECT_TRUE(logger->OpenSession(longDirectory.c_str(), name.c_str(), 0));
    ExpectWholeOrNothing(*logger, scratch.path(), SessionFile(longDirectory, name, 0));
    EXPECT_TRUE(LockIsFree(ObjectOf(*logger)));
  }
}

TEST_F(BadInputTest, LongSessionNamesReachTheFileSystemWholeOrNotAtAll) {
  // 250 is the longest name whose file name, with "0.lgr", fits 255 bytes.
  for (std::size_t length : {250u, 251u, 255u, 256u, 1024u, 5000u}) {
    SCOPED_TRACE("name length " + std::to_string(length));
    testing_support::ScratchDirectory scratch;
    const std::string name(length, 'n');
    LoggerPointer logger = NewLogger();
    EXPECT_TRUE(logger->OpenSession(scratch.path().c_str(), name.c_str(), 0));
    ExpectWholeOrNothing(*logger, scratch.path(), SessionFile(scratch.path(), name, 0));
  }
}

// A root that fits its 260 bytes keeps the counter under root and name; one
// that does not is refused and the root before it stays in use. (Where the
// store itself cannot hold a key path that long, as Wine's registry cannot,
// the opening goes on with the default number, as for any store failure.)
TEST_F(BadInputTest, RegistryRootsAtTheirLimitKeepTheCounterUnderTheWholeRoot) {
  struct Case {
    std::size_t length;
    bool fits;
  };
  for (const Case c : {Case{259, true}, Case{260, false}, Case{5000, false}}) {
    SCOPED_TRACE("root length " + std::to_string(c.length));
    std::string root;
    while (root.size() < c.length) root += std::string(9, 'k') + "\\";
    root.resize(c.length);
    const std::string name = "Root" + std::to_string(c.length);
    std::string key = c.fits ? root : std::string(settings::kDefaultRegistryRoot);
    format::AppendPath(key, name, settings::kKeySeparator);
    const bool storable =
        settings::WriteRegistryDword(key.c_str(), "Probe", 0, settings::RootKey::kCurrentUser);
    LoggerPointer logger = NewLogger();
    logger->SetRegistryRoot(root.c_str());
    EXPECT_TRUE(logger->OpenSession(directory.path().c_str(), name.c_str(), 0));
    EXPECT_EQ(settings::ReadRegistryDword(key.c_str(), settings::kLogSessionValue, -99,
                                          settings::RootKey::kCurrentUser),
              storable ? 1 : -99);
    EXPECT_TRUE(fs::exists(SessionFile(directory.path(), name, 0)));
  }
}

// Levels compare as signed 32-bit numbers all the way to their limits, and
// only -1 asks the store for LogLevel, whatever LogLevel holds.
TEST_F(BadInputTest, LevelsAtTheThirtyTwoBitLimitsCompareSigned) {
  struct Case {
    std::int32_t argument;
    std::int32_t storedLogLevel;
    std::int32_t sessionLevel;
  };
  const Case cases[] = {
      {INT32_MIN, 5, INT32_MIN},  {INT32_MAX, 5, INT32_MAX},  {-2, INT32_MAX, -2},
      {-1, INT32_MIN, INT32_MIN}, {-1, INT32_MAX, INT32_MAX},
  };
  const std::int32_t recordLevels[] = {INT32_MIN, INT32_MIN + 1, -2,       -1, 0,
                                       1,         INT32_MAX - 1, INT32_MAX};
  int session = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("argument " + std::to_string(c.argument) + ", LogLevel " +
                 std::to_string(c.storedLogLevel));
    settings::WriteRegistryDword(settings::kLogLevelKey, settings::kLogLevelValue, c.storedLogLevel,
                                 settings::RootKey::kCurrentUser);
    LoggerPointer logger = Open("Levels", c.argument);
    EXPECT_EQ(ObjectOf(*logger).level, c.sessionLevel);
    std::string expected;
    for (std::int32_t level : recordLevels) {
      logger->LogInteger(level, level);
      if (level <= c.sessionLevel) expected += std::to_string(level) + "\n";
    }
    std::string written = Records("Levels", session++);
    if (c.sessionLevel >= 1) written.erase(0, written.find('\n') + 1);  // the header
    EXPECT_EQ(written, expected);
  }
}

}  // namespace
}  // namespace robustness
