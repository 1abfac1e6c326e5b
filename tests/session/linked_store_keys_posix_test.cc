// A key directory of the store replaced by a link (a store that another user
// can write, as with sudo -E): the opening neither creates, writes nor
// deletes anything where the link points, whichever key on the way it is;
// it takes the default number, as for a store it cannot open.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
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

struct LinkedKey {
  const char* name;
  int depth;  // how many key names of the counter's key path lead to the link
  friend void PrintTo(const LinkedKey& linked, std::ostream* out) { *out << linked.name; }
};

const LinkedKey kLinkedKeys[] = {
    {"Software", 1}, {"Corvandelle", 2}, {"Halvex", 3}, {"TheSessionsOwnKey", 4}};

std::map<std::string, std::optional<std::string>> Contents(const std::string& directory) {
  std::map<std::string, std::optional<std::string>> contents;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    contents[fs::relative(entry.path(), directory).string()] =
        entry.is_regular_file() ? testing_support::ReadWholeFile(entry.path().string())
                                : std::nullopt;
  }
  return contents;
}

class LinkedStoreKeyTest : public SessionTest, public testing::WithParamInterface<LinkedKey> {
 protected:
  testing_support::ScratchDirectory elsewhere;
};

TEST_P(LinkedStoreKeyTest, LeadsNothingOutOfTheStore) {
  const std::vector<std::string> names = layout::SplitKeyPath(kNetKey).value();
  std::string linked = layout::StoreDirectory().value();
  for (int i = 0; i < GetParam().depth; ++i) linked += "/" + layout::KeyDirectoryName(names[i]);
  fs::create_directories(fs::path(linked).parent_path());
  // What a root-owned directory may hold: a value, and a temporary file of
  // a writer that is gone, which a write in a key would clear.
  std::string inside = elsewhere.path();
  for (std::size_t i = GetParam().depth; i < names.size(); ++i) {
    inside += "/" + layout::KeyDirectoryName(names[i]);
  }
  fs::create_directories(inside);
  testing_support::WriteWholeFile(inside + "/" + layout::ValueFileName("LogSession"),
                                  std::string("\x05\0\0\0", 4));
  testing_support::WriteWholeFile(inside + "/" + layout::kTemporaryFilePrefix + "4194303-abcdef",
                                  "left by a writer that is gone");
  fs::create_directory_symlink(elsewhere.path(), linked);
  const auto before = Contents(elsewhere.path());
  testing_support::TakeDebugTraces();

  ASSERT_TRUE(Open("Net"));
  EXPECT_EQ(Contents(elsewhere.path()), before);
  EXPECT_EQ(testing_support::TakeDebugTraces(),
            std::vector<std::string>{platform::refusal::kLockKeyUncreated});
  EXPECT_NE(logger.file, nullptr);
  EXPECT_TRUE(fs::exists(SessionFile("Net0.lgr")));
  EXPECT_TRUE(fs::is_symlink(linked));
}

INSTANTIATE_TEST_SUITE_P(Keys, LinkedStoreKeyTest, testing::ValuesIn(kLinkedKeys),
                         [](const testing::TestParamInfo<LinkedKey>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace session_testing
