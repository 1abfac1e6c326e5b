// Session names that would lead the file (and the rotation) out of the log
// directory are refused as a log directory that cannot be used is: the
// number is taken, and nothing is created, emptied or deleted anywhere. A
// name that reaches into a sub-directory of the log directory still opens.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "format/path_join.h"
#include "platform/refusal.h"
#include "tests/session/session_fixture.h"
#include "tests/support/debug_trace_recorder.h"

namespace session_testing {
namespace {

namespace fs = std::filesystem;

struct EscapingName {
  const char* label;
  const char* sessionName;
  friend void PrintTo(const EscapingName& name, std::ostream* out) { *out << name.label; }
};

const EscapingName kEscapingNames[] = {
    {"TwoLevelsUp", "..\\..\\outside\\esc"},
    {"OneLevelUp", "..\\outside\\esc"},
    {"UpFromASubDirectory", "Sub\\..\\..\\..\\outside\\esc"},
    {"UpBySlashes", "../../outside/esc"},
    {"DotsAndBlanksThatWindowsTrimsToParent", ".. \\..\\outside\\esc"},
    {"Drive", "C:\\outside\\esc"},
    {"DriveRelative", "C:esc"},
    {"RootedAfterTheDroppedBackslash", "\\\\outside\\esc"},
    {"RootedBySlash", "/outside/esc"},
};

// Every file and directory under root, with the content of the files.
std::map<std::string, std::optional<std::string>> Tree(const std::string& root) {
  std::map<std::string, std::optional<std::string>> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    tree[fs::relative(entry.path(), root).generic_string()] =
        entry.is_regular_file() ? testing_support::ReadWholeFile(entry.path().string())
                                : std::nullopt;
  }
  return tree;
}

class EscapingNameTest : public SessionTest, public testing::WithParamInterface<EscapingName> {
 protected:
  // The host's directory one level down, so that "..\\.." from its log
  // directory lands inside the scratch directory.
  std::string Host() const { return directory.Join("host"); }
  std::string Key(const char* sessionName) const {
    std::string key = kRoot;
    format::AppendPath(key, sessionName, '\\');
    return key;
  }
};

TEST_P(EscapingNameTest, IsRefusedAndTouchesNothingOutside) {
  const char* name = GetParam().sessionName;
  fs::create_directories(fs::path(Host()) / "Logger" / "Sub");
  for (const fs::path& outside : {fs::path(directory.path()) / "outside",
                                  fs::path(Host()) / "outside"}) {
    fs::create_directories(outside);
    testing_support::WriteWholeFile((outside / "esc1.lgr").string(), "unrelated");
  }
  SetCounter(Key(name), 11);
  const auto before = Tree(directory.path());
  testing_support::TakeDebugTraces();

  ASSERT_TRUE(logger.OpenSession(Host().c_str(), name, 1));
  EXPECT_EQ(logger.file, nullptr);
  EXPECT_EQ(testing_support::TakeDebugTraces(),
            std::vector<std::string>{platform::refusal::kNameLeavesDirectory});
  EXPECT_EQ(Tree(directory.path()), before);
  EXPECT_THAT(Arguments("FileSystem.RemoveFile"), testing::IsEmpty());
  EXPECT_EQ(Counter(Key(name)), 12);
}

INSTANTIATE_TEST_SUITE_P(Names, EscapingNameTest, testing::ValuesIn(kEscapingNames),
                         [](const testing::TestParamInfo<EscapingName>& info) {
                           return info.param.label;
                         });

TEST_F(SessionTest, ANameInASubDirectoryOfTheLogDirectoryOpensAndRotatesThere) {
  fs::create_directories(fs::path(LogDirectory()) / "Sub");
  const std::string tenBack = SessionFile(std::string("Sub") + separator + "Net1.lgr");
  testing_support::WriteWholeFile(tenBack, "ten back");
  const std::string key = std::string(kRoot) + "Sub\\Net";
  SetCounter(key, 11);

  ASSERT_TRUE(Open("Sub\\Net"));
  EXPECT_NE(logger.file, nullptr);
  EXPECT_FALSE(fs::exists(tenBack));
  EXPECT_TRUE(fs::exists(SessionFile(std::string("Sub") + separator + "Net11.lgr")));
  EXPECT_EQ(Counter(key), 12);
}

}  // namespace
}  // namespace session_testing
